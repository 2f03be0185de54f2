#pragma once

// TableReader: the rows of a CSV or tab-separated file, as spreadsheets,
// flash-card programs and our own export write them, with the text's
// encoding and the delimiter told from the bytes.
//
// The encoding: a byte-order mark says it (UTF-8, UTF-16LE, UTF-16BE);
// without one, bytes that are valid UTF-8 are UTF-8, anything else is
// Windows-1251, the code page of the spreadsheets of this program's users.
// The delimiter: a tab for a TSV file; for a CSV file whichever of ",", ";"
// and tab occurs most often in the first row outside quotes (a spreadsheet
// with a Russian locale writes ";"), "," on a tie.
//
// Cells follow RFC 4180: a cell that starts with a quote runs to the next
// lone quote, holding delimiters, line breaks and doubled quotes (one quote
// each); a row ends at CR LF, LF or CR outside quotes. Empty rows are
// skipped. Error contract: an unclosed quote, or text after a closing quote,
// throws StoreError (failure::ImportRefused) naming the file and the line.

#include "store/StoreError.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace exchange
{

struct TableRow {
    /// The line of the file the row starts on, from 1.
    qsizetype line = 0;
    QStringList cells;
};

struct Table {
    /// How the text was encoded, as the user reads it: "UTF-8", "UTF-8 с
    /// меткой порядка байтов", "UTF-16LE", "UTF-16BE" or "Windows-1251".
    QString encoding;
    /// The delimiter: ',', ';' or '\t'.
    QChar delimiter;
    std::vector<TableRow> rows;
};

/// How a delimiter reads to the user: «запятая», «точка с запятой», «табуляция».
QString delimiterName(QChar delimiter);

/// Thrown when the user stopped the work; nothing was written.
struct ImportCancelled {
};

/// Called now and then with how far the work has got (0 to 1000); false
/// stops it with ImportCancelled.
using ImportProgress = std::function<bool(int permille)>;

/// The rows of \a bytes, the file \a path (for messages); \a tabs for a
/// TSV file. Throws as the header says.
Table readTable(const QByteArray &bytes, const QString &path, bool tabs,
                const ImportProgress &progress = {});

// The same reading without a string per cell, for a big import: the text in
// UTF-8 and each row's cells as runs of its bytes.

/// A table file's text in UTF-8, however the file encoded it.
struct TableText {
    QByteArray utf8;
    /// As Table::encoding.
    QString encoding;
    /// Whether the file began with a byte-order mark.
    bool marked = false;
};
/// The text of the table file \a bytes. Throws StoreError
/// (DictionaryTooLarge) for text past what 32-bit offsets reach.
TableText tableText(QByteArray bytes);
/// The delimiter of \a utf8 (see above), a tab when \a tabs.
char delimiterOf(QByteArrayView utf8, bool tabs);

/// A cell: \a size bytes of the scanned text from \a offset.
struct CellRun {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};
/// Called for every row that is not empty with the line it starts on and
/// its cells.
using RowSink = std::function<void(qsizetype line, const CellRun *cells, std::size_t count)>;

/// What a scan saw besides the rows.
struct ScanFacts {
    /// Whether any cell was in quotes.
    bool quoted = false;
};

/// Reads the rows of \a utf8 (from tableText), cells split at \a delimiter,
/// unquoting each in place: a cell's run stays valid while \a utf8 lives
/// unchanged. Throws as readTable.
ScanFacts scanTable(QByteArray &utf8, const QString &path, char delimiter, const RowSink &row,
                    const ImportProgress &progress = {});

} // namespace exchange
