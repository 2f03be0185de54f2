// EntryEdit: the three-way merge of an entry's fields and the refusals that
// name what another program changed.
#include "EntryEdit.h"

#include "Cp1251.h"

#include <QStringList>

namespace dict
{

namespace
{

// Counted on the joined text of the whole field, not per item. A text of 121 characters is cut to
// 120 plus the ellipsis; one of exactly 120 stays whole.
constexpr qsizetype kShownValueChars = 120;

// A field's items as one short line for a message.
QString shortText(const Items &items)
{
    QStringList texts;
    for (const QByteArray &item : items)
        texts.append(cp1251::toUnicode(item));
    QString text = texts.join(QStringLiteral("; "));
    // True for a field with no items and also for one whose only item is empty. The word goes out
    // without quotes, so it can't be mistaken for a stored value.
    if (text.isEmpty())
        return QStringLiteral("пусто");
    if (text.size() > kShownValueChars)
        text = text.left(kShownValueChars) + QStringLiteral("…");
    return QStringLiteral("«%1»").arg(text);
}

// \a what is "Слово" or "Выражение"; \a fieldNames the dialog's captions.
[[noreturn]] void refuseConflict(const QString &what, QByteArrayView name,
                                 const QStringList &fieldNames, const FieldMerge &merge,
                                 const Fields &theirs)
{
    QStringList fields;
    for (const std::size_t k : merge.conflicts) {
        fields.append(QStringLiteral("«%1» (в словаре теперь %2)")
                          .arg(fieldNames.value(qsizetype(k)), shortText(theirs[k])));
    }
    // One arg call fills all the places in a single pass, so a "%1" inside dictionary text is not
    // replaced in turn. The exception carries theirs: once the dialog takes it as its base, the
    // next merge finds theirs equal to base and the user's fields win.
    throw EditRefused(
        QStringLiteral("%1 «%2» не сохранено: пока окно было открыто, другая программа изменила "
                       "%3 %4, и вы тоже изменили %5. Словарь не изменён, ваши поля остались как "
                       "были. Чтобы записать свой вариант поверх, нажмите «Добавить» ещё раз")
            .arg(what, cp1251::toUnicode(name),
                 merge.conflicts.size() == 1 ? QStringLiteral("поле") : QStringLiteral("поля"),
                 fields.join(QStringLiteral(", ")),
                 merge.conflicts.size() == 1 ? QStringLiteral("его") : QStringLiteral("их")),
        theirs);
}

[[noreturn]] void refuseGone(const QString &what, QByteArrayView name)
{
    // With no fields to hand back, the dialog is left without a base, and the next try skips the
    // merge and writes the entry outright.
    throw EditRefused(
        QStringLiteral("%1 «%2» не сохранено: пока окно было открыто, другая программа удалила "
                       "его из словаря. Словарь не изменён, ваши поля остались как были. Чтобы "
                       "записать его заново, нажмите «Добавить» ещё раз")
            .arg(what, cp1251::toUnicode(name)),
        std::nullopt);
}

// The base that applies to the entry \a name: the shown one when it is the
// same entry. A renamed entry is a new one, written as typed.
const ShownEntry *baseFor(QByteArrayView name, const std::optional<ShownEntry> &shown)
{
    // The pointer looks into the caller's optional and lives no longer than it. A name changed
    // only in letter case still has its base.
    return shown && cp1251::equalsFolded(shown->name, name) ? &*shown : nullptr;
}

} // namespace

FieldMerge mergeFields(const Fields &base, const Fields &mine, const Fields &theirs)
{
    FieldMerge result;
    result.merged.reserve(mine.size());
    for (std::size_t k = 0; k < mine.size(); ++k) {
        const Items &b = base.at(k);
        const Items &m = mine[k];
        const Items &t = theirs.at(k);
        // Lists are compared whole, item order included. With base {a}, mine {a} and theirs {a,
        // b}, the result is {a, b}; if both sides made the same change, theirs is already the
        // wanted value.
        if (m == b || m == t) {
            result.merged.push_back(t);
        } else if (t == b) {
            result.merged.push_back(m);
        } else {
            result.conflicts.push_back(k);
            // Keeps merged in step with the field numbers; both callers throw on a conflict before
            // using it.
            result.merged.push_back(m);
        }
    }
    return result;
}

void writeEditedWord(LineList &lines, QByteArrayView w, const Fields &mine,
                     const std::optional<ShownEntry> &shown)
{
    Fields fields = mine;
    if (const ShownEntry *base = baseFor(w, shown)) {
        const QString what = QStringLiteral("Слово");
        // Checked before the fields are read, so a deletion is reported as one and not as
        // conflicting fields.
        if (!hasWord(lines, w))
            refuseGone(what, w);
        const WordEntry now = findWord(lines, w);
        const Fields theirs = {now.meaning, now.synonyms, now.antonyms};
        FieldMerge merge = mergeFields(base->fields, mine, theirs);
        if (!merge.conflicts.empty()) {
            refuseConflict(what, w,
                           {QStringLiteral("Значение"), QStringLiteral("Синонимы"),
                            QStringLiteral("Антонимы")},
                           merge, theirs);
        }
        fields = std::move(merge.merged);
    }
    // Reached only after every refusal, so a refused entry leaves the lines untouched. Without a
    // base, fields is still mine as typed.
    writeWord(lines, w, fields.at(0), fields.at(1), fields.at(2));
}

void writeEditedExpression(LineList &lines, QByteArrayView e, const Fields &mine,
                           const std::optional<ShownEntry> &shown)
{
    Fields fields = mine;
    if (const ShownEntry *base = baseFor(e, shown)) {
        const QString what = QStringLiteral("Выражение");
        const std::optional<ExpressionEntry> now = storedExpression(lines, e);
        if (!now)
            refuseGone(what, e);
        // A single field, so base and mine must hold one too; mergeFields reads base and theirs
        // with at(), which throws when either is shorter than mine.
        const Fields theirs = {now->explanation};
        FieldMerge merge = mergeFields(base->fields, mine, theirs);
        if (!merge.conflicts.empty())
            refuseConflict(what, e, {QStringLiteral("Разъяснение")}, merge, theirs);
        fields = std::move(merge.merged);
    }
    writeExpression(lines, e, fields.at(0));
}

} // namespace dict
