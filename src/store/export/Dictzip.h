#pragma once

// Dictzip: gzip that a reader can enter anywhere. The data is cut into
// chunks of a fixed size, each compressed on its own (the deflate stream is
// flushed in full after each, so no chunk refers back into another), and the
// gzip header's extra field "RA" lists every chunk's compressed size: a
// reader seeks to a chunk and inflates only it. A plain gzip reader reads the
// same file as one stream. StarDict readers take no other form of
// ".dict.dz": plain gzip reads there as garbage.
//
// As no chunk depends on another, the chunks are compressed side by side.

#include "ExportSource.h"

#include <string>
#include <vector>

namespace exchange
{

/// The uncompressed size of a chunk, as the reference tool makes them: the
/// largest that still compresses below 64 KiB whatever the data.
inline constexpr std::size_t kDictzipChunk = 58315;

/// \a data (the concatenation of its pieces) as one dictzip file, in
/// pieces. Throws StoreError of kind TooLarge past what the header can list
/// (about 1.9 GB), Cancelled when \a progress asks; \a progress goes from
/// \a fromPermille to \a toPermille.
std::vector<std::string> dictzip(const std::vector<std::string> &data, int level = 1,
                                 Progress *progress = nullptr, int fromPermille = 0,
                                 int toPermille = 1000);

/// \a data (the concatenation of its pieces) cut into chunks of
/// \a chunkSize bytes, each compressed on its own, side by side for much
/// data, as one raw deflate stream: each chunk ends flushed in full, the
/// last finishes the stream. Throws Cancelled.
struct Chunks {
    std::vector<std::string> compressed;
    unsigned long crc = 0; // of the whole data
    std::size_t total = 0; // its size
};
Chunks compressChunks(const std::vector<std::string> &data, std::size_t chunkSize, int level,
                      Progress *progress = nullptr, int fromPermille = 0, int toPermille = 1000);

/// \a data compressed as a raw deflate stream (no header), for the entries
/// of a zip archive, side by side in chunks of a mebibyte; \a crc receives
/// its CRC-32.
std::string deflateRaw(const std::vector<std::string> &data, unsigned long &crc, int level = 1);

} // namespace exchange
