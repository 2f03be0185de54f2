#pragma once

// NameIndex: from a name, compared without regard to case, to the first line
// of a LineList that bears it, its "first namesake".
//
// The calling sequence:
//
//   build()       fills the index in one pass over the lines, on two threads
//                 for a big list (parallel::worthAThread). On the way it can
//                 pick out the lines whose first namesake's value passes a
//                 test: the dictionary finds its word lines so, without a
//                 second pass.
//   find()        answers a lookup.
//   add()         takes in a line just appended to the list.
//   invalidate()  after any other change to the lines; find() is then
//                 not allowed until the next build().
//
// The index holds no bytes of the lines: each call is given the LineList it
// was built over, and reads the names there.
//
// The table is an open-addressing array of line numbers in two halves, chosen
// by the hash's top bit and each probed only within itself, so that two
// threads can fill the two halves at once, each taking its lines in order (so
// that the first line of a name stays first). A half that runs out of room
// (it takes names crafted to crowd it; ScopedCrowding does it for a test)
// makes the build start again with halves that could each hold every name.

#include <QByteArrayView>

#include "UninitVector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class LineList;

class NameIndex
{
  public:
    /// Tells by its value whether a line, as the first of its name, picks
    /// every line of that name. Called on two threads at once for a big list.
    using Pick = bool (*)(QByteArrayView value);

    struct Picked {
        std::vector<std::uint32_t> named;   // lines whose first namesake was picked
        std::vector<std::uint32_t> unnamed; // lines without "="
    };

    /// Indexes every line of \a lines that has a name (text before a "=").
    /// Returns in line order the lines that \a pick picks and the lines
    /// without a name; both empty when \a pick is null.
    Picked build(const LineList &lines, Pick pick = nullptr);

    bool isBuilt() const noexcept { return built_; }

    /// The first line whose name equals \a name without regard to case, or -1.
    /// Only on a built index.
    qsizetype find(const LineList &lines, QByteArrayView name) const;

    /// Takes in line \a line, which has just been appended to \a lines. When
    /// the table has no room for it the index is invalidated instead.
    void add(const LineList &lines, qsizetype line);

    /// Forgets the index and frees its table.
    void invalidate() noexcept;

    /// For tests: while it lives, indexes built send every name to the second
    /// half of the table, so that it runs out of room and the build takes its
    /// fallback. An index keeps the rule it was built with.
    class ScopedCrowding
    {
      public:
        ScopedCrowding() noexcept;
        ~ScopedCrowding();
        ScopedCrowding(const ScopedCrowding &) = delete;
        ScopedCrowding &operator=(const ScopedCrowding &) = delete;

      private:
        bool saved_;
    };

  private:
    struct Probe {
        std::size_t base;  // the half of the table the name hashes to
        std::size_t mask;  // slots in a half, less one
        std::size_t start; // first slot to probe within the half
        std::uint32_t tag; // hash bits kept above the line number
    };
    std::uint64_t hashOf(QByteArrayView name) const noexcept;
    Probe probeFor(std::uint64_t hash) const noexcept;
    void allocate(std::size_t lines, bool roomForAll);
    // The first line of the name of \a line: \a line itself when it is new,
    // or kTableFull when its half has no room left.
    std::uint32_t insertOrFind(const LineList &lines, std::uint32_t line, const Probe &probe);

    // Each slot holds a line number in its low lineBits_ bits and, above them,
    // bits of the name's hash: most probes that meet another name are told
    // apart there, without reading that line.
    UninitVector<std::uint32_t> slots_;
    std::uint32_t lineMask_ = 0;
    // Slots taken in each half; each on its own cache line, as the two
    // threads that fill the halves count at the same time.
    struct alignas(64) Used {
        std::size_t count = 0;
    };
    Used halfUsed_[2];
    bool crowded_ = false;
    bool built_ = false;
};
