/*
 * Builds the whole archive in memory in one pass over the entries. Each entry is deflated, then
 * its local header and data go to the archive while its central record gathers in a second string.
 * That directory is added after the last entry, followed by the end record that tells where it
 * starts.
 */
#include "ZipWriter.h"

#include "Dictzip.h"

#include "store/StoreError.h"

#include <limits>

namespace exchange
{

namespace
{

// Zip numbers are low byte first: 0x0800 is written 00 08.
void le16(std::string &out, unsigned v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

void le32(std::string &out, unsigned long v)
{
    le16(out, unsigned(v & 0xFFFF));
    le16(out, unsigned((v >> 16) & 0xFFFF));
}

void tooLarge(std::size_t size)
{
    throw StoreError(failure::ExportTooLarge{failure::ExportTooLarge::Format::Zip, qint64(size),
                                             qint64(0xFFFFFFFFu) - 1});
}

} // namespace

std::string zipArchive(const std::vector<ZipEntry> &entries, const QDateTime &when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    // The year counts from 1980, and earlier years are held at 1980. 15 March 2024 gives 44 << 9 |
    // 3 << 5 | 15 = 22639. Seconds are stored halved, so an odd one is rounded down.
    const unsigned dosDate = unsigned(std::max(0, d.year() - 1980) << 9 | d.month() << 5 | d.day());
    const unsigned dosTime = unsigned(t.hour() << 11 | t.minute() << 5 | t.second() / 2);
    constexpr unsigned kUtf8Names = 0x0800;
    constexpr unsigned kDeflated = 8;

    std::string archive;
    std::string directory;
    for (const ZipEntry &e : entries) {
        unsigned long crc = 0;
        // Packed before any header is written, because the local header ahead of the data already
        // states the checksum and both sizes.
        const std::string packed = deflateRaw(e.pieces, crc);
        std::size_t size = 0;
        for (const std::string &piece : e.pieces)
            size += piece.size();
        // The 64 leaves room for the local header's 30 fixed bytes. 0xFFFFFFFF itself is refused,
        // as zip64 uses it as a marker.
        if (size >= 0xFFFFFFFFu || packed.size() >= 0xFFFFFFFFu ||
            archive.size() + packed.size() + 64 + e.name.size() >= 0xFFFFFFFFu)
            tooLarge(archive.size() + packed.size());
        // Taken before the local header is appended: the central record must point at that header,
        // not past the data.
        const std::size_t at = archive.size();
        auto header = [&](std::string &out, bool central) {
            le32(out, central ? 0x02014b50 : 0x04034b50);
            if (central)
                le16(out, 20); // made by: the version needed, no system's own
            le16(out, 20);     // needed: deflate
            le16(out, kUtf8Names);
            le16(out, kDeflated);
            le16(out, dosTime);
            le16(out, dosDate);
            le32(out, crc);
            le32(out, (unsigned long)packed.size());
            le32(out, (unsigned long)size);
            le16(out, unsigned(e.name.size()));
            le16(out, 0); // no extra field
            if (central) {
                le16(out, 0); // no comment
                le16(out, 0); // disk
                le16(out, 0); // internal attributes
                le32(out, 0); // external attributes
                le32(out, (unsigned long)at);
            }
            out += e.name;
        };
        header(archive, false);
        archive += packed;
        header(directory, true);
    }
    const std::size_t directoryAt = archive.size();
    // 22 is the size of the end record written below, without a comment.
    if (directoryAt + directory.size() + 22 >= 0xFFFFFFFFu)
        tooLarge(directoryAt + directory.size());
    archive += directory;
    le32(archive, 0x06054b50);
    le16(archive, 0);
    le16(archive, 0);
    le16(archive, unsigned(entries.size()));
    le16(archive, unsigned(entries.size()));
    le32(archive, (unsigned long)directory.size());
    le32(archive, (unsigned long)directoryAt);
    le16(archive, 0);
    return archive;
}

} // namespace exchange
