#pragma once

#include "LineList.h"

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

    qsizetype count() const noexcept
    {
        return qsizetype(offsets_.size()) - (offsets_.empty() ? 0 : 1);
    }
    QByteArrayView at(qsizetype i) const noexcept
    {
        return QByteArrayView(bytes_.data() + offsets_[i], offsets_[i + 1] - offsets_[i]);
    }

    /// The entry the word field selects for \a prefix: the first entry that
    /// begins with it letter for letter; failing that, the first that begins
    /// with it without regard to case; -1 when none does or \a prefix is empty.
    /// Only valid on a sorted list.
    qsizetype findPrefix(QByteArrayView prefix) const;

  private:
    std::vector<char> bytes_;
    std::vector<std::uint32_t> offsets_; // count()+1 entries
};
