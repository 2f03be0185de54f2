#include "Dictzip.h"

#include "store/Parallel.h"
#include "store/StoreError.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace exchange
{

namespace
{

// Chunks a worker compresses with one deflate stream, reset between them.
constexpr std::size_t kChunksPerBlock = 16;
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

std::vector<std::string> dictzip(const std::vector<std::string> &data, int level,
                                 Progress *progress, int fromPermille, int toPermille)
{
    std::vector<std::size_t> pieceStart; // where each piece starts in the whole
    std::size_t total = 0;
    for (const std::string &piece : data) {
        pieceStart.push_back(total);
        total += piece.size();
    }
    const std::size_t chunks =
        std::max<std::size_t>(1, (total + kDictzipChunk - 1) / kDictzipChunk);
    if (chunks > kMaxChunks)
        throw StoreError(StoreError::Kind::TooLarge,
                         QStringLiteral("Статьи словаря занимают %1 байт, а файл dictzip "
                                        "вмещает не больше %2")
                             .arg(total)
                             .arg(qulonglong(kMaxChunks * kDictzipChunk)));

    std::vector<std::string> compressed(chunks);
    std::vector<unsigned long> crcs(chunks);
    std::atomic<std::size_t> done{0};
    forEachBlock(
        chunks, kChunksPerBlock, parallel::worthAThreadForBytes(total),
        [&](std::size_t begin, std::size_t end) {
            Deflater deflater(level);
            std::string buffer;
            for (std::size_t c = begin; c < end; ++c) {
                // The chunk's bytes, gathered from the pieces it spans.
                const std::size_t from = c * kDictzipChunk;
                const std::size_t to = std::min(total, from + kDictzipChunk);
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
                deflateReset(&deflater.z);
                deflater.compress(buffer.data(), buffer.size(), compressed[c],
                                  c + 1 == chunks ? Z_FINISH : Z_FULL_FLUSH);
                if (compressed[c].size() > 0xFFFF)
                    throw StoreError(QStringLiteral("Сжатый кусок файла dictzip больше 64 КиБ"));
                crcs[c] =
                    crc32(0L, reinterpret_cast<const Bytef *>(buffer.data()), uInt(buffer.size()));
            }
            const std::size_t now = done += end - begin;
            report(progress, fromPermille + int((toPermille - fromPermille) * now / chunks));
        },
        progress);

    std::string head;
    head += "\x1F\x8B\x08\x04"; // gzip, deflate, an extra field follows
    putLe32(head, 0);           // no time: the same entries give the same bytes
    head += '\x00';             // no extra flags
    head += '\x03';             // Unix
    putLe16(head, unsigned(10 + 2 * chunks));
    head += "RA";
    putLe16(head, unsigned(6 + 2 * chunks));
    putLe16(head, 1); // version
    putLe16(head, unsigned(kDictzipChunk));
    putLe16(head, unsigned(chunks));
    unsigned long crc = crc32(0L, Z_NULL, 0);
    for (std::size_t c = 0; c < chunks; ++c) {
        putLe16(head, unsigned(compressed[c].size()));
        const std::size_t size =
            std::min(total - std::min(total, c * kDictzipChunk), kDictzipChunk);
        crc = crc32_combine(crc, crcs[c], z_off_t(size));
    }
    std::string tail;
    putLe32(tail, crc);
    putLe32(tail, (unsigned long)(total & 0xFFFFFFFFu));

    std::vector<std::string> out;
    out.reserve(chunks + 2);
    out.push_back(std::move(head));
    for (std::string &c : compressed)
        out.push_back(std::move(c));
    out.push_back(std::move(tail));
    return out;
}

std::string deflateRaw(const std::string &data, unsigned long &crc, int level)
{
    Deflater deflater(level);
    std::string out;
    // zlib counts its input in 32 bits: feed a big file in slices.
    constexpr std::size_t kSlice = std::size_t(1) << 30;
    std::size_t at = 0;
    do {
        const std::size_t n = std::min(kSlice, data.size() - at);
        deflater.compress(data.data() + at, n, out, at + n == data.size() ? Z_FINISH : Z_NO_FLUSH);
        at += n;
    } while (at < data.size());
    crc = crc32Of(data);
    return out;
}

unsigned long crc32Of(const std::string &data)
{
    unsigned long crc = crc32(0L, Z_NULL, 0);
    constexpr std::size_t kSlice = std::size_t(1) << 30;
    for (std::size_t at = 0; at < data.size(); at += kSlice) {
        const std::size_t n = std::min(kSlice, data.size() - at);
        crc = crc32(crc, reinterpret_cast<const Bytef *>(data.data() + at), uInt(n));
    }
    return crc;
}

} // namespace exchange
