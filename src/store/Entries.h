#pragma once

// Entries: the dictionary as the windows speak of it, in Unicode text. A
// word's or an expression's fields are read from the loaded lines, and
// written or deleted on the file, each checked and refused as the file
// requires. Everything a window would otherwise have to know about the bytes
// lives behind these calls: the dictionary's encoding (Windows-1251 or
// UTF-8, see Codec.h), the rules of what a field may hold (no "=" in a name,
// no line break anywhere, composed letters only, nothing the encoding
// lacks), and the suffixes that name a word's lists.
//
// The calling sequences:
//
//   show      isWord / wordFields / explanation / wordAsSpelled on the lines
//             as last loaded (DictionaryFile::lines()).
//   edit      storedWord / storedExpression give what a dialog is filled
//             with; the dialog keeps it as the base (Shown) of its next write.
//   store     writeWord / writeExpression: the fields are checked first, then
//             merged against the file as it is now (see EntryEdit.h) and saved
//             through DictionaryFile::changeOnDisk.
//   delete    deleteWord / deleteExpression, through
//             DictionaryFile::changeLoaded.
//   repair    addBackLinks: the back links a check offers (see DictCheck.h),
//             made on the file as it is now through
//             DictionaryFile::changeOnDisk.
//
// Error contract: every refusal and failure throws StoreError, its kind saying
// which (BrokenField, NotInCodePage, NameTaken, NoSuchEntry,
// ChangedMeanwhile, or what the file's lock, load and save throw); nothing is
// written then.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class DictionaryFile;
class LineList;
class NameList;

namespace dictcheck
{
struct BackLink;
}

namespace entries
{

/// One entry's lists in form order, one item a line: a word's meaning,
/// synonyms and antonyms, or an expression's explanation.
using Fields = std::vector<QStringList>;

/// What an entry dialog was filled with: the entry's name as the file spells
/// it and its fields as the dialog showed them. A write merges against it.
struct Shown {
    QString name;
    Fields fields;
};

/// Whether \a word is a word of \a lines (without regard to case).
bool isWord(const LineList &lines, const QString &word);
/// Throws StoreError (failure::NoSuchEntry) unless \a word is a word of
/// \a lines: what deleteWord says of a word not there.
void requireWord(const LineList &lines, const QString &word);
/// The word that \a name names, as the file spells it; nothing when \a name
/// is no word. In a UTF-8 dictionary a name with stress marks that no word
/// is spelled as names the word spelled without them («за́мок» the word
/// «замок»), as the check counts it.
std::optional<QString> wordAsSpelled(const LineList &lines, const QString &name);
/// The meaning, synonyms and antonyms of \a word; a missing list is empty.
Fields wordFields(const LineList &lines, const QString &word);
/// The explanation of expression \a expression; empty when it has none.
QStringList explanation(const LineList &lines, const QString &expression);

/// Word \a word as an entry dialog edits it: the name as given, its three
/// lists; nothing when \a word is no word of \a lines.
std::optional<Shown> storedWord(const LineList &lines, const QString &word);
/// Expression \a expression as the file holds it: the line a write would
/// change, with that line's spelling and explanation; nothing when none.
std::optional<Shown> storedExpression(const LineList &lines, const QString &expression);

/// The row of the first name in \a names (sorted) that begins with \a prefix
/// without regard to case; -1 when none does or the code page cannot hold it.
qsizetype findPrefix(const NameList &names, const QString &prefix);

/// The first of \a rows rows of \a names from row \a from on, wrapping round
/// to the top, whose name begins with \a prefix without regard to case (in
/// UTF-8 to stress marks either); -1 when none does, \a prefix is empty or
/// the encoding cannot hold it. A walk: for a list in any order.
qsizetype findPrefixFrom(const NameList &names, const QString &prefix, qsizetype from,
                         qsizetype rows);

/// Name \a i of \a names as text.
QString nameAt(const NameList &names, qsizetype i);

/// Where \a c stands in the code page's order: its byte there, or its own
/// value when the code page lacks it. The error box's "." rule compares so.
unsigned codePageOrder(QChar c);

/// Whether a typed word or expression counts as none: empty, or blanks only,
/// which would be stored as an invisible entry.
bool isBlank(const QString &name);

/// Writes word \a word with \a mine (meaning, synonyms, antonyms) into the
/// file, merged against \a shown when it holds the same word (see
/// dict::writeEditedWord). The name and the fields are checked first: "=" in
/// the name, a line break, a character the code page lacks are refused naming
/// the field. When another program overtook the entry, \a shown becomes the
/// entry as the file now holds it (nothing when it is gone), so that the next
/// write stores the user's version. Undo names the change by the word.
void writeWord(DictionaryFile &file, const QString &word, const Fields &mine,
               std::optional<Shown> &shown);
/// The same for expression \a expression and its explanation; an empty one
/// removes the expression.
void writeExpression(DictionaryFile &file, const QString &expression,
                     const QStringList &explanation, std::optional<Shown> &shown);

/// Deletes word \a word from the file as it is now; throws NoSuchEntry when
/// the file holds no such word (a prefix deletes nothing).
void deleteWord(DictionaryFile &file, const QString &word);
/// Deletes expression \a expression from the file as it is now.
void deleteExpression(DictionaryFile &file, const QString &expression);

/// Adds the back links \a links (dictcheck::backLinks of a check) to the
/// file as it is now, in one change that undo names «дополнение обратных
/// связей». Throws ChangedMeanwhile when a word is gone, no longer lists the
/// other or already has the back link, NameTaken when a list's name is
/// another word's line, and what the file's lock, load and save throw;
/// nothing is written then.
void addBackLinks(DictionaryFile &file, const std::vector<dictcheck::BackLink> &links);

} // namespace entries
