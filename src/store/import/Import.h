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

/// One entry of the file to import, as text.
struct ImportEntry {
    bool expression = false;
    QString name;
    /// A word's meaning, synonyms and antonyms; an expression's explanation
    /// in lists[0]. A list the file has no column for is nothing.
    std::array<std::optional<QStringList>, 3> lists;
    /// The file's line the entry stands on, from 1.
    qsizetype line = 0;
};

struct ImportSource {
    QString path;
    ImportFormat format = ImportFormat::Csv;
    /// As the user reads them: the text's encoding, the delimiter (empty
    /// for a dictionary file), the columns («столбцы экспорта», «слово и
    /// значение», «словарь»).
    QString encoding;
    QString delimiter;
    QString layout;
    std::vector<ImportEntry> entries;
};

/// Reads the file \a path as \a format. Throws StoreError naming the file
/// and the line for what cannot be imported, "Cannot open file <path>" when
/// it cannot be read, ImportCancelled when \a progress says so.
ImportSource readImportSource(ImportFormat format, const QString &path,
                              const ImportProgress &progress = {});

/// What an entry is to the dictionary.
enum class Standing { New, Differs, Same };

struct PlannedEntry {
    bool expression = false;
    QByteArray name;
    std::array<std::optional<dict::Items>, 3> lists;
    qsizetype line = 0;
};

struct ImportPlan {
    QString path;
    std::vector<PlannedEntry> entries;
    qsizetype fresh = 0;
    qsizetype differing = 0;
    qsizetype same = 0;
};

/// The entries of \a source in the bytes of the dictionary \a lines, with
/// the counts of the preview. Throws StoreError (NotInCodePage) naming the
/// file, the line and the entry for a character the dictionary cannot hold.
ImportPlan planImport(const LineList &lines, const ImportSource &source);

/// Where \a entry stands against \a lines.
Standing standingOf(const LineList &lines, const PlannedEntry &entry);

/// Writes \a plan into the dictionary \a file, deciding each entry that
/// differs as \a choice says, in one change named for the file that Undo
/// takes back at once. Returns how many entries were written.
qsizetype importInto(DictionaryFile &file, const ImportPlan &plan, OnConflict choice);

/// The new entries that touch no line of the dictionary or of each other
/// are appended at once; with this set (a test's hook), every entry is
/// written one by one instead, as when two entries share a name.
extern bool importOneByOne;

} // namespace exchange
