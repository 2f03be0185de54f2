/*
 * Turns one entry into a single run of HTML: the items of its first list, then, for a word, a
 * labelled line each for synonyms and antonyms that are not empty. The link modes share this path
 * and differ in the italics around an expression's text, in whether items become bword links, and
 * in how a comma inside an item is written. The escape tables are static, as callers get bare
 * pointers into them.
 */
#include "EntryHtml.h"

#include <array>

namespace exchange
{

ExportSource::Escape htmlEscape()
{
    static const std::array<const char *, 128> table = [] {
        std::array<const char *, 128> t{};
        t['&'] = "&amp;";
        t['<'] = "&lt;";
        t['>'] = "&gt;";
        t['"'] = "&quot;";
        t['\t'] = "&#9;";
        return t;
    }();
    return table.data();
}

namespace
{

// htmlEscape and the comma.
ExportSource::Escape listItemEscape()
{
    // Items are joined by a comma and a blank, so a comma within an item is written as a character
    // reference to tell the two apart: «a, b» becomes «a&#44; b».
    static const std::array<const char *, 128> table = [] {
        std::array<const char *, 128> t{};
        const ExportSource::Escape html = htmlEscape();
        for (std::size_t c = 0; c < t.size(); ++c)
            t[c] = html[c];
        t[','] = "&#44;";
        return t;
    }();
    return table.data();
}

} // namespace

void appendEntryHtml(std::string &out, const ExportSource &source, const Entry &entry, Links links)
{
    const ExportSource::Escape escape = htmlEscape();
    const ExportSource::Escape itemEscape = links == Links::Readable ? listItemEscape() : escape;
    const bool italics = links == Links::Readable && entry.kind != Entry::Kind::Word;
    if (italics)
        out += "<i>";
    bool lineOpen = false; // whether a line stands before what comes next
    // Puts a break only between lines: two meanings and a line of synonyms get two breaks, with
    // none before the first or after the last.
    auto newLine = [&] {
        if (lineOpen)
            out += "<br>";
        lineOpen = true;
    };
    forEachItem(source.listValue(entry, 0), [&](QByteArrayView item) {
        newLine();
        source.appendEscaped(out, item, escape);
    });
    if (italics)
        out += "</i>";
    if (entry.kind != Entry::Kind::Word)
        return;
    static constexpr const char *kLabels[] = {"Синонимы:", "Антонимы:"};
    for (int k = 1; k < 3; ++k) {
        const QByteArrayView value = source.listValue(entry, k);
        if (listIsEmpty(value))
            continue;
        newLine();
        out += "<b>";
        out += kLabels[k - 1];
        out += "</b>";
        bool first = true;
        forEachItem(value, [&](QByteArrayView item) {
            out += first ? " " : ", ";
            first = false;
            if (links == Links::BWord && !item.isEmpty()) {
                out += "<a href=\"bword://";
                source.appendEscaped(out, item, escape);
                out += "\">";
                source.appendEscaped(out, item, escape);
                out += "</a>";
            } else {
                source.appendEscaped(out, item, itemEscape);
            }
        });
    }
}

} // namespace exchange
