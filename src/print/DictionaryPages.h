#pragma once

// DictionaryPages: the dictionary as printed pages, for the print preview and
// for the PDF export alike. The title on top; the words in the word list's
// order under a heading for each first letter, each with its meaning, then
// its synonyms and antonyms on lines of their own; then the expressions, in
// the expression list's order, each with its explanation. The text is laid
// out line by line with Qt's own text layout, so every word stays text in
// the output: a PDF carries its fonts, and its text can be found and copied.

#include "store/export/ExportOutput.h"
#include "store/export/ExportSource.h"

#include <QString>

class LineList;
class QPagedPaintDevice;

namespace printing
{

/// Paints the collected entries of \a source onto \a device, a page after
/// another. Throws exchange::Cancelled when \a progress asks.
void paintEntries(QPagedPaintDevice &device, const exchange::ExportSource &source,
                  exchange::Progress *progress = nullptr);

/// The pages of \a source as one PDF file, A4, fonts embedded. Throws
/// exchange::Cancelled when \a progress asks.
exchange::Output writePdf(const exchange::ExportSource &source,
                          exchange::Progress *progress = nullptr);

/// The lines of word \a word of \a lines alone (its word line and lists,
/// each the first of its name), or of expression \a expression when
/// \a isExpression: a dictionary of that one entry, to print it.
LineList entryLines(const LineList &lines, const QString &name, bool isExpression);

} // namespace printing
