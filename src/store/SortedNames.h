#pragma once

#include "LineList.h"
#include "Platform.h"

#include <QByteArrayView>

#include <cstdint>
#include <vector>

/// The names of a set of lines, copied out of a LineList and sorted without
/// regard to case, with the prefix search of the word field. It owns its bytes,
/// so it stays valid when the list it came from is reloaded.
class SortedNames
{
  public:
    SortedNames() = default;

    /// Copies the names of \a which from \a lines and sorts them: by collation
    /// weight (case folded, «ё» after «е»), then by bytes (capitals first),
    /// then by line order.
    static SortedNames build(const LineList &lines, const std::vector<std::uint32_t> &which);
    /// Copies the names of \a which from \a lines in the given order, unsorted.
    static SortedNames inOrder(const LineList &lines, const std::vector<std::uint32_t> &which,
                               bool dropVirSuffix);

    /// The words of \a lines (see dict::isWord), sorted as build() sorts.
    /// Copies each name while the index is built, so the file is read once.
    static SortedNames words(const LineList &lines);
    /// The expressions of \a lines (see dict::expressionOf), in file order.
    static SortedNames expressions(const LineList &lines);

    qsizetype count() const noexcept
    {
        return qsizetype(offsets_.size()) - (offsets_.empty() ? 0 : 1);
    }
    QByteArrayView at(qsizetype i) const noexcept
    {
        const std::size_t k = order_.empty() ? std::size_t(i) : order_[std::size_t(i)];
        return QByteArrayView(bytes_.data() + offsets_[k], offsets_[k + 1] - offsets_[k]);
    }

    /// The entry the word field selects for \a prefix: the first entry that
    /// begins with it letter for letter; failing that, the first that begins
    /// with it without regard to case; -1 when none does or \a prefix is empty.
    /// Only valid on a sorted list.
    qsizetype findPrefix(QByteArrayView prefix) const;

    /// Sorts a list made by inOrder() as build() sorts.
    void sortInPlace();

  private:
    void append(QByteArrayView name);

    std::vector<char, BigAllocator<char>> bytes_;
    std::vector<std::uint32_t, BigAllocator<std::uint32_t>> offsets_; // count()+1, as added
    std::vector<std::uint32_t, BigAllocator<std::uint32_t>> order_;   // display order, or empty
};
