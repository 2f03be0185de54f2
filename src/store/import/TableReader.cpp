/*
 * Turns the bytes of a delimited text file into rows of cells. tableText makes UTF-8 of whatever
 * encoding it finds, delimiterOf picks the separator from that UTF-8, and scanTable walks it once,
 * handing each row to a callback; the order matters, since the later two compare single bytes.
 * readTable chains them and copies every cell into strings, while a caller of scanTable gets
 * offsets into the buffer itself. That buffer is rewritten during the scan, so its bytes
 * afterwards are no longer the file's text and cannot be scanned again.
 */
#include "TableReader.h"

#include "store/Cp1251.h"
#include "store/Utf8.h"

#include <QStringDecoder>

#include <array>
#include <cstring>
#include <limits>

namespace exchange
{

namespace
{

using Reason = failure::ImportRefused::Reason;

[[noreturn]] void refuse(const QString &path, qsizetype line, Reason reason, QString text = {})
{
    failure::ImportRefused facts;
    facts.path = path;
    facts.line = line;
    facts.reason = reason;
    facts.text = std::move(text);
    throw StoreError(std::move(facts));
}

} // namespace

// Any character other than a tab or a semicolon is named as a comma.
QString delimiterName(QChar delimiter)
{
    if (delimiter == u'\t')
        return QStringLiteral("табуляция");
    if (delimiter == u';')
        return QStringLiteral("точка с запятой");
    return QStringLiteral("запятая");
}

// A byte-order mark decides before validity does: marked bytes that are not valid UTF-8 are still
// decoded as UTF-8, while the same bytes without a mark are read as Windows-1251.
TableText tableText(QByteArray bytes)
{
    TableText t;
    // Decodes from skip onwards, so that a UTF-16 mark does not become part of the first cell.
    const auto decoded = [&](QStringConverter::Encoding encoding, qsizetype skip,
                             const char *name) {
        QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
        t.utf8 = QString(decoder.decode(QByteArrayView(bytes).sliced(skip))).toUtf8();
        t.encoding = QString::fromUtf8(name);
    };
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        t.marked = true;
        // Taking bytes off the front moves no bytes.
        bytes.remove(0, 3);
        if (utf8::isValid(bytes)) {
            t.utf8 = std::move(bytes);
            t.encoding = QStringLiteral("UTF-8 с меткой порядка байтов");
        } else {
            decoded(QStringConverter::Utf8, 0, "UTF-8 с меткой порядка байтов");
        }
    } else if (bytes.startsWith("\xFF\xFE")) {
        t.marked = true;
        decoded(QStringConverter::Utf16LE, 2, "UTF-16LE");
    } else if (bytes.startsWith("\xFE\xFF")) {
        t.marked = true;
        decoded(QStringConverter::Utf16BE, 2, "UTF-16BE");
    } else if (utf8::isValid(bytes)) {
        t.utf8 = std::move(bytes);
        t.encoding = QStringLiteral("UTF-8");
    } else {
        t.utf8 = cp1251::toUnicode(bytes).toUtf8();
        t.encoding = QStringLiteral("Windows-1251");
    }
    // Checked after conversion because the text can grow: a Cyrillic letter takes one byte in
    // Windows-1251 and two in UTF-8. The offsets and sizes in CellRun are 32-bit.
    if (t.utf8.size() >= qsizetype(std::numeric_limits<std::uint32_t>::max()))
        throw StoreError(failure::DictionaryTooLarge{});
    return t;
}

char delimiterOf(QByteArrayView utf8, bool tabs)
{
    if (tabs)
        return '\t';
    // The delimiter that the first row uses most, outside quotes.
    qsizetype commas = 0, semicolons = 0, tabCount = 0;
    bool quoted = false;
    for (const char c : utf8) {
        // A doubled quote flips the flag twice and so changes nothing. A line break inside quotes
        // does not end the count.
        if (c == '"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == '\n' || c == '\r')
            break;
        else if (c == ',')
            ++commas;
        else if (c == ';')
            ++semicolons;
        else if (c == '\t')
            ++tabCount;
    }
    // A comma wins its ties with either of the others, and a tab wins its tie with a semicolon.
    // With 3 tabs, 3 semicolons and 1 comma the answer is a tab; with no delimiter at all it is a
    // comma.
    if (tabCount > commas && tabCount >= semicolons)
        return '\t';
    if (semicolons > commas)
        return ';';
    return ',';
}

ScanFacts scanTable(QByteArray &utf8, const QString &path, char delimiter, const RowSink &row,
                    const ImportProgress &progress)
{
    ScanFacts facts;
    // data() detaches a shared byte array here, before any write, so other holders of the same
    // bytes do not see them change.
    char *const base = utf8.data();
    const char *const end = base + utf8.size();
    // Cells are unquoted into the bytes already read: each is no longer
    // than its quoted form, so the writing never overtakes the reading.
    char *w = base;
    const char *p = base;
    qsizetype line = 1;
    const char *nextReport = base;
    constexpr qsizetype kReportEvery = 1 << 17;
    // Which bytes end an unquoted cell.
    std::array<bool, 256> stops{};
    stops[static_cast<unsigned char>(delimiter)] = stops['\r'] = stops['\n'] = true;
    std::vector<CellRun> cells;

    while (p < end) {
        // Asked only between rows, so a report comes at the first row start at least kReportEvery
        // bytes past the last one. The loop condition keeps the divisor above zero.
        if (progress && p >= nextReport) {
            if (!progress(int((p - base) * 1000 / (end - base))))
                throw ImportCancelled();
            nextReport = p + kReportEvery;
        }
        cells.clear();
        const qsizetype rowLine = line;
        for (;;) {
            // Cells are packed end to end without their delimiters. As w only moves forward, the
            // runs of earlier rows stay intact while later ones are scanned.
            char *const cell = w;
            if (p < end && *p == '"') {
                facts.quoted = true;
                // An unclosed quote is reported at the line where it opens, since the search for
                // its end runs to the end of the file.
                const qsizetype opened = line;
                ++p;
                for (;;) {
                    const auto *q =
                        static_cast<const char *>(std::memchr(p, '"', std::size_t(end - p)));
                    if (!q)
                        refuse(path, opened, Reason::UnclosedQuote);
                    // A line break inside the quotes belongs to the cell, but
                    // the lines still count for the messages.
                    for (const char *c = p; c < q; ++c) {
                        // CR LF counts once, at its LF. Reading c[1] is in bounds because c stops
                        // before the quote at q.
                        if (*c == '\n' || (*c == '\r' && c[1] != '\n'))
                            ++line;
                    }
                    if (w != p)
                        std::memmove(w, p, std::size_t(q - p));
                    w += q - p;
                    // A doubled quote leaves one quote in the cell and the search goes on: "a""b"
                    // is copied as a, a quote and b, so 6 bytes become 3.
                    if (q + 1 < end && q[1] == '"') {
                        *w++ = '"';
                        p = q + 2;
                        continue;
                    }
                    p = q + 1;
                    break;
                }
                if (p < end && !stops[static_cast<unsigned char>(*p)]) {
                    const auto *u = reinterpret_cast<const unsigned char *>(p);
                    const auto *after = u;
                    utf8::next(after, reinterpret_cast<const unsigned char *>(end));
                    refuse(path, line, Reason::TextAfterQuote,
                           QString::fromUtf8(p, qsizetype(after - u)));
                }
            } else {
                const char *run = p;
                // A quote met here, after the cell's first byte, is ordinary text. Testing single
                // bytes cannot split a character, as UTF-8 uses no ASCII byte inside a longer
                // sequence.
                while (p < end && !stops[static_cast<unsigned char>(*p)])
                    ++p;
                // The ranges may overlap once w lags behind, hence memmove.
                if (w != run)
                    std::memmove(w, run, std::size_t(p - run));
                w += p - run;
            }
            cells.push_back({std::uint32_t(cell - base), std::uint32_t(w - cell)});
            // After a delimiter another cell is always read, even at the end of the text, so "a,"
            // gives two cells, the second empty.
            if (p < end && *p == delimiter) {
                ++p;
                continue;
            }
            if (p < end) {
                // CR LF, LF or a lone CR ends the row.
                if (*p == '\r' && p + 1 < end && p[1] == '\n')
                    ++p;
                ++p;
                ++line;
            }
            break;
        }
        // An empty line is no row, not a row of one empty cell.
        if (cells.size() == 1 && cells.front().size == 0)
            continue;
        // A line holding just a pair of quotes is skipped too, while a lone delimiter arrives as
        // two empty cells. The cells array is reused for the next row, so the sink must copy the
        // runs it wants to keep.
        row(rowLine, cells.data(), cells.size());
    }
    // Runs for empty text as well. Stopping here still throws, although the sink has already
    // received every row.
    if (progress && !progress(1000))
        throw ImportCancelled();
    return facts;
}

Table readTable(const QByteArray &bytes, const QString &path, bool tabs,
                const ImportProgress &progress)
{
    TableText text = tableText(bytes);
    Table table;
    table.encoding = std::move(text.encoding);
    const char delimiter = delimiterOf(text.utf8, tabs);
    table.delimiter = QLatin1Char(delimiter);
    // The callback reads text.utf8 while scanTable is rewriting it, which works because a row's
    // cells are complete before the call. The strings are copies, so the table outlives the
    // buffer.
    scanTable(
        text.utf8, path, delimiter,
        [&](qsizetype line, const CellRun *cells, std::size_t count) {
            TableRow row;
            row.line = line;
            row.cells.reserve(qsizetype(count));
            for (std::size_t i = 0; i < count; ++i)
                row.cells.append(QString::fromUtf8(text.utf8.constData() + cells[i].offset,
                                                   qsizetype(cells[i].size)));
            table.rows.push_back(std::move(row));
        },
        progress);
    return table;
}

} // namespace exchange
