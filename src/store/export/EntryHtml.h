#pragma once

// EntryHtml: an entry as one line of simple HTML, as the StarDict article
// and the flash-card row show it: the meaning (or explanation) a line an
// item, then the synonyms and the antonyms, each list on a line of its own
// after its label, as links to their words where the format has them.

#include "ExportSource.h"

#include <string>

namespace exchange
{

/// HTML's escapes for text and attribute values: & < > " and the tab, which
/// would end a cell of a tab-separated row.
ExportSource::Escape htmlEscape();

enum class Links {
    None,  ///< the items as text
    BWord, ///< each item a link "bword://item", as StarDict readers follow them
    /// The items as text, with what reading the HTML back needs: a comma in
    /// an item of the synonyms or antonyms as "&#44;" (a comma and a space
    /// part the items), an expression's explanation in italics (<i>...</i>)
    /// where a word's meaning is upright.
    Readable,
};

/// \a entry of \a source as HTML, appended to \a out: no line break in it.
void appendEntryHtml(std::string &out, const ExportSource &source, const Entry &entry, Links links);

} // namespace exchange
