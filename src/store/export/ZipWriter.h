#pragma once

// ZipWriter: a zip archive of a few files, each deflated, names in UTF-8,
// as an office extension (".oxt") is packed. No zip64: an archive past
// 4 GiB is refused.

#include <QDateTime>

#include <string>
#include <vector>

namespace exchange
{

struct ZipEntry {
    std::string name;                // UTF-8, "/" between folders
    std::vector<std::string> pieces; // the bytes, in pieces
};

/// The archive of \a entries, in that order, each dated \a when. Throws
/// StoreError of kind TooLarge past what a zip without zip64 holds.
std::string zipArchive(const std::vector<ZipEntry> &entries, const QDateTime &when);

} // namespace exchange
