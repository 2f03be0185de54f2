#pragma once

// MarkFont: a font that draws a stress mark over its vowel.
//
// A combining mark after a letter is placed by the font's own positioning
// rules, and some fonts have none for Cyrillic: DejaVu Sans, the usual
// default of a Linux desktop, puts the acute after «а» a whole line above
// the letter, where the line clips it, and «за́мок» shows as «замок». Such a
// font is told by laying out «а́» and looking where the mark's ink lands;
// the program then takes the first installed font that does it right.

#include <QFont>
#include <QStringList>

namespace markfont
{

/// Whether \a font draws the combining acute over a Cyrillic vowel: the
/// mark's ink above the letter's, over it, inside the line.
bool drawsMarksOver(const QFont &font);

/// The families tried, in order, when a font does not (common sans-serif
/// fonts of Linux, Windows and macOS desktops).
QStringList candidates();

/// \a font when it draws marks over their letters; else the same font in the
/// first of \a families (candidates() when empty) that is installed and
/// does; else \a font.
QFont withMarks(const QFont &font, const QStringList &families = {});

/// The classes of widget that show a dictionary's own text: its lists, its
/// fields, the results.
QStringList textWidgetClasses();

/// Gives the widgets of textWidgetClasses() withMarks(QApplication::font()),
/// and leaves the menus, labels, buttons and tabs in the desktop's font.
void useForDictionaryText();

} // namespace markfont
