#pragma once

// FontSubset: a TrueType font cut down to the glyphs a document shows, for
// embedding in a PDF. The glyphs keep their numbers (so text can name them
// by glyph id straight away); the outlines of every other glyph are left
// out, and so are the tables a PDF reader does not use.

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

class QRawFont;

namespace printing
{

/// What a PDF needs to know of a TrueType font beside its file.
struct TrueTypeFacts {
    int unitsPerEm = 2048;
    int glyphCount = 0;
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0; // the font's box, in font units
    int ascent = 0, descent = 0;                // as the hhea table gives them
    int capHeight = 0;
    double italicAngle = 0;
};

/// The facts of \a font; none when it has no TrueType outlines (a CFF font)
/// or its licence forbids embedding it.
std::optional<TrueTypeFacts> trueTypeFacts(const QRawFont &font);

/// The file of \a font holding the outlines of the glyphs \a used marks
/// (one flag per glyph id; glyph 0 and the parts of composite glyphs are
/// kept whatever it says), every glyph id as in the font.
QByteArray trueTypeSubset(const QRawFont &font, const std::vector<bool> &used);

} // namespace printing
