#include "Dictzip.h"

#include "store/Parallel.h"
#include "store/StoreError.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>

namespace exchange
{

namespace
{

// About how many bytes a worker compresses with one deflate stream, reset
// between its chunks.
constexpr std::size_t kBlockBytes = std::size_t(1) << 20;
// The extra field's room: 10 bytes of subfield header and version, then two
// bytes a chunk, in a field of at most 65535 bytes.
constexpr std::size_t kMaxChunks = (0xFFFF - 10) / 2;

void putLe16(std::string &out, unsigned v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

void putLe32(std::string &out, unsigned long v)
{
    putLe16(out, unsigned(v & 0xFFFF));
    putLe16(out, unsigned((v >> 16) & 0xFFFF));
}

struct Deflater {
    z_stream z{};
    explicit Deflater(int level)
    {
        if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::bad_alloc();
    }
    ~Deflater() { deflateEnd(&z); }
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;

    // \a size bytes at \a in compressed to the end of \a out, the stream
    // then flushed (\a flush Z_FULL_FLUSH) or finished (Z_FINISH).
    void compress(const char *in, std::size_t size, std::string &out, int flush)
    {
        const std::size_t bound = deflateBound(&z, uLong(size)) + 16;
        const std::size_t start = out.size();
        out.resize(start + bound);
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in));
        z.avail_in = uInt(size);
        z.next_out = reinterpret_cast<Bytef *>(out.data() + start);
        z.avail_out = uInt(bound);
        const int result = deflate(&z, flush);
        if ((flush == Z_FINISH ? result != Z_STREAM_END : result != Z_OK) || z.avail_in != 0)
            throw std::bad_alloc();
        out.resize(start + (bound - z.avail_out));
    }
};

} // namespace

Chunks compressChunks(const std::vector<std::string> &data, std::size_t chunkSize, int level,
                      Progress *progress, int fromPermille, int toPermille)
{
    std::vector<std::size_t> pieceStart; // where each piece starts in the whole
    Chunks out;
    for (const std::string &piece : data) {
        pieceStart.push_back(out.total);
        out.total += piece.size();
    }
    const std::size_t total = out.total;
    const std::size_t chunks = std::max<std::size_t>(1, (total + chunkSize - 1) / chunkSize);
    out.compressed.resize(chunks);
    std::vector<unsigned long> crcs(chunks);
    std::atomic<std::size_t> done{0};
    forEachBlock(
        chunks, std::max<std::size_t>(1, kBlockBytes / chunkSize),
        parallel::worthAThreadForBytes(total),
        [&](std::size_t begin, std::size_t end) {
            Deflater deflater(level);
            std::string buffer;
            for (std::size_t c = begin; c < end; ++c) {
                // The chunk's bytes, gathered from the pieces it spans.
                const std::size_t from = c * chunkSize;
                const std::size_t to = std::min(total, from + chunkSize);
                buffer.clear();
                std::size_t i =
                    std::size_t(std::upper_bound(pieceStart.begin(), pieceStart.end(), from) -
                                pieceStart.begin());
                for (i = i > 0 ? i - 1 : 0; i < data.size() && pieceStart[i] < to; ++i) {
                    const std::size_t a = std::max(from, pieceStart[i]);
                    const std::size_t b = std::min(to, pieceStart[i] + data[i].size());
                    if (a < b)
                        buffer.append(data[i], a - pieceStart[i], b - a);
                }
                // A fresh stream for each chunk, flushed in full: the chunk
                // refers back into no other, and the chunks in a row are one
                // deflate stream, finished by the last.
                deflateReset(&deflater.z);
                deflater.compress(buffer.data(), buffer.size(), out.compressed[c],
                                  c + 1 == chunks ? Z_FINISH : Z_FULL_FLUSH);
                crcs[c] =
                    crc32(0L, reinterpret_cast<const Bytef *>(buffer.data()), uInt(buffer.size()));
            }
            const std::size_t now = done += end - begin;
            report(progress, fromPermille + int((toPermille - fromPermille) * now / chunks));
        },
        progress);
    out.crc = crc32(0L, Z_NULL, 0);
    for (std::size_t c = 0; c < chunks; ++c) {
        const std::size_t size = std::min(total - std::min(total, c * chunkSize), chunkSize);
        out.crc = crc32_combine(out.crc, crcs[c], z_off_t(size));
    }
    return out;
}

std::vector<std::string> dictzip(const std::vector<std::string> &data, int level,
                                 Progress *progress, int fromPermille, int toPermille)
{
    std::size_t total = 0;
    for (const std::string &piece : data)
        total += piece.size();
    if ((total + kDictzipChunk - 1) / kDictzipChunk > kMaxChunks)
        throw StoreError(failure::ExportTooLarge{failure::ExportTooLarge::Format::Dictzip,
                                                 qint64(total),
                                                 qint64(kMaxChunks * kDictzipChunk)});
    Chunks chunks = compressChunks(data, kDictzipChunk, level, progress, fromPermille, toPermille);
    const std::size_t count = chunks.compressed.size();

    std::string head;
    head += "\x1F\x8B\x08\x04"; // gzip, deflate, an extra field follows
    putLe32(head, 0);           // no time: the same entries give the same bytes
    head += '\x00';             // no extra flags
    head += '\x03';             // Unix
    putLe16(head, unsigned(10 + 2 * count));
    head += "RA";
    putLe16(head, unsigned(6 + 2 * count));
    putLe16(head, 1); // version
    putLe16(head, unsigned(kDictzipChunk));
    putLe16(head, unsigned(count));
    for (const std::string &c : chunks.compressed) {
        if (c.size() > 0xFFFF)
            throw StoreError(failure::ExportTooLarge{failure::ExportTooLarge::Format::Dictzip,
                                                     qint64(c.size()), 0xFFFF});
        putLe16(head, unsigned(c.size()));
    }
    std::string tail;
    putLe32(tail, chunks.crc);
    putLe32(tail, (unsigned long)(total & 0xFFFFFFFFu));

    std::vector<std::string> out;
    out.reserve(count + 2);
    out.push_back(std::move(head));
    for (std::string &c : chunks.compressed)
        out.push_back(std::move(c));
    out.push_back(std::move(tail));
    return out;
}

std::string deflateRaw(const std::vector<std::string> &data, unsigned long &crc, int level)
{
    Chunks chunks = compressChunks(data, kBlockBytes, level);
    crc = chunks.crc;
    std::string out;
    std::size_t size = 0;
    for (const std::string &c : chunks.compressed)
        size += c.size();
    out.reserve(size);
    for (const std::string &c : chunks.compressed)
        out += c;
    return out;
}

} // namespace exchange
