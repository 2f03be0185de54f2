#pragma once

// LineStarts: where each line of a LineList starts, about two bytes a line.
//
// Lines go in blocks of 64. In most blocks every line starts less than
// 64 KiB after the block's first line: such a block keeps that first start
// in four bytes and each line's distance from it in two. A block that holds a
// long line, or lines changed since the load (their bytes lie past the
// file's), keeps four bytes a line in a side array instead. A million-word
// dictionary has three million lines, so this saves six megabytes of the
// dozen that four bytes a line took, at the moment its memory peaks.
//
// Reading a start costs a branch and a second load; putting a line in or
// taking one out moves the lines after it, as in a plain array.

#include "Cpu.h"
#include "UninitVector.h"

#include <cstddef>
#include <cstdint>

class LineStarts
{
  public:
    using value_type = std::uint32_t;

    LineStarts() = default;
    /// Packs \a starts, which may then be dropped.
    explicit LineStarts(const UninitVector<std::uint32_t> &starts);

    std::size_t size() const noexcept { return size_; }

    std::uint32_t operator[](std::size_t i) const noexcept
    {
        const std::size_t block = i >> kShift;
        const std::uint32_t base = base_[block];
        if (isWide(block)) [[unlikely]]
            return wide_[std::size_t(base) * kBlock + (i & kMask)];
        return base + near_[i];
    }

    /// Asks the processor to fetch what operator[] reads for line \a i.
    void prefetch(std::size_t i) const noexcept
    {
        cpu::prefetch(&base_[i >> kShift]);
        cpu::prefetch(&near_[i]);
    }

    void set(std::size_t i, std::uint32_t start);
    void push_back(std::uint32_t start);
    void insert(std::size_t i, std::uint32_t start);
    void erase(std::size_t i);

  private:
    static constexpr unsigned kShift = 6;
    static constexpr std::size_t kBlock = std::size_t(1) << kShift;
    static constexpr std::size_t kMask = kBlock - 1;

    bool isWide(std::size_t block) const noexcept
    {
        return (wideBlocks_[block >> 6] >> (block & 63)) & 1;
    }
    // Packs \a count lines' \a starts into an empty array.
    void pack(const std::uint32_t *starts, std::size_t count);
    // Makes block \a block wide, keeping its starts.
    void widen(std::size_t block);
    // Adds an empty block at the end.
    void addBlock();
    // Moves \a count lines of block \a block from place \a from to \a to,
    // within the block.
    void move(std::size_t block, std::size_t from, std::size_t to, std::size_t count);

    std::size_t size_ = 0;
    // Per block: its first line's start, or for a wide block where its
    // starts begin in wide_, in blocks.
    UninitVector<std::uint32_t> base_;
    // Per line of a narrow block: its start less the block's base.
    UninitVector<std::uint16_t> near_;
    // A bit per block: set for a wide one.
    UninitVector<std::uint64_t> wideBlocks_;
    // The starts of the wide blocks, a whole block each.
    UninitVector<std::uint32_t> wide_;
};
