#pragma once

// DirectPdf: the dictionary's pages written as PDF by our own hand, as fast
// as the other exports. Qt's text layout and PDF engine cost a minute and
// more for the tens of thousands of pages of a big dictionary; here every
// character is looked up once per font (its glyph and advance width), the
// entries are cut into lines on all cores, the lines are dealt out to pages
// as paintEntries deals them, and each page's text is shown in codes of our
// own (a byte for most characters of a Russian dictionary), which map to the
// glyphs of the embedded TrueType fonts and back to Unicode, so that readers
// find and copy every word.
//
// Only what needs no shaping is laid out here: a character the page font
// lacks, a script written right to left or one whose letters join (and any
// format or control character) leaves it to Qt's engine, which finds a
// fallback font and shapes the text.

#include "store/export/ExportOutput.h"
#include "store/export/ExportSource.h"

#include <optional>

namespace printing
{

/// The pages of \a source (as paintEntries lays them out) as one PDF file;
/// none when a character of it needs more than the page font gives. Throws
/// exchange::Cancelled when \a progress asks.
std::optional<exchange::Output> writePdfDirect(const exchange::ExportSource &source,
                                               exchange::Progress *progress = nullptr);

} // namespace printing
