#pragma once

// LineList: the lines of a dictionary file, read as pairs of a name and a
// value split at the first "=", with load and save, lookups of a name
// without regard to case, and changes that can be recorded as edits.
//
// The lines are held as LineText holds them; LineSplitter finds where they
// start and LineWriter writes them out. Lookups go to a NameIndex once they
// are frequent enough to pay for building it; what the names and values
// mean is Dictionary's business, not this list's.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "LineText.h"
#include "NameIndex.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

/// An ordered list of text lines, read as pairs of a name and a value split at
/// the first "=" (the reading is LineText's). Names compare without regard to
/// case, as the lines' encoding folds them (see Codec.h). The name index is built only when lookups
/// pay for it: a list that looks up a handful of names scans instead.
class LineList : public LineText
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
    /// The encoding is told from the bytes on both (see codec::detect); a
    /// UTF-8 byte-order mark is taken off the first line and kept for the
    /// save.
    void setText(const QByteArray &bytes);
    /// Takes the lines' bytes as being in \a encoding from now on, with or
    /// without a byte-order mark on save (only ever for UTF-8): for a
    /// conversion that has rewritten every line, or a new dictionary.
    void setEncoding(TextEncoding encoding, bool byteOrderMark = false);
    /// Every line followed by CR LF: the bytes that a save writes.
    QByteArray text() const;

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
    /// Appends \a lines (none holding CR or LF) in order, as append does,
    /// when the caller has made sure that no line of the list, and no other
    /// of \a lines, has the name of one (or any line without "="): then
    /// nothing needs looking up, which a million appends would pay for.
    void appendUnnamed(const std::vector<QByteArray> &lines);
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
    /// Where changes are being noted; null when they are not.
    std::vector<Edit> *recording() const noexcept { return recording_; }
    /// Takes back \a edits, noted on this list (recordInto) since it held
    /// the lines wanted back, newest first, without noting anything: the
    /// lines are then those, byte for byte. Only for edits of single lines
    /// (none at -1).
    void revert(const std::vector<Edit> &edits);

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
    // Copies \a line behind the changed lines and returns its span.
    Span spanOfCopy(QByteArrayView line);
    // Takes \a bytes as the whole list, split into lines (load and setText).
    void adopt(QByteArray bytes);
    qsizetype scanForName(QByteArrayView name, qsizetype from) const;
    bool lineHasName(Span s, QByteArrayView name) const noexcept;
    bool lineHasNameUtf8(Span s, QByteArrayView name) const noexcept;
    // The bytes the lines were loaded from, byte-order mark and all.
    QByteArray loadedBytes() const;
    void invalidateIndex() const noexcept;
    // Runs \a update on a built index after a line is put in or taken out,
    // or drops the index.
    template <class Update> void keepIndex(Update &&update) noexcept;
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

    // Lookups since the last change count towards building the index.
    mutable NameIndex index_;
    mutable int lookupsWithoutIndex_ = 0;

    std::vector<Edit> *recording_ = nullptr;
    // Whether a line changed since the last load, setText or clear.
    bool changed_ = false;
};
