/*
 * Builds a DSL text of the entries, each headword followed by its article lines. Blocks of entries
 * are written as UTF-8, side by side when there are many, and each is then converted to UTF-16LE
 * into a piece of its own, behind a first piece with the byte-order mark and the header lines.
 * Entries with an empty name are skipped while writing; a separate pass afterwards applies the
 * same test to count the written ones and list the skipped.
 */
#include "DslExport.h"

#include "store/Parallel.h"

#include <QSysInfo>
#include <QtEndian>

#include <array>

namespace exchange
{

namespace
{

constexpr std::size_t kEntriesPerPiece = 8192;
// An article's line with nothing on it: a line of blanks only counts as no
// line, and a headword without a line would share the next article, as
// stacked headwords do.
constexpr const char *kEmptyLine = "[m1][/m]";

// Maps each character of \a chars, which must be ASCII to stay within the 128 slots, to itself
// behind a backslash; the other slots stay null. The pairs are static because the table holds bare
// pointers into them that outlive the call. Both tables share them: a character in both lists gets
// the same bytes again, so earlier pointers keep their text.
std::array<const char *, 128> escapesFor(const char *chars)
{
    std::array<const char *, 128> t{};
    static std::array<std::array<char, 3>, 128> pairs{};
    for (const char *c = chars; *c; ++c) {
        auto &p = pairs[std::size_t(*c)];
        p = {'\\', *c, '\0'};
        t[std::size_t(*c)] = p.data();
    }
    return t;
}

ExportSource::Escape bodyEscape()
{
    static const std::array<const char *, 128> table = escapesFor("\\[]{}~@#^");
    return table.data();
}

ExportSource::Escape headwordEscape()
{
    static const std::array<const char *, 128> table = escapesFor("\\[]{}~@#^()");
    return table.data();
}

// UTF-8 text as UTF-16LE bytes.
std::string utf16le(const std::string &utf8)
{
    const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    // size() counts 16-bit units, so the byte length is twice that: «а» takes 2 bytes, a character
    // past U+FFFF takes 4.
    std::string out(reinterpret_cast<const char *>(text.utf16()), std::size_t(text.size()) * 2);
    if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian) {
        for (std::size_t i = 0; i + 1 < out.size(); i += 2)
            std::swap(out[i], out[i + 1]);
    }
    return out;
}

} // namespace

Output writeDsl(const ExportSource &source, Progress *progress)
{
    const std::vector<Entry> &entries = source.entries();
    const std::size_t blocks = (entries.size() + kEntriesPerPiece - 1) / kEntriesPerPiece;
    OutputFile file;
    file.name = source.title() + QStringLiteral(".dsl");
    file.pieces.resize(blocks + 1);
    QString title = source.title();
    title.replace(QLatin1Char('"'), QLatin1Char('\''));
    const std::string head = "#NAME\t\"" + title.toUtf8().toStdString() +
                             "\"\r\n"
                             "#INDEX_LANGUAGE\t\"Russian\"\r\n"
                             "#CONTENTS_LANGUAGE\t\"Russian\"\r\n\r\n";
    file.pieces[0] = "\xFF\xFE" + utf16le(head);

    const ExportSource::Escape body = bodyEscape();
    const ExportSource::Escape headword = headwordEscape();
    std::atomic<std::size_t> done{0};
    forEachBlock(
        entries.size(), kEntriesPerPiece, parallel::worthAThread(entries.size()),
        [&](std::size_t begin, std::size_t end) {
            std::string text;
            text.reserve((end - begin) * 200);
            for (std::size_t k = begin; k < end; ++k) {
                const Entry &e = entries[k];
                if (e.name.isEmpty())
                    continue;
                // A line that starts with a blank is an article's line, not
                // a headword: a leading blank is escaped as any character
                // may be.
                qsizetype lead = 0;
                while (lead < e.name.size() && (e.name[lead] == ' ' || e.name[lead] == '\t')) {
                    text += '\\';
                    text += e.name[lead];
                    ++lead;
                }
                source.appendEscaped(text, e.name.sliced(lead), headword);
                text += "\r\n";
                // Stays false when the entry's lists yield no line at all; the placeholder line is
                // then written, so that the headword does not run on into the next entry.
                bool any = false;
                forEachItem(source.listValue(e, 0), [&](QByteArrayView item) {
                    text += '\t';
                    if (item.isEmpty())
                        text += kEmptyLine;
                    source.appendEscaped(text, item, body);
                    text += "\r\n";
                    any = true;
                });
                if (e.kind == Entry::Kind::Word) {
                    static constexpr const char *kLabels[] = {"[b]Синонимы:[/b]",
                                                              "[b]Антонимы:[/b]"};
                    for (int list = 1; list < 3; ++list) {
                        const QByteArrayView value = source.listValue(e, list);
                        if (listIsEmpty(value))
                            continue;
                        text += '\t';
                        text += kLabels[list - 1];
                        bool first = true;
                        forEachItem(value, [&](QByteArrayView item) {
                            text += first ? " " : ", ";
                            first = false;
                            // The separator is already out, so an empty item leaves a gap between
                            // commas, but no link without a target.
                            if (item.isEmpty())
                                return;
                            text += "[ref]";
                            source.appendEscaped(text, item, body);
                            text += "[/ref]";
                        });
                        text += "\r\n";
                        any = true;
                    }
                }
                if (!any) {
                    text += '\t';
                    text += kEmptyLine;
                    text += "\r\n";
                }
            }
            // A block holds whole lines, so converting it on its own splits no character.
            file.pieces[begin / kEntriesPerPiece + 1] = utf16le(text);
            // The addition gives the new total over all blocks, and multiplying before dividing
            // keeps the fraction: 8192 of 20000 entries give 300 + 286 = 586. Skipped entries
            // count as done too, so the total still reaches 1000.
            report(progress, 300 + int(700 * (done += end - begin) / entries.size()));
        },
        progress);

    Output output;
    for (const Entry &e : entries) {
        if (e.name.isEmpty())
            output.leftOut.push_back(LeftOut{LeftOut::Why::EmptyName, {}, {}, 0});
        else
            ++output.entries;
    }
    output.files.push_back(std::move(file));
    return output;
}

} // namespace exchange
