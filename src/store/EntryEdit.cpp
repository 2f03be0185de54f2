// EntryEdit: the three-way merge of an entry's fields and the refusals that
// name what another program changed.
#include "EntryEdit.h"

#include "Cp1251.h"

#include <initializer_list>

namespace dict
{

namespace
{

// \a entry is Word or Expression; \a fields the entry's fields in form order.
[[noreturn]] void refuseConflict(Field entry, QByteArrayView name,
                                 std::initializer_list<Field> fields, const FieldMerge &merge,
                                 const Fields &theirs)
{
    failure::EditConflict facts{entry, name.toByteArray(), {}};
    for (const std::size_t k : merge.conflicts)
        facts.conflicts.push_back({std::data(fields)[k], theirs[k]});
    throw EditRefused(std::move(facts), theirs);
}

[[noreturn]] void refuseGone(Field entry, QByteArrayView name)
{
    throw EditRefused(failure::EditGone{entry, name.toByteArray()});
}

// The base that applies to the entry \a name: the shown one when it is the
// same entry. A renamed entry is a new one, written as typed.
const ShownEntry *baseFor(QByteArrayView name, const std::optional<ShownEntry> &shown)
{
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
        if (m == b || m == t) {
            result.merged.push_back(t);
        } else if (t == b) {
            result.merged.push_back(m);
        } else {
            result.conflicts.push_back(k);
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
        if (!hasWord(lines, w))
            refuseGone(Field::Word, w);
        const WordEntry now = findWord(lines, w);
        const Fields theirs = {now.meaning, now.synonyms, now.antonyms};
        FieldMerge merge = mergeFields(base->fields, mine, theirs);
        if (!merge.conflicts.empty())
            refuseConflict(Field::Word, w, {Field::Meaning, Field::Synonyms, Field::Antonyms},
                           merge, theirs);
        fields = std::move(merge.merged);
        // A name the user left as shown keeps the spelling the file has now:
        // another program may have respelled it meanwhile.
        if (QByteArrayView(base->name) == w) {
            const QByteArray stored = lines.nameAt(lines.indexOfName(w)).toByteArray();
            writeWord(lines, stored, fields.at(0), fields.at(1), fields.at(2));
            return;
        }
    }
    writeWord(lines, w, fields.at(0), fields.at(1), fields.at(2));
}

void writeEditedExpression(LineList &lines, QByteArrayView e, const Fields &mine,
                           const std::optional<ShownEntry> &shown)
{
    Fields fields = mine;
    if (const ShownEntry *base = baseFor(e, shown)) {
        const std::optional<ExpressionEntry> now = storedExpression(lines, e);
        if (!now)
            refuseGone(Field::Expression, e);
        const Fields theirs = {now->explanation};
        FieldMerge merge = mergeFields(base->fields, mine, theirs);
        if (!merge.conflicts.empty())
            refuseConflict(Field::Expression, e, {Field::Explanation}, merge, theirs);
        fields = std::move(merge.merged);
        if (QByteArrayView(base->name) == e) {
            writeExpression(lines, now->expression, fields.at(0));
            return;
        }
    }
    writeExpression(lines, e, fields.at(0));
}

} // namespace dict
