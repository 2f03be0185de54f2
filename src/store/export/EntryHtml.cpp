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

void appendEntryHtml(std::string &out, const ExportSource &source, const Entry &entry, Links links)
{
    const ExportSource::Escape escape = htmlEscape();
    bool lineOpen = false; // whether a line stands before what comes next
    auto newLine = [&] {
        if (lineOpen)
            out += "<br>";
        lineOpen = true;
    };
    forEachItem(source.listValue(entry, 0), [&](QByteArrayView item) {
        newLine();
        source.appendEscaped(out, item, escape);
    });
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
                source.appendEscaped(out, item, escape);
            }
        });
    }
}

} // namespace exchange
