/*
 * Writes the collected entries as a comma-separated or a tab-separated table. Both writers hand a
 * row-writing callback to a shared driver, which cuts the entries into blocks, lets each block
 * fill a string of its own, and returns the strings in entry order behind the head. The callback
 * may run on several blocks at once, so it writes only to the string it is given.
 */
#include "CsvExport.h"

#include "EntryHtml.h"

#include "store/Parallel.h"

#include <array>

namespace exchange
{

namespace
{

constexpr const char *kBom = "\xEF\xBB\xBF";
constexpr std::size_t kRowsPerPiece = 8192;

ExportSource::Escape quoteEscape()
{
    static const std::array<const char *, 128> table = [] {
        std::array<const char *, 128> t{};
        t['"'] = "\"\"";
        return t;
    }();
    return table.data();
}

// The pieces of one file made a block of entries each, side by side, with
// \a head before the first.
template <class Row>
Output tableOf(const ExportSource &source, Progress *progress, const char *head, Row row)
{
    const std::vector<Entry> &entries = source.entries();
    // Rounded up: 20000 entries make 3 blocks, and no entries make 0, which leaves just the head.
    const std::size_t blocks = (entries.size() + kRowsPerPiece - 1) / kRowsPerPiece;
    OutputFile file;
    file.pieces.resize(blocks + 1);
    file.pieces[0] = head;
    std::atomic<std::size_t> done{0};
    forEachBlock(
        entries.size(), kRowsPerPiece, parallel::worthAThread(entries.size()),
        [&](std::size_t begin, std::size_t end) {
            // Piece 0 is the head, so the block that begins at entry 8192 writes piece 2. The
            // vector already has its final size and no two blocks share a piece, so no lock is
            // needed and the order in which blocks finish does not matter.
            std::string &out = file.pieces[begin / kRowsPerPiece + 1];
            out.reserve((end - begin) * 160);
            for (std::size_t k = begin; k < end; ++k)
                row(out, entries[k]);
            report(progress, 300 + int(700 * (done += end - begin) / entries.size()));
        },
        progress);
    Output output;
    output.files.push_back(std::move(file));
    output.entries = qsizetype(entries.size());
    return output;
}

} // namespace

Output writeCsv(const ExportSource &source, Progress *progress)
{
    const ExportSource::Escape quote = quoteEscape();
    auto cell = [&](std::string &out, QByteArrayView text) {
        out += '"';
        source.appendEscaped(out, text, quote);
        out += '"';
    };
    auto listCell = [&](std::string &out, QByteArrayView value) {
        // An empty list leaves its cell without even the quotes, unlike an empty name.
        if (listIsEmpty(value))
            return;
        out += '"';
        bool first = true;
        forEachItem(value, [&](QByteArrayView item) {
            if (!first)
                out += '\n';
            first = false;
            source.appendEscaped(out, item, quote);
        });
        out += '"';
    };
    const std::string head = std::string(kBom) + kCsvHeader + "\r\n";
    return tableOf(source, progress, head.c_str(), [&](std::string &out, const Entry &e) {
        const bool word = e.kind == Entry::Kind::Word;
        out += word ? kCsvWord : kCsvExpression;
        out += ',';
        cell(out, e.name);
        out += ',';
        if (word) {
            for (int k = 0; k < 3; ++k) {
                listCell(out, source.listValue(e, k));
                out += ',';
            }
        } else {
            // Both branches come to six columns: a word ends with an empty explanation, an
            // expression leaves three columns empty and puts its list 0 last.
            out += ",,,";
            listCell(out, source.listValue(e, 0));
        }
        out += "\r\n";
    });
}

Output writeTsv(const ExportSource &source, Progress *progress)
{
    const ExportSource::Escape escape = htmlEscape();
    return tableOf(source, progress, kBom, [&](std::string &out, const Entry &e) {
        source.appendEscaped(out, e.name, escape);
        out += '\t';
        appendEntryHtml(out, source, e, Links::Readable);
        out += "\r\n";
    });
}

} // namespace exchange
