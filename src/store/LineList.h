#pragma once

// LineList: the lines of a dictionary file, read as pairs of a name and a
// value split at the first "=", with load and save, and lookups of a name
// without regard to case.
//
// Lines are held as Windows-1251 bytes: the loaded file in one buffer, lines
// changed since in a second, and where each line starts in either, about two
// bytes a line (LineStarts), so a million-word file costs little more than
// its bytes. Lookups go to a
// NameIndex once they are frequent enough to pay for building it; what the
// names and values mean is Dictionary's business, not this list's.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "LineStarts.h"
#include "NameIndex.h"
#include "SharedArray.h"
#include "UninitVector.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

/// An ordered list of text lines, read as pairs of a name and a value split at
/// the first "=". Names compare without regard to case (see cp1251::fold).
/// The name index is built only when lookups pay for it: a list that looks up
/// a handful of names scans instead.
class LineList
{
  public:
    LineList() = default;

    /// Replaces the contents with the lines of the file at \a path. Lines end
    /// at CR LF, lone CR or lone LF; a last line without terminator counts.
    /// Throws StoreError("Cannot open file <path>") when the file cannot be
    /// read or is no regular file, and a StoreError saying so when it is too
    /// large; the list stays as it was in every case.
    void loadFromFile(const QString &path);

    /// Replaces the file at \a path atomically with every line followed by
    /// CR LF (see FileReplace). Throws StoreError("Cannot create file <path>")
    /// when the file cannot be created and StoreError("Stream write error")
    /// when writing fails; the old file stays as it was in both cases.
    void saveToFile(const QString &path) const;

    /// Whether the file at \a path holds exactly the bytes that saveToFile
    /// would write, every line followed by CR LF: read in small pieces and
    /// compared as it comes, without splitting it into lines again. False
    /// when it differs or cannot be read.
    bool sameAsFile(const QString &path) const;

    /// Replaces the contents with the lines of \a bytes, split as on load.
    void setText(const QByteArray &bytes);
    /// Every line followed by CR LF: the bytes that a save writes.
    QByteArray text() const;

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

    /// Index of the first line whose name equals \a name without regard to
    /// case; -1 when there is none. Lines without "=" never match.
    qsizetype indexOfName(QByteArrayView name) const;
    /// The value of the line that indexOfName finds; empty when none.
    QByteArrayView valueOf(QByteArrayView name) const;
    /// indexOfName for each of \a names. A list without a name index finds
    /// them all in one pass instead of one pass each.
    std::vector<qsizetype> indexesOfNames(const std::vector<QByteArray> &names) const;
    /// indexOfName for each of \a count names into \a out, through the name
    /// index (built first unless it is), a block of lookups at a time.
    void indexesOfNames(const QByteArrayView *names, std::size_t count, qsizetype *out) const;
    /// Sets bit i % 64 of \a bits[i / 64] for every line i that indexOfName
    /// of its name finds, building the name index first unless it is built;
    /// \a bits holds count() bits, clear.
    void markFirstOfNames(std::uint64_t *bits) const;

    /// A non-empty \a value replaces the first line named \a name with
    /// name "=" value (the name as given here), or appends that line when
    /// there is none. An empty \a value deletes the first line named \a name.
    void setValue(QByteArrayView name, QByteArrayView value);

    /// setValue for each pair in turn. A list without a name index finds all
    /// the names in one pass instead of one pass each. \a check, when given,
    /// is called first for every pair with its index and the line that pair
    /// would change (-1 for none); it may throw, and the list stays as it was,
    /// or return false to leave that pair out.
    void setValues(const std::vector<std::pair<QByteArray, QByteArray>> &pairs,
                   const std::function<bool(std::size_t pair, qsizetype line)> &check = {});

    /// Appends \a line as it stands; it must hold no CR or LF.
    void append(QByteArrayView line);
    /// Removes line \a i; throws StoreError("List index out of bounds (<i>)").
    void remove(qsizetype i);
    /// Removes the lines at \a indexes (any order, no duplicates, all valid).
    void removeMany(std::vector<qsizetype> indexes);
    void clear();

    /// Puts \a line (no CR or LF) in at index \a i, 0 to count().
    void insert(qsizetype i, QByteArrayView line);
    /// Replaces line \a i, which must exist, with \a line (no CR or LF).
    void replace(qsizetype i, QByteArrayView line);

    /// One line replaced, put in or taken out by a change to the list.
    struct Edit {
        qsizetype at = 0;                 // the line's index; -1: the whole list was replaced
        std::optional<QByteArray> before; // the line there before; none for a line put in
        std::optional<QByteArray> after;  // the line there after; none for a line taken out
        // For a line put in or taken out: the first line of its name in the
        // list without it (-1 for none), so that putting it back can tell
        // whether it would hide another line of that name.
        qsizetype namesake = -1;
        // For a line put in or taken out: the lines just above and below it
        // (none at the top, or the bottom), so that it can be put back
        // between them after other lines moved.
        std::optional<QByteArray> above;
        std::optional<QByteArray> below;
    };
    /// While \a edits is set, every change to the lines is noted there, in
    /// order; null stops the noting. Loading, setText and clear note one edit
    /// at -1.
    void recordInto(std::vector<Edit> *edits) noexcept { recording_ = edits; }

    /// The bytes the lines were loaded (or set) from, when nothing changed
    /// since and a save would write other bytes (other line ends, no last
    /// terminator); empty otherwise.
    QByteArray loadedBytesUnlikeSave() const;
    /// Replaces the file at \a path, as saveToFile does, with the bytes the
    /// lines were loaded from, as they were. Only while nothing changed since.
    void saveLoadedBytes(const QString &path) const;
    /// Whether \a other holds the same lines, byte for byte.
    bool sameLines(const LineList &other) const;

    /// Builds the name index now, on two threads for a big list, and returns
    /// what \a pick and \a pickByName pick on the way (see NameIndex::build).
    NameIndex::Picked indexNames(NameIndex::Pick pick, NameIndex::Pick pickByName = nullptr) const;
    /// Builds the name index unless it is built. Afterwards, and until the
    /// list changes, lookups only read: a list that no thread changes may
    /// then be looked up on several threads at once.
    void ensureIndexed() const;

  private:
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
    std::uint32_t lengthOf(Span s) const noexcept;
    // Where line \a i, starting at \a s, ends, when that is known without
    // reading it; else null.
    const char *knownEnd(qsizetype i, Span s) const noexcept;
    // Position of the first "=" in line \a s, or its length when there is none.
    std::uint32_t nameLength(Span s) const noexcept;
    // Copies \a line behind the changed lines and returns its span.
    Span spanOfCopy(QByteArrayView line);
    using Spans = UninitVector<Span>;
    // Takes \a bytes as the whole list, split into lines (load and setText).
    void adopt(QByteArray bytes);
    // Splits \a bytes onto \a spans; returns whether every line ends in CR LF.
    static bool splitInto(const QByteArray &bytes, Spans &spans);
    // Splits bytes [from, to) of p, which must start a line, onto spans;
    // returns how many bytes ended lines (CR and LF).
    static qsizetype splitRange(const char *p, qsizetype from, qsizetype to, Spans &spans);
    // Hands the bytes a save writes to \a put(data, size) in order, in as
    // few pieces as it can; stops and returns false when \a put does.
    template <class Put> bool writeOut(Put &&put) const;
    qsizetype scanForName(QByteArrayView name, qsizetype from) const;
    bool lineHasName(Span s, QByteArrayView name) const noexcept;
    void invalidateIndex() const noexcept;
    // The only ways lines change one at a time, so that they can be noted.
    void replaceAt(qsizetype i, QByteArrayView line);
    void removeAt(qsizetype i);
    void appendNew(QByteArrayView line, qsizetype namesake);
    void noteWholeChange();
    // The first line named as \a line, without building an index.
    qsizetype namesakeOf(QByteArrayView line) const;
    // Line \a i - 1, or none for the top (what Edit::above notes); line
    // \a i, or none past the bottom.
    std::optional<QByteArray> lineAbove(qsizetype i) const;
    std::optional<QByteArray> lineAt(qsizetype i) const;

    QByteArray file_;
    QByteArray extra_;
    // Shared with copies of this list (a snapshot for the search or the
    // check) until either changes.
    SharedArray<LineStarts> spans_;

    // Lookups since the last change count towards building the index.
    mutable NameIndex index_;
    mutable int lookupsWithoutIndex_ = 0;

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

    std::vector<Edit> *recording_ = nullptr;
    // Whether a line changed since the last load, setText or clear.
    bool changed_ = false;
};
