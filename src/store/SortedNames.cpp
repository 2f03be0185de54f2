#include "SortedNames.h"

#include "Cp1251.h"

#include <algorithm>
#include <cstring>

namespace
{

// Collation weights of the first six characters packed into one integer, each
// plus one so that a shorter name sorts before its extensions. Most names
// differ within six characters, so most comparisons never touch the bytes.
std::uint64_t sortKey(QByteArrayView name) noexcept
{
    const auto &w = cp1251::collationTable();
    std::uint64_t key = 0;
    for (int k = 0; k < 6; ++k) {
        key <<= 10;
        if (k < name.size())
            key |= std::uint64_t(w[static_cast<unsigned char>(name[k])] + 1);
    }
    return key;
}

// Compares by collation weight only: <0, 0 or >0.
int compareFolded(QByteArrayView a, QByteArrayView b) noexcept
{
    const auto &w = cp1251::collationTable();
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int d =
            int(w[static_cast<unsigned char>(a[i])]) - int(w[static_cast<unsigned char>(b[i])]);
        if (d)
            return d;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool startsWithFolded(QByteArrayView name, QByteArrayView prefix) noexcept
{
    return name.size() >= prefix.size() && cp1251::equalsFolded(name.first(prefix.size()), prefix);
}

} // namespace

SortedNames SortedNames::build(const LineList &lines, const std::vector<std::uint32_t> &which)
{
    // Copy the names out in file order first: that reads the list front to
    // back, and the sort then works on a buffer a tenth of the file's size.
    const SortedNames unsorted = inOrder(lines, which, false);
    struct Entry {
        std::uint64_t key;
        std::uint32_t index; // into unsorted, which is file order
    };
    std::vector<Entry> entries;
    entries.reserve(which.size());
    for (qsizetype i = 0; i < unsorted.count(); ++i)
        entries.push_back(Entry{sortKey(unsorted.at(i)), std::uint32_t(i)});
    std::sort(entries.begin(), entries.end(), [&](const Entry &a, const Entry &b) {
        if (a.key != b.key)
            return a.key < b.key;
        const QByteArrayView na = unsorted.at(a.index);
        const QByteArrayView nb = unsorted.at(b.index);
        if (const int d = compareFolded(na, nb))
            return d < 0;
        // Equal but for case: capitals first, then file order, so the
        // order never depends on the sort algorithm.
        if (const int d = std::memcmp(na.data(), nb.data(), std::size_t(na.size())))
            return d < 0;
        return a.index < b.index;
    });
    SortedNames out;
    out.bytes_.resize(unsorted.bytes_.size());
    out.offsets_.reserve(entries.size() + 1);
    out.offsets_.push_back(0);
    std::size_t at = 0;
    for (const Entry &e : entries) {
        const QByteArrayView name = unsorted.at(e.index);
        if (!name.isEmpty())
            std::memcpy(out.bytes_.data() + at, name.data(), std::size_t(name.size()));
        at += std::size_t(name.size());
        out.offsets_.push_back(at);
    }
    return out;
}

SortedNames SortedNames::inOrder(const LineList &lines, const std::vector<std::uint32_t> &which,
                                 bool dropVirSuffix)
{
    SortedNames out;
    const qsizetype drop = dropVirSuffix ? 3 : 0;
    std::size_t total = 0;
    for (std::uint32_t line : which)
        total += std::size_t(lines.nameAt(line).size() - drop);
    out.bytes_.resize(total);
    out.offsets_.reserve(which.size() + 1);
    std::size_t at = 0;
    out.offsets_.push_back(0);
    for (std::uint32_t line : which) {
        const QByteArrayView name = lines.nameAt(line).chopped(drop);
        if (!name.isEmpty())
            std::memcpy(out.bytes_.data() + at, name.data(), std::size_t(name.size()));
        at += std::size_t(name.size());
        out.offsets_.push_back(at);
    }
    return out;
}

qsizetype SortedNames::findPrefix(QByteArrayView prefix) const
{
    if (prefix.isEmpty())
        return -1;
    // Every entry that begins with the prefix in any case sits in one run
    // that starts at the first entry not below the prefix.
    qsizetype lo = 0;
    qsizetype hi = count();
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (compareFolded(at(mid), prefix) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    const qsizetype first = lo;
    for (qsizetype i = first; i < count(); ++i) {
        const QByteArrayView name = at(i);
        if (!startsWithFolded(name, prefix))
            break;
        if (name.startsWith(prefix))
            return i;
    }
    return first < count() && startsWithFolded(at(first), prefix) ? first : -1;
}
