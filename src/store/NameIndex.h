#pragma once

// NameIndex: from a name, compared without regard to case, to the first line
// of a list of lines (LineText) that bears it, its "first namesake".
//
// The calling sequence:
//
//   build()       hashes the names of a block of lines, on two threads for a
//                 big list (parallel::worthAThread), then fills the table with
//                 them, block after block. On the way it can
//                 pick out the lines whose first namesake's value passes a
//                 test, and the lines whose own name passes another: the
//                 dictionary finds its words and its expressions so, without
//                 a second pass.
//   find()        answers a lookup.
//   add()         takes in a line just appended to the list.
//   remove()      keeps it right as a line is taken out, insert() as one
//                 is put in anywhere.
//   invalidate()  after any other change to the lines; find() is then
//                 not allowed until the next build().
//
// Names compare as the lines' encoding folds them (see Codec.h).
//
// The index holds no bytes of the lines: each call is given the LineText it
// was built over, and reads the names there.
//
// The table is an open-addressing array of line numbers. Hashing the names
// reads every line and takes two threads for a big list; filling the table
// stays on one, in line order, so that the first line of a name is the one
// kept: two threads filling two halves of the table measured slower, as the
// fill waits on memory rather than on the processor.

#include <QByteArrayView>

#include "SharedArray.h"
#include "UninitVector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class LineText;

class NameIndex
{
  public:
    /// Tells by its value whether a line, as the first of its name, picks
    /// every line of that name; or, for a pick by name, by its name whether
    /// the line is picked. Called on two threads at once for a big list.
    using Pick = bool (*)(QByteArrayView text);

    /// Line numbers, in a vector that a NameList can take over.
    using Lines = UninitVector<std::uint32_t>;
    struct Picked {
        Lines named;   // lines whose first namesake was picked
        Lines unnamed; // lines without "="
        Lines byName;  // lines whose own name was picked
    };

    /// Indexes every line of \a lines that has a name (text before a "=").
    /// Returns in line order the lines that \a pick picks and the lines
    /// without a name (both empty when \a pick is null), and the lines whose
    /// name \a pickByName picks (empty when it is null).
    Picked build(const LineText &lines, Pick pick = nullptr, Pick pickByName = nullptr);

    bool isBuilt() const noexcept { return built_; }

    /// The first line whose name equals \a name without regard to case, or -1.
    /// Only on a built index.
    qsizetype find(const LineText &lines, QByteArrayView name) const;

    /// find() for each of \a count names, the answers in \a out: the same
    /// answers, with the memory reads of a block of names overlapped, as
    /// each lookup waits on the table and on the line it meets there. A
    /// batch large beside the table is looked up in the table's order
    /// instead (see isSweptBatch), so that its slots are read in one pass.
    void findMany(const LineText &lines, const QByteArrayView *names, std::size_t count,
                  qsizetype *out) const;
    /// Whether findMany looks \a count names up in the table's order: when
    /// they are many beside the table's cache lines.
    bool isSweptBatch(std::size_t count) const noexcept;

    /// Sets bit i % 64 of \a bits[i / 64] for every line i that is the first
    /// of its name, from the table alone: no name is hashed or read. \a bits
    /// holds \a words words, a bit for every line, and starts clear. Only on
    /// a built index.
    void markFirstLines(std::uint64_t *bits, std::size_t words) const;

    /// Takes in line \a line, which has just been appended to \a lines. When
    /// the table would grow too full the index is invalidated instead, and the
    /// next build makes a bigger one.
    void add(const LineText &lines, qsizetype line);

    /// Keeps the index right as line \a line is taken out of \a lines: call
    /// it just before, while the line still stands there. Returns the first
    /// line of its name once it is out (numbered as then), -1 for none.
    /// Every later line's number in the table moves up by one, a pass over
    /// the table; only a name that another line shares is looked for in the
    /// lines below. Only on a built index.
    qsizetype remove(const LineText &lines, qsizetype line);

    /// Takes in line \a line, which has just been put in at that place in
    /// \a lines, the lines from there on moving down by one. When the table
    /// would grow too full the index is invalidated instead, as by add().
    void insert(const LineText &lines, qsizetype line);

    /// Forgets the index and frees its table.
    void invalidate() noexcept;

  private:
    struct Probe {
        std::size_t start; // first slot to probe
        std::uint32_t tag; // hash bits kept above the line number
    };
    static Probe probeFor(std::uint64_t hash, std::size_t slotCount,
                          std::uint32_t lineMask) noexcept;
    Probe probeFor(std::uint64_t hash) const noexcept
    {
        return probeFor(hash, slots_.size(), lineMask_);
    }
    void allocate(std::size_t lines);
    // The work of build, find and findMany, as the lines' encoding folds
    // names (see Codec.h): chosen once per call.
    template <class Codec> Picked buildWith(const LineText &lines, Pick pick, Pick pickByName);
    template <class Codec> qsizetype findWith(const LineText &lines, QByteArrayView name) const;
    template <class Codec>
    void findManyWith(const LineText &lines, const QByteArrayView *names, std::size_t count,
                      qsizetype *out) const;
    template <class Codec>
    void findManySweptWith(const LineText &lines, const QByteArrayView *names, std::size_t count,
                           qsizetype *out) const;
    // The line of \a name, met at slot \a metAt as \a line (whose bytes
    // start at \a p, null when unread), or -1: the compare both batched
    // lookups end in.
    template <class Codec>
    qsizetype lineOfMet(const LineText &lines, QByteArrayView name, const char *p,
                        std::uint32_t line, std::size_t metAt, std::uint32_t tag) const;
    // The first line of the name of \a line: \a line itself when it is new.
    template <class Codec>
    std::uint32_t insertOrFind(const LineText &lines, std::uint32_t *table, std::uint32_t line,
                               const Probe &probe);
    template <class Codec> qsizetype removeWith(const LineText &lines, std::uint32_t line);
    template <class Codec> void insertWith(const LineText &lines, std::uint32_t line);
    // Empties slot \a k, moving up the slots after it whose probe would
    // otherwise no longer reach them.
    template <class Codec>
    void emptySlot(const LineText &lines, std::uint32_t *table, std::size_t k);
    // Adds \a delta to every line number from \a from on, in the table and
    // in namesakes_.
    void moveLines(std::uint32_t from, int delta);
    // Notes that the first line \a first of a name has namesakes below it.
    void noteNamesakes(std::uint32_t first);

    // Each slot holds a line number in its low bits (lineMask_) and, above
    // them, bits of the name's hash: most probes that meet another name are
    // told apart there, without reading that line. The table is never more
    // than five sixths full, so every probe meets an empty slot.
    // Shared with copies of the index (a snapshot's) until either changes.
    SharedArray<UninitVector<std::uint32_t>> slots_;
    std::uint32_t lineMask_ = 0;
    bool built_ = false;
    // The first lines of the names that more than one line bears, sorted:
    // few in a dictionary. Taking out one of these is the only removal that
    // must look in the lines for the next line of its name; any other first
    // line leaves its name to no line.
    std::vector<std::uint32_t> namesakes_;
};
