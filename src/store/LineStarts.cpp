#include "LineStarts.h"

#include <algorithm>

LineStarts::LineStarts(const UninitVector<std::uint32_t> &starts)
{
    packFrom(0, starts.data(), starts.size());
}

void LineStarts::addBlock()
{
    const std::size_t block = base_.size();
    base_.push_back(0);
    near_.resize(near_.size() + kBlock);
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
    for (std::size_t i = first; i < end; ++i)
        wide_[at + (i - first)] = (*this)[i];
    base_[block] = std::uint32_t(at / kBlock);
    wideBlocks_[block >> 6] |= std::uint64_t(1) << (block & 63);
}

void LineStarts::packFrom(std::size_t block, const std::uint32_t *starts, std::size_t count)
{
    // The wide blocks kept move to the front of a fresh side array, so that
    // blocks dropped here, and widened by earlier changes, leave nothing
    // behind.
    UninitVector<std::uint32_t> wide;
    for (std::size_t b = 0; b < block; ++b) {
        if (!isWide(b))
            continue;
        const std::size_t from = std::size_t(base_[b]) * kBlock;
        base_[b] = std::uint32_t(wide.size() / kBlock);
        wide.insert(wide.end(), wide_.begin() + std::ptrdiff_t(from),
                    wide_.begin() + std::ptrdiff_t(from + kBlock));
    }
    wide_.swap(wide);
    base_.resize(block);
    near_.resize(block * kBlock);
    size_ = block * kBlock;

    for (std::size_t done = 0; done < count;) {
        const std::size_t n = std::min(kBlock, count - done);
        const std::uint32_t *chunk = starts + done;
        const std::size_t b = base_.size();
        addBlock();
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
        widen(block);
    }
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

void LineStarts::insert(std::size_t i, std::uint32_t start)
{
    const std::size_t block = i >> kShift;
    UninitVector<std::uint32_t> rest(size_ - block * kBlock + 1);
    std::size_t k = 0;
    for (std::size_t j = block * kBlock; j < size_; ++j) {
        if (j == i)
            rest[k++] = start;
        rest[k++] = (*this)[j];
    }
    if (i == size_)
        rest[k++] = start;
    packFrom(block, rest.data(), k);
}

void LineStarts::erase(std::size_t i)
{
    const std::size_t block = i >> kShift;
    UninitVector<std::uint32_t> rest(size_ - block * kBlock - 1);
    std::size_t k = 0;
    for (std::size_t j = block * kBlock; j < size_; ++j) {
        if (j != i)
            rest[k++] = (*this)[j];
    }
    packFrom(block, rest.data(), k);
}
