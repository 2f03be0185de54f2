#pragma once

// CsvExport: the dictionary as a table, for spreadsheets and for flash-card
// programs. Both are UTF-8 with a byte-order mark (a spreadsheet reads
// Cyrillic as UTF-8 only then, unless told) and end every row with CR LF.
//
//   CSV   a header row, then a row an entry: kind («слово» or «выражение»),
//         name, meaning, synonyms, antonyms, explanation; every text cell in
//         double quotes (a quote in it doubled), a list's items joined by
//         LF inside its cell.
//   TSV   a row an entry: the name, a tab, the entry as one line of HTML;
//         both cells HTML, so neither holds a tab, a quote or a line break.

#include "ExportOutput.h"
#include "ExportSource.h"

namespace exchange
{

/// The row header of the CSV, as the import recognises it.
inline constexpr const char *kCsvHeader = "вид,имя,значение,синонимы,антонимы,пояснение";
inline constexpr const char *kCsvWord = "слово";
inline constexpr const char *kCsvExpression = "выражение";

/// The CSV table of \a source (collected) as one file. Throws Cancelled.
Output writeCsv(const ExportSource &source, Progress *progress = nullptr);
/// The tab-separated table of \a source (collected). Throws Cancelled.
Output writeTsv(const ExportSource &source, Progress *progress = nullptr);

} // namespace exchange
