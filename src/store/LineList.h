#pragma once

// LineList: the lines of a dictionary file, read as pairs of a name and a
// value split at the first "=", with load and save, and lookups of a name
// without regard to case.
//
// Lines are held as Windows-1251 bytes: the loaded file in one buffer, lines
// changed since in a second, and a compact span per line into either, so a
// million-word file costs little more than its bytes. Lookups go to a
// NameIndex once they are frequent enough to pay for building it; what the
// names and values mean is Dictionary's business, not this list's.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "NameIndex.h"
#include "UninitVector.h"

#include <cstdint>
#include <functional>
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

    /// Builds the name index now, on two threads for a big list, and returns
    /// what \a pick and \a pickByName pick on the way (see NameIndex::build).
    NameIndex::Picked indexNames(NameIndex::Pick pick, NameIndex::Pick pickByName = nullptr) const;
    /// Builds the name index unless it is built. Afterwards, and until the
    /// list changes, lookups only read: a list that no thread changes may
    /// then be looked up on several threads at once.
    void ensureIndexed() const;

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

    QByteArray file_;
    QByteArray extra_;
    UninitVector<Span> spans_;

    // Lookups since the last change count towards building the index.
    mutable NameIndex index_;
    mutable int lookupsWithoutIndex_ = 0;
};
