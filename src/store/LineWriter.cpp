// LineWriter: the bytes a save writes, handed out in as few pieces as the
// lines allow: runs of the loaded file straight from its buffer, the rest
// through a small chunk; into a text, into a safe replace of a file, or
// compared with a file as it is read.
#include "LineWriter.h"

#include "FileSystem.h"
#include "LineText.h"
#include "SafeFile.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

template <class Put> bool LineWriter::writeOut(const LineText &lines, Put &&put)
{
    using Span = LineText::Span;
    const char *const base = lines.file_.constData();
    const auto fileSize = std::uint32_t(lines.file_.size());
    // Changed lines, and lines whose ends a save changes, go out through a
    // small chunk; runs of the loaded file straight from its buffer.
    std::vector<char> chunk;
    constexpr std::size_t kChunk = std::size_t(1) << 20;
    chunk.reserve(kChunk);
    auto flushChunk = [&] {
        if (chunk.empty())
            return true;
        const bool more = put(chunk.data(), qsizetype(chunk.size()));
        chunk.clear();
        return more;
    };
    auto putLine = [&](Span s, std::uint32_t length) {
        if (chunk.size() + length + 2 > kChunk && !flushChunk())
            return false;
        const char *p = lines.data(s);
        if (length + 2 > kChunk)
            return put(p, qsizetype(length)) && put("\r\n", 2);
        chunk.insert(chunk.end(), p, p + length);
        chunk.push_back('\r');
        chunk.push_back('\n');
        return true;
    };
    // A short run between changed lines goes through the chunk too: a call
    // of the system for every few lines made a save with changes all over
    // the file take three times as long as one of the same size in one run.
    constexpr qsizetype kShortRun = qsizetype(1) << 16;
    auto putRun = [&](qsizetype from, qsizetype to) {
        if (to - from <= kShortRun) {
            if (chunk.size() + std::size_t(to - from) > kChunk && !flushChunk())
                return false;
            chunk.insert(chunk.end(), base + from, base + to);
            return true;
        }
        return flushChunk() && put(base + from, to - from);
    };
    const std::size_t n = lines.spans_.size();
    // A UTF-8 file that began with a byte-order mark keeps it; none is added.
    if (lines.byteOrderMark_ &&
        !put(codec::kByteOrderMark.data(), qsizetype(codec::kByteOrderMark.size())))
        return false;

    if (lines.crlfOnly_) {
        // A run is lines of the file that follow one another there: each
        // stands past the one before it, and no line taken out lies between.
        std::vector<Span> gaps = lines.gaps_;
        std::sort(gaps.begin(), gaps.end());
        gaps.push_back(std::numeric_limits<Span>::max());
        for (std::size_t i = 0; i < n;) {
            const Span s = lines.spans_[i];
            if (s >= fileSize) {
                if (!putLine(s, lines.lengthOf(s)))
                    return false;
                ++i;
                continue;
            }
            const Span limit = *std::upper_bound(gaps.begin(), gaps.end(), s);
            Span last = s;
            std::size_t j = i + 1;
            for (; j < n; ++j) {
                const Span next = lines.spans_[j];
                if (next <= last || next >= limit || next >= fileSize)
                    break;
                last = next;
            }
            if (!putRun(s, qsizetype(last) + lines.lengthOf(last) + 2))
                return false;
            i = j;
        }
        return flushChunk();
    }

    // Other line ends: each line is measured, and those still followed by
    // their own CR LF in the file go out in runs all the same.
    qsizetype runStart = 0;
    qsizetype runEnd = 0;
    auto flushRun = [&] {
        const bool more = runEnd == runStart || putRun(runStart, runEnd);
        runStart = runEnd = 0;
        return more;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const Span s = lines.spans_[i];
        const std::uint32_t length = lines.lengthOf(s);
        const qsizetype end = qsizetype(s) + length;
        const bool inFile = s < fileSize;
        const bool crlf =
            inFile && end + 2 <= lines.file_.size() && base[end] == '\r' && base[end + 1] == '\n';
        if (crlf) {
            if (runEnd == runStart || qsizetype(s) != runEnd) {
                if (!flushRun())
                    return false;
                runStart = s;
            }
            runEnd = end + 2;
            continue;
        }
        if (!flushRun() || !putLine(s, length))
            return false;
    }
    return flushRun() && flushChunk();
}

QByteArray LineWriter::text(const LineText &lines)
{
    QByteArray out;
    writeOut(lines, [&](const char *bytes, qsizetype size) {
        out.append(bytes, size);
        return true;
    });
    return out;
}

void LineWriter::saveToFile(const LineText &lines, const QString &path)
{
    // The new contents go to a temporary file beside the old one, which is
    // renamed over it only once everything is written and synced: a failure
    // at any step leaves the old file as it was.
    FileReplace file(path);
    writeOut(lines, [&](const char *bytes, qsizetype size) {
        // A run may be the whole file: handed to the system a megabyte at a
        // time, as dd would, it went in measured twice as fast as in one
        // call of a gigabyte.
        constexpr qsizetype kPiece = qsizetype(1) << 20;
        for (qsizetype at = 0; at < size; at += kPiece)
            file.write(bytes + at, std::min(kPiece, size - at));
        return true;
    });
    file.commit();
}

bool LineWriter::sameAsFile(const LineText &lines, const QString &path)
{
    QFile file;
    if (path.isEmpty() || filesys::openRegularForReading(path, file) != 0)
        return false;
    // A piece at a time: no second copy of a big file in memory, and the
    // first difference ends the reading.
    std::vector<char> buffer(std::size_t(1) << 20);
    qsizetype have = 0;
    qsizetype at = 0;
    const bool same = writeOut(lines, [&](const char *p, qsizetype n) {
        while (n > 0) {
            if (at == have) {
                have = qsizetype(file.read(buffer.data(), qint64(buffer.size())));
                at = 0;
                if (have <= 0)
                    return false;
            }
            const qsizetype k = std::min(n, have - at);
            if (std::memcmp(p, buffer.data() + at, std::size_t(k)) != 0)
                return false;
            p += k;
            n -= k;
            at += k;
        }
        return true;
    });
    char more = 0;
    return same && at == have && file.read(&more, 1) == 0;
}
