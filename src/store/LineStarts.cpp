/*
 * Keeps line starts in blocks of 64: two-byte distances from a base where a block's starts span at
 * most 0xFFFF, four-byte values in wide_ otherwise. pack() fills the array in bulk; later starts
 * are stored through set(), which rebases or widens a block they don't fit. insert() and erase()
 * shift lines inside a block with move() and pass one line across each block border with set(), as
 * neighbours may differ in base and form.
 */
#include "LineStarts.h"

#include <algorithm>
#include <cstring>

LineStarts::LineStarts(const UninitVector<std::uint32_t> &starts)
{
    pack(starts.data(), starts.size());
}

void LineStarts::addBlock()
{
    const std::size_t block = base_.size();
    base_.push_back(0);
    near_.resize(near_.size() + kBlock);
    // erase() doesn't shrink wideBlocks_, so the word may still hold the bit of a dropped wide
    // block; left set, it would send reads of the new block to wide_.
    if (wideBlocks_.size() * 64 <= block)
        wideBlocks_.push_back(0);
    else
        wideBlocks_[block >> 6] &= ~(std::uint64_t(1) << (block & 63));
}

void LineStarts::widen(std::size_t block)
{
    const std::size_t at = wide_.size();
    wide_.resize(at + kBlock);
    const std::size_t first = block * kBlock;
    const std::size_t end = std::min(size_, first + kBlock);
    // operator[] must still see a narrow block here, so the base and the bit change only after the
    // loop.
    for (std::size_t i = first; i < end; ++i)
        wide_[at + (i - first)] = (*this)[i];
    base_[block] = std::uint32_t(at / kBlock);
    wideBlocks_[block >> 6] |= std::uint64_t(1) << (block & 63);
}

void LineStarts::pack(const std::uint32_t *starts, std::size_t count)
{
    const std::size_t blocks = (count + kBlock - 1) / kBlock;
    base_.reserve(blocks);
    near_.reserve(blocks * kBlock);
    wideBlocks_.reserve((blocks + 63) / 64);
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = std::min(kBlock, count - done);
        const std::uint32_t *chunk = starts + done;
        const std::size_t b = base_.size();
        addBlock();
        // The smallest start, not the first, or the unsigned subtraction below could wrap. With
        // base 100, a start of 65635 still fits and 65636 makes the block wide.
        const std::uint32_t base = *std::min_element(chunk, chunk + n);
        const bool narrow =
            std::all_of(chunk, chunk + n, [base](std::uint32_t s) { return s - base <= 0xFFFF; });
        size_ += n;
        if (narrow) {
            base_[b] = base;
            std::uint16_t *near = near_.data() + b * kBlock;
            for (std::size_t k = 0; k < n; ++k)
                near[k] = std::uint16_t(chunk[k] - base);
        } else {
            base_[b] = std::uint32_t(wide_.size() / kBlock);
            wide_.insert(wide_.end(), chunk, chunk + n);
            // Pads a short block to 64 places, so that wide_ stays divisible into whole blocks.
            wide_.resize(wide_.size() + (kBlock - n));
            wideBlocks_[b >> 6] |= std::uint64_t(1) << (b & 63);
        }
        done += n;
    }
}

void LineStarts::set(std::size_t i, std::uint32_t start)
{
    const std::size_t block = i >> kShift;
    if (!isWide(block)) {
        const std::uint32_t base = base_[block];
        if (start >= base && start - base <= 0xFFFF) {
            near_[i] = std::uint16_t(start - base);
            return;
        }
        // Another base may still hold the block: a line put in at its top
        // starts below the old one.
        const std::size_t first = block * kBlock;
        const std::size_t end = std::min(size_, first + kBlock);
        std::uint32_t low = start;
        std::uint32_t high = start;
        // Place i is skipped, as its old value is about to be replaced. With base 1000, other
        // distances 0 and 200 and a start of 900, low is 900 and high 1200: the distances become
        // 100 and 300, and the new one 0.
        for (std::size_t j = first; j < end; ++j) {
            if (j != i) {
                low = std::min(low, base + near_[j]);
                high = std::max(high, base + near_[j]);
            }
        }
        if (high - low <= 0xFFFF) {
            for (std::size_t j = first; j < end; ++j) {
                if (j != i)
                    near_[j] = std::uint16_t(base + near_[j] - low);
            }
            base_[block] = low;
            near_[i] = std::uint16_t(start - low);
            return;
        }
        widen(block);
    }
    // base_ is read afresh, since widen() replaces the start in it with a block number in wide_.
    wide_[std::size_t(base_[block]) * kBlock + (i & kMask)] = start;
}

void LineStarts::push_back(std::uint32_t start)
{
    if (size_ == base_.size() * kBlock) {
        addBlock();
        base_.back() = start;
    }
    ++size_;
    set(size_ - 1, start);
}

void LineStarts::move(std::size_t block, std::size_t from, std::size_t to, std::size_t count)
{
    if (count == 0)
        return;
    if (isWide(block)) {
        std::uint32_t *p = wide_.data() + std::size_t(base_[block]) * kBlock;
        std::memmove(p + to, p + from, count * sizeof *p);
    } else {
        std::uint16_t *p = near_.data() + block * kBlock;
        std::memmove(p + to, p + from, count * sizeof *p);
    }
}

// Each block after the change passes one line on to its neighbour: a block
// at a time, rather than all the lines unpacked and packed again.
void LineStarts::insert(std::size_t i, std::uint32_t start)
{
    if (i >= size_) {
        push_back(start);
        return;
    }
    const std::size_t oldSize = size_;
    const std::size_t lastBlock = (oldSize - 1) >> kShift;
    const bool lastFull = oldSize == (lastBlock + 1) * kBlock;
    // Grows before the loop, so that set() counts the last line at its new place when it rebases
    // or widens the block.
    if (!lastFull)
        ++size_;
    std::uint32_t carry = start;
    for (std::size_t block = i >> kShift; block <= lastBlock; ++block) {
        const std::size_t first = block * kBlock;
        const std::size_t at = std::max(first, i) - first;
        const std::size_t held = std::min(oldSize, first + kBlock) - first;
        std::size_t moved = held - at;
        std::uint32_t out = 0;
        if (held == kBlock) {
            out = (*this)[first + kBlock - 1];
            --moved;
        }
        move(block, at, at + 1, moved);
        set(first + at, carry);
        carry = out;
    }
    if (lastFull)
        push_back(carry);
}

void LineStarts::erase(std::size_t i)
{
    // Needs i < size_: on an empty array the subtraction would wrap.
    const std::size_t lastBlock = (size_ - 1) >> kShift;
    for (std::size_t block = i >> kShift; block <= lastBlock; ++block) {
        const std::size_t first = block * kBlock;
        const std::size_t at = std::max(first, i) - first;
        const std::size_t end = std::min(size_, first + kBlock) - first;
        // Blocks go in ascending order, so each block's first line is read by the one before it
        // ahead of being shifted out.
        move(block, at + 1, at, end - at - 1);
        // The next block's first line comes in last.
        if (first + end < size_)
            set(first + end - 1, (*this)[first + end]);
    }
    --size_;
    if (size_ == (base_.size() - 1) * kBlock) {
        const std::size_t block = base_.size() - 1;
        // Only the tail of wide_ can be cut: removing a block from the middle would shift those
        // that other bases point to.
        if (isWide(block) && (std::size_t(base_[block]) + 1) * kBlock == wide_.size())
            wide_.resize(wide_.size() - kBlock);
        base_.pop_back();
        near_.resize(near_.size() - kBlock);
    }
}
