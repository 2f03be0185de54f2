#include "Entries.h"

#include "Codec.h"
#include "DictCheck.h"
#include "Dictionary.h"
#include "DictionaryFile.h"
#include "EntryEdit.h"
#include "LineList.h"
#include "Messages.h"
#include "NameList.h"
#include "StoreError.h"
#include "Utf8.h"

#include <algorithm>

namespace entries
{

namespace
{

QStringList textsOf(TextEncoding encoding, const dict::Items &items)
{
    QStringList texts;
    texts.reserve(items.size());
    for (const QByteArray &item : items)
        texts.append(codec::toUnicode(encoding, item));
    return texts;
}

Fields textsOf(TextEncoding encoding, const dict::Fields &fields)
{
    Fields texts;
    texts.reserve(fields.size());
    for (const dict::Items &items : fields)
        texts.push_back(textsOf(encoding, items));
    return texts;
}

// A name to look up: what the code page cannot hold names nothing. A UTF-8
// dictionary's names are stored composed, so a name is looked up composed.
std::optional<QByteArray> lookUp(TextEncoding encoding, const QString &name)
{
    QByteArray bytes;
    if (!codec::fromUnicode(
            encoding,
            encoding == TextEncoding::Utf8 ? name.normalized(QString::NormalizationForm_C) : name,
            bytes))
        return std::nullopt;
    return bytes;
}

// \a text in the file's encoding, composed first. Throws naming the field
// \a field and the first character the file cannot hold.
QByteArray encodeField(TextEncoding encoding, const QString &text, dict::Field field)
{
    // A letter pasted from elsewhere may come as a base and a combining mark
    // (и + U+0306); composed, it is the one character the code page holds,
    // and in UTF-8 the one spelling that names compare by.
    const QByteArray bytes =
        codec::fromUnicodeOrThrow(encoding, text.normalized(QString::NormalizationForm_C), field);

    // The file ends a line at CR or LF: pasted into a field, such a
    // character would split the entry.
    for (const char c : bytes) {
        if (c == '\n' || c == '\r')
            throw StoreError(failure::LineBreak{field, char16_t(c)});
    }
    return bytes;
}

dict::Items encodeItems(TextEncoding encoding, const QStringList &lines, dict::Field field)
{
    dict::Items items;
    items.reserve(lines.size());
    for (const QString &line : lines)
        items.append(encodeField(encoding, line, field));
    return items;
}

// The name of a word or an expression, typed in \a field (Word or Expression).
QByteArray encodeEntryName(TextEncoding encoding, const QString &name, dict::Field field)
{
    // The file's name ends at the first "=": such an entry would be stored
    // under a shorter name and vanish from the lists.
    if (name.contains(u'='))
        throw StoreError(failure::EqualsInName{field});
    return encodeField(encoding, name, field);
}

// The base a dialog showed, as the file's bytes; nothing when it cannot be
// one (it was read from the file, so this does not happen).
std::optional<dict::ShownEntry> baseOf(TextEncoding encoding, const std::optional<Shown> &shown)
{
    if (!shown)
        return std::nullopt;
    const std::optional<QByteArray> name = lookUp(encoding, shown->name);
    if (!name)
        return std::nullopt;
    dict::ShownEntry base{*name, {}};
    try {
        for (const QStringList &field : shown->fields)
            base.fields.push_back(encodeItems(encoding, field, dict::Field::None));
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
            shown->fields = textsOf(file.lines().encoding(), *refused.now());
        else
            shown.reset();
        throw;
    }
}

} // namespace

bool isWord(const LineList &lines, const QString &word)
{
    const std::optional<QByteArray> w = lookUp(lines.encoding(), word);
    return w && dict::hasWord(lines, *w);
}

void requireWord(const LineList &lines, const QString &word)
{
    if (!isWord(lines, word))
        throw StoreError(failure::NoSuchEntry{dict::Field::Word, word, false});
}

std::optional<QString> wordAsSpelled(const LineList &lines, const QString &name)
{
    std::optional<QByteArray> w = lookUp(lines.encoding(), name);
    // A synonym with stress marks names the word spelled without them when
    // none is spelled with them, as the check counts it.
    if (w && lines.encoding() == TextEncoding::Utf8 && !dict::hasWord(lines, *w)) {
        const QByteArray bare = utf8::withoutStressMarks(*w);
        if (!bare.isEmpty())
            w = bare;
    }
    // Through the name index, as every lookup of a name: no scan.
    if (!w || !dict::hasWord(lines, *w))
        return std::nullopt;
    return codec::toUnicode(lines.encoding(), lines.nameAt(lines.indexOfName(*w)));
}

Fields wordFields(const LineList &lines, const QString &word)
{
    const TextEncoding encoding = lines.encoding();
    const std::optional<QByteArray> w = lookUp(encoding, word);
    if (!w)
        return Fields(3);
    const dict::WordEntry entry = dict::findWord(lines, *w);
    return {textsOf(encoding, entry.meaning), textsOf(encoding, entry.synonyms),
            textsOf(encoding, entry.antonyms)};
}

QStringList explanation(const LineList &lines, const QString &expression)
{
    const std::optional<QByteArray> e = lookUp(lines.encoding(), expression);
    return e ? textsOf(lines.encoding(), dict::findExpression(lines, *e)) : QStringList();
}

std::optional<Shown> storedWord(const LineList &lines, const QString &word)
{
    if (!isWord(lines, word))
        return std::nullopt;
    return Shown{word, wordFields(lines, word)};
}

std::optional<Shown> storedExpression(const LineList &lines, const QString &expression)
{
    const TextEncoding encoding = lines.encoding();
    const std::optional<QByteArray> e = lookUp(encoding, expression);
    if (!e)
        return std::nullopt;
    const std::optional<dict::ExpressionEntry> stored = dict::storedExpression(lines, *e);
    if (!stored)
        return std::nullopt;
    return Shown{codec::toUnicode(encoding, stored->expression),
                 {textsOf(encoding, stored->explanation)}};
}

qsizetype findPrefix(const NameList &names, const QString &prefix)
{
    const std::optional<QByteArray> bytes = lookUp(names.encoding(), prefix);
    // A text the code page cannot hold begins no entry.
    return bytes ? names.findPrefix(*bytes) : -1;
}

qsizetype findPrefixFrom(const NameList &names, const QString &prefix, qsizetype from,
                         qsizetype rows)
{
    const TextEncoding encoding = names.encoding();
    const std::optional<QByteArray> bytes = lookUp(encoding, prefix);
    const qsizetype n = names.count();
    if (!bytes || bytes->isEmpty() || n == 0 || from < 0 || from >= n)
        return -1;
    auto begins = [&](QByteArrayView name) {
        if (encoding == TextEncoding::Utf8)
            return utf8::keyStartsWith(name, *bytes);
        return name.size() >= bytes->size() &&
               codec::equalsFolded(encoding, name.first(bytes->size()), *bytes);
    };
    for (qsizetype k = 0, i = from; k < std::min(rows, n); ++k, i = i + 1 == n ? 0 : i + 1) {
        if (begins(names.at(i)))
            return i;
    }
    return -1;
}

QString nameAt(const NameList &names, qsizetype i)
{
    return codec::toUnicode(names.encoding(), names.at(i));
}

unsigned codePageOrder(QChar c)
{
    QByteArray encoded;
    if (!c.isSurrogate() && codec::fromUnicode(TextEncoding::Windows1251, QString(c), encoded) &&
        encoded.size() == 1)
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
    struct Encoded {
        QByteArray word;
        dict::Fields fields;
        std::optional<dict::ShownEntry> base;
    };
    auto encode = [&](TextEncoding encoding) {
        Encoded out{encodeEntryName(encoding, word, dict::Field::Word), {}, {}};
        for (std::size_t k = 0; k < std::size(kFields); ++k)
            out.fields.push_back(
                encodeItems(encoding, k < mine.size() ? mine[k] : QStringList(), kFields[k]));
        out.base = baseOf(encoding, shown);
        return out;
    };
    const TextEncoding encoding = file.lines().encoding();
    const Encoded encoded = encode(encoding);
    // Told by the word as last loaded; the file itself decides what is written.
    // The name as it was encoded: composed, as the file will hold it.
    const QString what = messages::changeName(dict::hasWord(file.lines(), encoded.word)
                                                  ? messages::Change::ChangeWord
                                                  : messages::Change::AddWord,
                                              word.normalized(QString::NormalizationForm_C));
    changeOnDisk(
        file,
        [&](LineList &lines) {
            // The file as it is now may have been rewritten in the other
            // encoding meanwhile: its own bytes are written.
            if (lines.encoding() == encoding) {
                dict::writeEditedWord(lines, encoded.word, encoded.fields, encoded.base);
                return;
            }
            const Encoded now = encode(lines.encoding());
            dict::writeEditedWord(lines, now.word, now.fields, now.base);
        },
        what, shown);
}

void writeExpression(DictionaryFile &file, const QString &expression,
                     const QStringList &explanation, std::optional<Shown> &shown)
{
    struct Encoded {
        QByteArray expression;
        dict::Items items;
        std::optional<dict::ShownEntry> base;
    };
    auto encode = [&](TextEncoding encoding) {
        return Encoded{encodeEntryName(encoding, expression, dict::Field::Expression),
                       encodeItems(encoding, explanation, dict::Field::Explanation),
                       baseOf(encoding, shown)};
    };
    const TextEncoding encoding = file.lines().encoding();
    const Encoded encoded = encode(encoding);
    // Told by the expression as last loaded; the file decides what is written.
    const messages::Change change = encoded.items.isEmpty() ? messages::Change::DeleteExpression
                                    : dict::storedExpression(file.lines(), encoded.expression)
                                        ? messages::Change::ChangeExpression
                                        : messages::Change::AddExpression;
    changeOnDisk(
        file,
        [&](LineList &lines) {
            if (lines.encoding() == encoding) {
                dict::writeEditedExpression(lines, encoded.expression, {encoded.items},
                                            encoded.base);
                return;
            }
            const Encoded now = encode(lines.encoding());
            dict::writeEditedExpression(lines, now.expression, {now.items}, now.base);
        },
        messages::changeName(change, expression.normalized(QString::NormalizationForm_C)), shown);
}

void deleteWord(DictionaryFile &file, const QString &word)
{
    file.changeLoaded(
        [&](LineList &lines) {
            const std::optional<QByteArray> w = lookUp(lines.encoding(), word);
            // Asked of the file as it is now, so that a word another program
            // added meanwhile can be deleted, and a prefix deletes nothing.
            requireWord(lines, word); // so w holds the word's bytes
            dict::deleteWord(lines, *w);
        },
        messages::changeName(messages::Change::DeleteWord, word));
}

void deleteExpression(DictionaryFile &file, const QString &expression)
{
    file.changeLoaded(
        [&](LineList &lines) {
            const std::optional<QByteArray> e = lookUp(lines.encoding(), expression);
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
