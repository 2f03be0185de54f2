#include "Entries.h"

#include "Cp1251.h"
#include "DictCheck.h"
#include "Dictionary.h"
#include "DictionaryFile.h"
#include "EntryEdit.h"
#include "LineList.h"
#include "NameList.h"
#include "StoreError.h"

namespace entries
{

namespace
{

QStringList textsOf(const dict::Items &items)
{
    QStringList texts;
    texts.reserve(items.size());
    for (const QByteArray &item : items)
        texts.append(cp1251::toUnicode(item));
    return texts;
}

Fields textsOf(const dict::Fields &fields)
{
    Fields texts;
    texts.reserve(fields.size());
    for (const dict::Items &items : fields)
        texts.push_back(textsOf(items));
    return texts;
}

// A name to look up: what the code page cannot hold names nothing.
std::optional<QByteArray> lookUp(const QString &name)
{
    QByteArray bytes;
    if (!cp1251::fromUnicode(name, bytes))
        return std::nullopt;
    return bytes;
}

// \a text in the code page, composed first. Throws naming the field
// \a fieldName and the first character the file cannot hold.
QByteArray encodeField(const QString &text, const QString &fieldName)
{
    // A letter pasted from elsewhere may come as a base and a combining mark
    // (и + U+0306); composed, it is the one character the code page holds.
    const QByteArray bytes =
        cp1251::fromUnicodeOrThrow(text.normalized(QString::NormalizationForm_C), fieldName);

    // The file ends a line at CR or LF: pasted into a field, such a
    // character would split the entry.
    for (const char c : bytes) {
        if (c != '\n' && c != '\r')
            continue;
        const bool lineFeed = c == '\n';
        throw StoreError(
            StoreError::Kind::BrokenField,
            QStringLiteral("В поле «%1» есть управляющий символ U+%2 (%3), который разорвал "
                           "бы запись в файле словаря. Удалите его.")
                .arg(fieldName, lineFeed ? QStringLiteral("000A") : QStringLiteral("000D"),
                     lineFeed ? QStringLiteral("перевод строки")
                              : QStringLiteral("возврат каретки")));
    }
    return bytes;
}

dict::Items encodeItems(const QStringList &lines, const QString &fieldName)
{
    dict::Items items;
    items.reserve(lines.size());
    for (const QString &line : lines)
        items.append(encodeField(line, fieldName));
    return items;
}

// The name of a word or an expression (\a what, "Слово" or "Выражение",
// typed in the field of that caption).
QByteArray encodeEntryName(const QString &name, const QString &what)
{
    // The file's name ends at the first "=": such an entry would be stored
    // under a shorter name and vanish from the lists.
    if (name.contains(u'='))
        throw StoreError(StoreError::Kind::BrokenField,
                         QStringLiteral("%1 не может содержать знак «=»: в файле словаря этот "
                                        "знак отделяет название от значения.")
                             .arg(what));
    return encodeField(name, what);
}

// The base a dialog showed, as the file's bytes; nothing when it cannot be
// one (it was read from the file, so this does not happen).
std::optional<dict::ShownEntry> baseOf(const std::optional<Shown> &shown)
{
    if (!shown)
        return std::nullopt;
    const std::optional<QByteArray> name = lookUp(shown->name);
    if (!name)
        return std::nullopt;
    dict::ShownEntry base{*name, {}};
    try {
        for (const QStringList &field : shown->fields)
            base.fields.push_back(encodeItems(field, QString()));
    } catch (const StoreError &) {
        return std::nullopt;
    }
    return base;
}

// Writes through \a write on the file itself; an overtaken entry becomes the
// new base in \a shown.
void changeOnDisk(DictionaryFile &file, const DictionaryFile::Change &write, const QString &what,
                  std::optional<Shown> &shown)
{
    try {
        file.changeOnDisk(write, what);
    } catch (const dict::EditRefused &refused) {
        // The user has now been told what the file holds.
        if (refused.now() && shown)
            shown->fields = textsOf(*refused.now());
        else
            shown.reset();
        throw;
    }
}

} // namespace

bool isWord(const LineList &lines, const QString &word)
{
    const std::optional<QByteArray> w = lookUp(word);
    return w && dict::hasWord(lines, *w);
}

void requireWord(const LineList &lines, const QString &word)
{
    if (!isWord(lines, word))
        throw StoreError(StoreError::Kind::NoSuchEntry,
                         QStringLiteral("Слова «%1» в словаре нет").arg(word));
}

std::optional<QString> wordAsSpelled(const LineList &lines, const QString &name)
{
    const std::optional<QByteArray> w = lookUp(name);
    // Through the name index, as every lookup of a name: no scan.
    if (!w || !dict::hasWord(lines, *w))
        return std::nullopt;
    return cp1251::toUnicode(lines.nameAt(lines.indexOfName(*w)));
}

Fields wordFields(const LineList &lines, const QString &word)
{
    const std::optional<QByteArray> w = lookUp(word);
    if (!w)
        return Fields(3);
    const dict::WordEntry entry = dict::findWord(lines, *w);
    return {textsOf(entry.meaning), textsOf(entry.synonyms), textsOf(entry.antonyms)};
}

QStringList explanation(const LineList &lines, const QString &expression)
{
    const std::optional<QByteArray> e = lookUp(expression);
    return e ? textsOf(dict::findExpression(lines, *e)) : QStringList();
}

std::optional<Shown> storedWord(const LineList &lines, const QString &word)
{
    if (!isWord(lines, word))
        return std::nullopt;
    return Shown{word, wordFields(lines, word)};
}

std::optional<Shown> storedExpression(const LineList &lines, const QString &expression)
{
    const std::optional<QByteArray> e = lookUp(expression);
    if (!e)
        return std::nullopt;
    const std::optional<dict::ExpressionEntry> stored = dict::storedExpression(lines, *e);
    if (!stored)
        return std::nullopt;
    return Shown{cp1251::toUnicode(stored->expression), {textsOf(stored->explanation)}};
}

qsizetype findPrefix(const NameList &names, const QString &prefix)
{
    const std::optional<QByteArray> bytes = lookUp(prefix);
    // A text the code page cannot hold begins no entry.
    return bytes ? names.findPrefix(*bytes) : -1;
}

QString nameAt(const NameList &names, qsizetype i)
{
    return cp1251::toUnicode(names.at(i));
}

unsigned codePageOrder(QChar c)
{
    QByteArray encoded;
    if (!c.isSurrogate() && cp1251::fromUnicode(QString(c), encoded) && encoded.size() == 1)
        return static_cast<unsigned char>(encoded.front());
    return c.unicode();
}

bool isBlank(const QString &name)
{
    return name.trimmed().isEmpty();
}

void writeWord(DictionaryFile &file, const QString &word, const Fields &mine,
               std::optional<Shown> &shown)
{
    static const QString kFieldNames[] = {QStringLiteral("Значение"), QStringLiteral("Синонимы"),
                                          QStringLiteral("Антонимы")};
    const QByteArray w = encodeEntryName(word, QStringLiteral("Слово"));
    dict::Fields fields;
    for (std::size_t k = 0; k < std::size(kFieldNames); ++k)
        fields.push_back(encodeItems(k < mine.size() ? mine[k] : QStringList(), kFieldNames[k]));
    // Told by the word as last loaded; the file itself decides what is written.
    const QString what = (dict::hasWord(file.lines(), w) ? QStringLiteral("изменение слова «%1»")
                                                         : QStringLiteral("добавление слова «%1»"))
                             .arg(cp1251::toUnicode(w));
    const std::optional<dict::ShownEntry> base = baseOf(shown);
    changeOnDisk(
        file, [&](LineList &lines) { dict::writeEditedWord(lines, w, fields, base); }, what, shown);
}

void writeExpression(DictionaryFile &file, const QString &expression,
                     const QStringList &explanation, std::optional<Shown> &shown)
{
    const QByteArray e = encodeEntryName(expression, QStringLiteral("Выражение"));
    const dict::Items items = encodeItems(explanation, QStringLiteral("Разъяснение"));
    // Told by the expression as last loaded; the file decides what is written.
    const QString what = items.isEmpty() ? QStringLiteral("удаление выражения «%1»")
                         : dict::storedExpression(file.lines(), e)
                             ? QStringLiteral("изменение выражения «%1»")
                             : QStringLiteral("добавление выражения «%1»");
    const std::optional<dict::ShownEntry> base = baseOf(shown);
    changeOnDisk(
        file, [&](LineList &lines) { dict::writeEditedExpression(lines, e, {items}, base); },
        what.arg(cp1251::toUnicode(e)), shown);
}

void deleteWord(DictionaryFile &file, const QString &word)
{
    const std::optional<QByteArray> w = lookUp(word);
    file.changeLoaded(
        [&](LineList &lines) {
            // Asked of the file as it is now, so that a word another program
            // added meanwhile can be deleted, and a prefix deletes nothing.
            requireWord(lines, word); // so w holds the word's bytes
            dict::deleteWord(lines, *w);
        },
        QStringLiteral("удаление слова «%1»").arg(word));
}

void deleteExpression(DictionaryFile &file, const QString &expression)
{
    const std::optional<QByteArray> e = lookUp(expression);
    file.changeLoaded(
        [&](LineList &lines) {
            if (e)
                dict::deleteExpression(lines, *e);
        },
        QStringLiteral("удаление выражения «%1»").arg(expression));
}

void addBackLinks(DictionaryFile &file, const std::vector<dictcheck::BackLink> &links)
{
    file.changeOnDisk([&](LineList &lines) { dictcheck::addBackLinks(lines, links); },
                      QStringLiteral("дополнение обратных связей"));
}

} // namespace entries
