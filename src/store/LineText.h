#pragma once

// LineText: the bytes of a list of lines and where each line starts, read
// as pairs of a name and a value split at the first "=". It only reads:
// LineList, which derives from it, loads, changes and looks up the lines;
// NameIndex and LineWriter see no more than this.
//
// Lines are held as the file's bytes, in its own encoding (Windows-1251 or
// UTF-8, told once at load; see Codec.h): the loaded file in one buffer, lines
// changed since in a second, and where each line starts in either, about two
// bytes a line (LineStarts), so a million-word file costs little more than
// its bytes.

#include <QByteArray>
#include <QByteArrayView>

#include "Codec.h"
#include "LineSplitter.h"
#include "LineStarts.h"
#include "SharedArray.h"

#include <cstdint>
#include <vector>

class LineText
{
  public:
    qsizetype count() const noexcept { return qsizetype(spans_.size()); }
    /// Line \a i without terminator; the index must be valid.
    QByteArrayView line(qsizetype i) const noexcept;
    /// The text before the first "=" of line \a i; empty when there is none.
    QByteArrayView nameAt(qsizetype i) const noexcept;
    /// The text after the first "=" of line \a i; empty when there is none.
    QByteArrayView valueAt(qsizetype i) const noexcept;
    /// Whether line \a i holds an "=".
    bool hasName(qsizetype i) const noexcept;
    /// nameAt and valueAt at once, in one pass over the line; false and both
    /// empty for a line without "=".
    bool split(qsizetype i, QByteArrayView &name, QByteArrayView &value) const noexcept;

    /// Asks the processor to fetch where line \a i lies, ahead of line(i):
    /// for lookups that wait on memory a block at a time.
    void prefetchSpan(qsizetype i) const noexcept;
    /// Asks the processor to fetch the bytes of line \a i, without reading
    /// them to find where the line ends.
    void prefetchLine(qsizetype i) const noexcept;

    /// Where line \a i starts in the bytes that fileBytes() and
    /// changedBytes() hold, addressed as one range: below the file's size in
    /// the file, the rest in the changed lines.
    std::uint32_t startOf(qsizetype i) const noexcept { return spans_[std::size_t(i)]; }
    /// The loaded file's bytes and the changed lines' bytes, each line whole
    /// in one of them. Shared, not copied: the list never changes a byte that
    /// a line uses, so a holder of these keeps its lines as they were.
    const QByteArray &fileBytes() const noexcept { return file_; }
    const QByteArray &changedBytes() const noexcept { return extra_; }

    /// The encoding of the lines' bytes, told from the file's bytes when
    /// they were loaded (or set); Windows-1251 for an empty list.
    TextEncoding encoding() const noexcept { return encoding_; }
    /// Whether the file began with a UTF-8 byte-order mark: it is no part of
    /// the first line, and a save writes it again.
    bool hasByteOrderMark() const noexcept { return byteOrderMark_; }

  protected:
    LineText() = default;

    // A line is where it starts: in file_, or in extra_ past file_.size(). It
    // ends at the first CR or LF from there, or at the end of file_ for a
    // last line without terminator; every changed line in extra_ is followed
    // by an LF. Split into a plain array of starts, then packed.
    using Span = std::uint32_t;

    const char *data(Span s) const noexcept
    {
        const auto base = std::uint32_t(file_.size());
        return s < base ? file_.constData() + s : extra_.constData() + (s - base);
    }
    // Where the bytes holding line \a s end: no line reaches past this.
    const char *limitOf(Span s) const noexcept
    {
        return s < std::uint32_t(file_.size()) ? file_.constData() + file_.size()
                                               : extra_.constData() + extra_.size();
    }
    std::uint32_t lengthOf(Span s) const noexcept
    {
        const char *p = data(s);
        return std::uint32_t(linesplit::lineEnd(p, limitOf(s)) - p);
    }
    // Where line \a i, starting at \a s, ends, when that is known without
    // reading it; else null.
    const char *knownEnd(qsizetype i, Span s) const noexcept;

    QByteArray file_;
    QByteArray extra_;
    // Shared with copies of this list (a snapshot for the search or the
    // check) until either changes.
    SharedArray<LineStarts> spans_;

    // Whether every line of the loaded file ends in CR LF, the last one too:
    // then lines that still follow each other as loaded are written back
    // in one piece straight from file_, and no line is measured but the
    // last of each piece.
    bool crlfOnly_ = true;
    // Where the loaded file's lines that were taken out or replaced since
    // the load started (unsorted). No change ever moves a line of the file:
    // the lines still in it stand in file order, and two of them follow
    // each other in the file unless a gap lies between them.
    std::vector<Span> gaps_;

    TextEncoding encoding_ = TextEncoding::Windows1251;
    bool byteOrderMark_ = false;

    // Writes the lines out as they are held, runs of the file in one piece.
    friend class LineWriter;
};
