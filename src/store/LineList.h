#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "UninitVector.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

/// An ordered list of text lines, read as pairs of a name and a value split at
/// the first "=". Lines are held as Windows-1251 bytes: one buffer for the
/// loaded file plus one for lines changed since, and a compact span per line.
///
/// Names compare without regard to case (see cp1251::fold). A hash index from
/// folded name to first line is built only when lookups pay for it: a list
/// that looks up a handful of names scans instead.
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

    /// Index of the first line whose name equals \a name without regard to
    /// case; -1 when there is none. Lines without "=" never match.
    qsizetype indexOfName(QByteArrayView name) const;
    /// The value of the line that indexOfName finds; empty when none.
    QByteArrayView valueOf(QByteArrayView name) const;
    /// indexOfName for each of \a names. A list without a name index finds
    /// them all in one pass instead of one pass each.
    std::vector<qsizetype> indexesOfNames(const std::vector<QByteArray> &names) const;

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

    /// Builds the name index now, calling \a visit (when given) with every
    /// line and the first line that bears its name (-1 for a line without
    /// "="), in line order.
    void buildIndex(const std::function<void(qsizetype line, qsizetype first)> &visit = {}) const;

    /// Builds the name index, on two threads for a large list, and returns in
    /// line order the lines whose first namesake (the first line bearing the
    /// same name in any case) has the value \a value. Lines without "=" go
    /// to \a unnamed.
    /// When \a suffix is given, a large list gathers the lines whose name ends
    /// with it on the way, for linesWithNameSuffix().
    std::vector<std::uint32_t> buildIndexSelecting(QByteArrayView value,
                                                   std::vector<std::uint32_t> *unnamed,
                                                   QByteArrayView suffix = {}) const;

    /// The lines whose name (text before the first "=") ends with \a suffix,
    /// letter for letter, in order.
    std::vector<std::uint32_t> linesWithNameSuffix(QByteArrayView suffix) const;

  private:
    struct Span {
        std::uint32_t offset; // into file_, or into extra_ past file_.size()
        std::uint32_t length;
    };

    const char *data(const Span &s) const noexcept
    {
        const auto base = std::uint32_t(file_.size());
        return s.offset < base ? file_.constData() + s.offset
                               : extra_.constData() + (s.offset - base);
    }
    // Position of the first "=" in line \a s, or its length when there is none.
    std::uint32_t nameLength(const Span &s) const noexcept
    {
        const char *p = data(s);
        std::uint32_t k = 0;
        while (k < s.length && p[k] != '=')
            ++k;
        return k;
    }
    // Copies \a line behind the changed lines and returns its span.
    Span spanOfCopy(QByteArrayView line);
    using Spans = UninitVector<Span>;
    static void splitInto(const QByteArray &bytes, Spans &spans);
    // Splits bytes [from, to) of p, which must start a line, onto spans.
    static void splitRange(const char *p, qsizetype from, qsizetype to, Spans &spans);
    qsizetype scanForName(QByteArrayView name, qsizetype from) const;
    bool lineHasName(const Span &s, QByteArrayView name) const noexcept;
    void invalidateIndex() const noexcept;
    struct Probe {
        std::size_t base;  // the half of the table the name hashes to
        std::size_t mask;  // slots in a half, less one
        std::size_t start; // first slot to probe within the half
        std::uint32_t tag; // hash bits kept above the line index
        std::uint32_t lineMask;
    };
    // The table is split in two halves by the hash's top bit, each probed
    // linearly within itself, so that two threads can fill it at once.
    Probe probeFor(std::uint64_t h) const noexcept
    {
        const std::size_t half = slots_.size() / 2;
        const std::uint32_t lineMask =
            lineBits_ >= 32 ? ~std::uint32_t(0) : ((1u << lineBits_) - 1);
        return Probe{(h >> 63) ? half : 0, half - 1, std::size_t(h >> 16) & (half - 1),
                     std::uint32_t(h >> 32) & ~lineMask, lineMask};
    }
    std::uint32_t insertOrFind(std::uint32_t line, const Probe &probe) const;
    void allocateIndex(bool roomForAll) const;
    // False when a half of the table ran out of room.
    template <class OnLine> bool fillIndex(int part, int parts, OnLine &&onLine) const;
    bool fillIndexInParallel(QByteArrayView value, std::vector<std::uint32_t> &selected,
                             std::vector<std::uint32_t> *unnamed, QByteArrayView suffix) const;
    bool nameEndsWith(const Span &s, std::uint32_t nameLen, QByteArrayView suffix) const noexcept
    {
        return nameLen >= suffix.size() &&
               QByteArrayView(data(s) + nameLen - suffix.size(), suffix.size()) == suffix;
    }
    void indexInsert(qsizetype line) const;

    QByteArray file_;
    QByteArray extra_;
    UninitVector<Span> spans_;

    // Open-addressing table of line indexes keyed by folded name; empty when
    // not built. Lookups since the last change count towards building it.
    mutable UninitVector<std::uint32_t> slots_;
    // Each slot holds a line index in its low lineBits_ bits and, above them,
    // bits of the name's hash: most probes that meet another name are told
    // apart there, without touching that line.
    mutable int lineBits_ = 32;
    // Slots taken in each half; each on its own cache line, as the two
    // threads that fill the halves count at the same time.
    struct alignas(64) Used {
        std::size_t count = 0;
    };
    mutable Used halfUsed_[2];

    // Lines whose name ends with suffixOf_, gathered by the last parallel
    // index build; any change to the list drops them.
    mutable QByteArray suffixOf_;
    mutable std::vector<std::uint32_t> suffixLines_;
    mutable bool suffixValid_ = false;
    mutable bool indexValid_ = false;
    mutable int lookupsWithoutIndex_ = 0;
};
