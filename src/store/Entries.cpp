#include "Entries.h"

#include "Cp1251.h"
#include "DictCheck.h"
#include "Dictionary.h"
#include "DictionaryFile.h"
#include "EntryEdit.h"
#include "LineList.h"
#include "Messages.h"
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

// \a text in the code page, composed first. Throws naming the field \a field
// and the first character the file cannot hold.
QByteArray encodeField(const QString &text, dict::Field field)
{
    // A letter pasted from elsewhere may come as a base and a combining mark
    // (и + U+0306); composed, it is the one character the code page holds.
    const QByteArray bytes =
        cp1251::fromUnicodeOrThrow(text.normalized(QString::NormalizationForm_C), field);

    // The file ends a line at CR or LF: pasted into a field, such a
    // character would split the entry.
    for (const char c : bytes) {
        if (c == '\n' || c == '\r')
            throw StoreError(failure::LineBreak{field, char16_t(c)});
    }
    return bytes;
}

dict::Items encodeItems(const QStringList &lines, dict::Field field)
{
    dict::Items items;
    items.reserve(lines.size());
    for (const QString &line : lines)
        items.append(encodeField(line, field));
    return items;
}

// The name of a word or an expression, typed in \a field (Word or Expression).
QByteArray encodeEntryName(const QString &name, dict::Field field)
{
    // The file's name ends at the first "=": such an entry would be stored
    // under a shorter name and vanish from the lists.
    if (name.contains(u'='))
        throw StoreError(failure::EqualsInName{field});
    return encodeField(name, field);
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
            base.fields.push_back(encodeItems(field, dict::Field::None));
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
        throw StoreError(failure::NoSuchEntry{dict::Field::Word, word, false});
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
    static constexpr dict::Field kFields[] = {dict::Field::Meaning, dict::Field::Synonyms,
                                              dict::Field::Antonyms};
    const QByteArray w = encodeEntryName(word, dict::Field::Word);
    dict::Fields fields;
    for (std::size_t k = 0; k < std::size(kFields); ++k)
        fields.push_back(encodeItems(k < mine.size() ? mine[k] : QStringList(), kFields[k]));
    // Told by the word as last loaded; the file itself decides what is written.
    // The name as it was encoded: composed, as the file will hold it.
    const QString what = messages::changeName(
        dict::hasWord(file.lines(), w) ? messages::Change::ChangeWord : messages::Change::AddWord,
        word.normalized(QString::NormalizationForm_C));
    const std::optional<dict::ShownEntry> base = baseOf(shown);
    changeOnDisk(
        file, [&](LineList &lines) { dict::writeEditedWord(lines, w, fields, base); }, what, shown);
}

void writeExpression(DictionaryFile &file, const QString &expression,
                     const QStringList &explanation, std::optional<Shown> &shown)
{
    const QByteArray e = encodeEntryName(expression, dict::Field::Expression);
    const dict::Items items = encodeItems(explanation, dict::Field::Explanation);
    // Told by the expression as last loaded; the file decides what is written.
    const messages::Change change = items.isEmpty() ? messages::Change::DeleteExpression
                                    : dict::storedExpression(file.lines(), e)
                                        ? messages::Change::ChangeExpression
                                        : messages::Change::AddExpression;
    const std::optional<dict::ShownEntry> base = baseOf(shown);
    changeOnDisk(
        file, [&](LineList &lines) { dict::writeEditedExpression(lines, e, {items}, base); },
        messages::changeName(change, expression.normalized(QString::NormalizationForm_C)), shown);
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
        messages::changeName(messages::Change::DeleteWord, word));
}

void deleteExpression(DictionaryFile &file, const QString &expression)
{
    const std::optional<QByteArray> e = lookUp(expression);
    file.changeLoaded(
        [&](LineList &lines) {
            if (e)
                dict::deleteExpression(lines, *e);
        },
        messages::changeName(messages::Change::DeleteExpression, expression));
}

void addBackLinks(DictionaryFile &file, const std::vector<dictcheck::BackLink> &links)
{
    file.changeOnDisk([&](LineList &lines) { dictcheck::addBackLinks(lines, links); },
                      messages::changeName(messages::Change::AddBackLinks));
}

} // namespace entries
