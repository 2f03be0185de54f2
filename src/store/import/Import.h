#pragma once

// Import: words and expressions brought into the current dictionary from a
// CSV or TSV table (the export's own columns, or plain word and meaning) or
// from another dictionary file of this program.
//
// The calling sequence:
//
//   readImportSource(format, path)   the entries of the file, checked for
//                                    what no dictionary can hold (a name
//                                    with «=» or a line break, a wrong
//                                    column count, an unclosed quote...);
//   planImport(lines, source)        the entries in the dictionary's own
//                                    bytes (a character its encoding
//                                    lacks is refused here, naming the
//                                    entry), with how many are new, differ
//                                    from what the dictionary holds, or are
//                                    the same: the preview;
//   importInto(file, plan, choice)   one locked, atomic write through
//                                    DictionaryFile::changeOnDisk, on the
//                                    file as it is now, noted as one change
//                                    that Undo takes back whole.
//
// For an entry that differs, the choice says what happens: keep the
// dictionary's entry, take the file's lists in place of its own, or join
// them (the dictionary's items first, then the file's that it lacks). A
// plain two-column file has no synonyms or antonyms: those lists of an
// existing word are left as they are whatever the choice.
//
// Error contract: every refusal throws StoreError whose message names the
// file and the line (and the entry, where there is one) and the reason;
// nothing is written then. importInto throws what changeOnDisk throws, and
// a refusal of the dictionary's own layout (a name taken by another kind of
// entry), named by the file's line.

#include "TableReader.h"

#include "store/Dictionary.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class DictionaryFile;
class LineList;

namespace exchange
{

enum class ImportFormat { Csv, Tsv, Dic };
/// The format named on the command line: "csv", "tsv" or "dic".
std::optional<ImportFormat> importFormatNamed(const QString &name);
/// The format a file's name suggests: ".dic" a dictionary, ".tsv" and
/// ".tab" a TSV, anything else a CSV.
ImportFormat importFormatOfFile(const QString &path);

enum class OnConflict { Keep, Take, Join };
/// The choice named on the command line: "keep", "take" or "join".
std::optional<OnConflict> onConflictNamed(const QString &name);

/// A run of bytes of the text beside it (ImportSource::text, ImportPlan::text).
struct TextRun {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};
/// A list: items [first, first + count) of the items beside it; none when
/// the file has no column for it.
struct ItemRun {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    bool present = false;
};

/// One entry of the file to import. Its texts stand in its source's text:
/// a million entries are a few vectors, not millions of strings.
struct ImportEntry {
    bool expression = false;
    TextRun name;
    /// A word's meaning, synonyms and antonyms; an expression's explanation
    /// in lists[0].
    std::array<ItemRun, 3> lists;
    /// The file's line the entry stands on, from 1.
    qsizetype line = 0;
};

struct ImportSource {
    QString path;
    ImportFormat format = ImportFormat::Csv;
    /// As the user reads them: the text's encoding, the delimiter (empty
    /// for a dictionary file), the columns («столбцы экспорта», «слово и
    /// значение», «имя и запись в HTML», «словарь»).
    QString encoding;
    QString delimiter;
    QString layout;
    /// Every name and item of the entries, in UTF-8.
    QByteArray text;
    std::vector<TextRun> items;
    std::vector<ImportEntry> entries;

    QByteArrayView bytesOf(TextRun run) const noexcept
    {
        return QByteArrayView(text.constData() + run.offset, qsizetype(run.size));
    }
    QString nameOf(const ImportEntry &e) const { return QString::fromUtf8(bytesOf(e.name)); }
    /// List \a k of \a e as text; nothing when the file has no column for it.
    std::optional<QStringList> listOf(const ImportEntry &e, std::size_t k) const;
};

/// Reads the file \a path as \a format. Throws StoreError naming the file
/// and the line for what cannot be imported, "Cannot open file <path>" when
/// it cannot be read, ImportCancelled when \a progress says so.
ImportSource readImportSource(ImportFormat format, const QString &path,
                              const ImportProgress &progress = {});

/// What an entry is to the dictionary.
enum class Standing { New, Differs, Same };

/// An entry in the dictionary's bytes, in its plan's text.
struct PlannedEntry {
    bool expression = false;
    TextRun name;
    std::array<ItemRun, 3> lists;
    qsizetype line = 0;
};

struct ImportPlan {
    QString path;
    /// The names and items of the entries, in the dictionary's encoding.
    QByteArray text;
    std::vector<TextRun> items;
    std::vector<PlannedEntry> entries;
    qsizetype fresh = 0;
    qsizetype differing = 0;
    qsizetype same = 0;
    /// The DictionaryFile::linesVersion() of the lines it was planned on,
    /// when the caller knows it (sets it): while the file's lines are still
    /// those, importInto takes what the preview found of each entry rather
    /// than look it up again.
    std::optional<quint64> linesVersion;
    /// What the preview found of each entry: its standing, and the lines
    /// its names stood on (-1 for none; the word's or the expression's
    /// line, then each list's).
    std::vector<Standing> standings;
    std::vector<std::array<std::int32_t, 4>> foundLines;

    QByteArrayView bytesOf(TextRun run) const noexcept
    {
        return QByteArrayView(text.constData() + run.offset, qsizetype(run.size));
    }
    QByteArrayView nameOf(const PlannedEntry &e) const noexcept { return bytesOf(e.name); }
    /// List \a k of \a e; nothing when the file has no column for it.
    std::optional<dict::Items> listOf(const PlannedEntry &e, std::size_t k) const;
};

/// The entries of \a source in the bytes of the dictionary \a lines, with
/// the counts of the preview. Throws StoreError (NotInCodePage) naming the
/// file, the line and the entry for a character the dictionary cannot hold,
/// ImportCancelled when \a progress says so.
ImportPlan planImport(const LineList &lines, const ImportSource &source,
                      const ImportProgress &progress = {});

/// Where entry \a entry of \a plan stands against \a lines.
Standing standingOf(const LineList &lines, const ImportPlan &plan, const PlannedEntry &entry);

/// Writes \a plan into the dictionary \a file, deciding each entry that
/// differs as \a choice says, in one change named for the file that Undo
/// takes back at once. Returns how many entries were written; when none
/// would change anything, the file is not written at all. \a progress is
/// asked while the lines are made, and once more just before the save:
/// false then throws ImportCancelled with the file as it was. The save
/// itself (written aside, then renamed over the file) always runs to its
/// end.
qsizetype importInto(DictionaryFile &file, const ImportPlan &plan, OnConflict choice,
                     const ImportProgress &progress = {});

/// The new entries that touch no line of the dictionary or of each other
/// are appended at once; with this set (a test's hook), every entry is
/// written one by one instead, as when two entries share a name.
extern bool importOneByOne;

} // namespace exchange
