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

#include <QFont>
#include <QPageLayout>
#include <QString>

#include <optional>

class LineList;
class QPagedPaintDevice;

namespace printing
{

/// The look of the pages, one for the print and for both ways of writing a
/// PDF: the fonts, and the spaces between entries and around headings, in
/// body lines (a line of the body font).
namespace pagestyle
{
/// The PDF's device resolution: the print preview's pages lay out in the
/// same device pixels, and so do the PDF's own.
inline constexpr int kPdfResolution = 300;
enum class Font { Body, Heading, Title };
QFont font(Font which);
/// A4, portrait, the margins of the PDF.
QPageLayout pdfLayout();
inline constexpr double kEntryGap = 0.35;
inline constexpr double kSpaceBeforeHeading = 0.6;
inline constexpr double kSpaceAfterHeading = 0.3;
/// A heading starts a new page unless this much of a heading's line and
/// this many body lines fit below it.
inline constexpr double kHeadingKeepHeadingLines = 1.5;
inline constexpr double kHeadingKeepBodyLines = 3;
/// The words the pages add, in UTF-8.
inline constexpr const char *kMeaningDash = " — ";
inline constexpr const char *kMeaningSeparator = "; ";
inline constexpr const char *kListSeparator = ", ";
inline constexpr const char *kListLabels[2] = {"Синонимы: ", "Антонимы: "};
inline constexpr const char *kExpressionsHeading = "Выражения";
} // namespace pagestyle

/// Paints the collected entries of \a source onto \a device, a page after
/// another. Throws exchange::Cancelled when \a progress asks.
void paintEntries(QPagedPaintDevice &device, const exchange::ExportSource &source,
                  exchange::Progress *progress = nullptr);

/// The pages of \a source as one PDF file, A4, fonts embedded: written
/// straight (writePdfDirect) when the page font shows every character, else
/// through Qt's engine (writePdfWithQt). Throws exchange::Cancelled when
/// \a progress asks.
exchange::Output writePdf(const exchange::ExportSource &source,
                          exchange::Progress *progress = nullptr);

/// The same pages painted by QPdfWriter, which finds a fallback font for any
/// character: many times slower than writePdfDirect on a big dictionary.
exchange::Output writePdfWithQt(const exchange::ExportSource &source,
                                exchange::Progress *progress = nullptr);

/// The lines of word \a word of \a lines alone (its word line and lists,
/// each the first of its name), or of expression \a expression when
/// \a isExpression: a dictionary of that one entry, to print it.
LineList entryLines(const LineList &lines, const QString &name, bool isExpression);

} // namespace printing
