/*
 * Turns the collected entries into the three StarDict files in two phases. Blocks of entries are
 * rendered in parallel, headwords and articles side by side, each block into strings of its own.
 * The calling thread then walks the blocks in order, builds an index of pointers into the headword
 * strings and has it sorted as the readers search. The articles never move: an index record finds
 * its article by entry number, through offsets summed in entry order. So the headword strings must
 * stay untouched until the .idx bytes are made.
 */
#include "StarDictExport.h"

#include "Dictzip.h"
#include "EntryHtml.h"

#include <QDate>

#include <algorithm>
#include <cstring>

namespace exchange
{

namespace
{

// Also the divisor that maps an entry to its strings: entry 20000 is in piece 20000 / 8192 = 2.
constexpr std::size_t kEntriesPerPiece = 8192;
// The article of an entry without lists.
constexpr const char *kNoArticle = "—";
// What StarDict's readers take as a headword at most, with its NUL.
constexpr std::size_t kMaxWordBytes = 256;

// Bytes past ASCII are left alone, so Cyrillic capitals and small letters stay apart in the order.
inline unsigned char asciiLower(unsigned char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// The first eight bytes of a headword, ASCII letters in small, as one
// number that orders as stardictCompare's first pass does: most pairs are
// told apart by it alone.
std::uint64_t leadingKey(QByteArrayView s) noexcept
{
    // Byte 0 goes to the top eight bits, so comparing the numbers compares bytes from the left:
    // "Ab" gives 0x6162 and six zero bytes. The zeros put a short name before a longer one that
    // begins with it.
    std::uint64_t key = 0;
    const qsizetype n = std::min<qsizetype>(8, s.size());
    for (qsizetype i = 0; i < n; ++i)
        key |= std::uint64_t(asciiLower(static_cast<unsigned char>(s[i]))) << (56 - 8 * i);
    return key;
}

// The record owns no text: word points into writeStarDict's headword strings, where the NUL stands
// at word[size].
struct IndexEntry {
    std::uint64_t key;
    const char *word;
    std::uint32_t size;  // of word
    std::uint32_t entry; // into the articles
};

bool before(const IndexEntry &a, const IndexEntry &b) noexcept
{
    if (a.key != b.key)
        return a.key < b.key;
    // Equal keys settle nothing yet: the names may differ past the eighth byte, or only in case.
    return stardictCompare(QByteArrayView(a.word, a.size), QByteArrayView(b.word, b.size)) < 0;
}

// The index holds its numbers high byte first, whatever the machine's order: 258 is written 00 00
// 01 02.
void putBe32(std::string &out, std::uint32_t v)
{
    out += char(v >> 24);
    out += char((v >> 16) & 0xFF);
    out += char((v >> 8) & 0xFF);
    out += char(v & 0xFF);
}

} // namespace

int stardictCompare(QByteArrayView a, QByteArrayView b) noexcept
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int d = int(asciiLower(static_cast<unsigned char>(a[i]))) -
                      int(asciiLower(static_cast<unsigned char>(b[i])));
        if (d != 0)
            return d;
    }
    // A name that begins the other comes first: "ab" before "ABC".
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    // Names alike but for case are told apart by their raw bytes: "Word" precedes "word", as 0x57
    // < 0x77. So 0 is left for identical names alone.
    const int d = n ? std::memcmp(a.data(), b.data(), std::size_t(n)) : 0;
    return d;
}

Output writeStarDict(const ExportSource &source, Progress *progress)
{
    const std::vector<Entry> &entries = source.entries();
    const std::size_t blocks = (entries.size() + kEntriesPerPiece - 1) / kEntriesPerPiece;
    // The articles, a piece a block; the headwords in UTF-8 beside them,
    // each followed by its NUL; and each article's size.
    std::vector<std::string> articles(blocks);
    std::vector<std::string> words(blocks);
    std::vector<std::uint32_t> articleSize(entries.size());
    std::vector<std::uint32_t> wordSize(entries.size());
    std::atomic<std::size_t> done{0};
    // Each call writes its own block's strings and its own range of the size vectors, and the
    // shared counter is atomic, so no lock is needed. This rests on begin being a multiple of
    // kEntriesPerPiece.
    forEachBlock(
        entries.size(), kEntriesPerPiece, parallel::worthAThread(entries.size()),
        [&](std::size_t begin, std::size_t end) {
            std::string &out = articles[begin / kEntriesPerPiece];
            std::string &names = words[begin / kEntriesPerPiece];
            out.reserve((end - begin) * 160);
            names.reserve((end - begin) * 24);
            for (std::size_t k = begin; k < end; ++k) {
                const std::size_t at = names.size();
                source.appendUtf8(names, entries[k].name);
                wordSize[k] = std::uint32_t(names.size() - at);
                // Names that will be left out get their NUL too, as the walk below steps over each
                // name by size + 1.
                names += '\0';
                const std::size_t from = out.size();
                // 127 Cyrillic letters of two bytes take 254 bytes and pass; 128 take 256 and do
                // not. A refused name gets no article, and its size of 0 shifts no offset.
                if (wordSize[k] > 0 && wordSize[k] < kMaxWordBytes) {
                    appendEntryHtml(out, source, entries[k], Links::BWord);
                    // An empty article reads as a broken entry: stardict-verify
                    // warns of it and PyGlossary drops the word.
                    if (out.size() == from)
                        out += kNoArticle;
                }
                articleSize[k] = std::uint32_t(out.size() - from);
            }
            report(progress, 300 + int(200 * (done += end - begin) / entries.size()));
        },
        progress);

    Output output;
    std::vector<IndexEntry> index;
    index.reserve(entries.size());
    std::uint64_t offset = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        const char *name = words[b].data();
        for (std::size_t k = b * kEntriesPerPiece;
             k < std::min(entries.size(), (b + 1) * kEntriesPerPiece); ++k) {
            const std::uint32_t size = wordSize[k];
            if (size == 0 || size >= kMaxWordBytes) {
                output.leftOut.push_back(size == 0 ? LeftOut{LeftOut::Why::EmptyName, {}, {}, 0}
                                                   : LeftOut{LeftOut::Why::NameTooLong,
                                                             entries[k].name.toByteArray(),
                                                             {},
                                                             qsizetype(kMaxWordBytes - 1)});
            } else {
                index.push_back(IndexEntry{leadingKey(QByteArrayView(name, size)), name, size,
                                           std::uint32_t(k)});
            }
            name += size + 1;
        }
    }
    // Offsets count from the start of the articles, which are in entry order.
    std::vector<std::uint64_t> articleAt(entries.size());
    // Article sizes 10, 0 and 7 give the offsets 0, 10 and 10.
    for (std::size_t k = 0; k < entries.size(); ++k) {
        articleAt[k] = offset;
        offset += articleSize[k];
    }
    checkCancel(progress);
    parallelSort(index, before);
    checkCancel(progress);
    report(progress, 550);

    OutputFile idx;
    idx.name = source.title() + QStringLiteral(".idx");
    std::string &idxBytes = idx.pieces.emplace_back();
    idxBytes.reserve(index.size() * 30);
    for (const IndexEntry &e : index) {
        idxBytes.append(e.word, e.size + 1);
        putBe32(idxBytes, std::uint32_t(articleAt[e.entry]));
        putBe32(idxBytes, articleSize[e.entry]);
    }

    OutputFile dict;
    dict.name = source.title() + QStringLiteral(".dict.dz");
    // The pieces go in block order, the order the offsets were summed in; any other would lead
    // index records to the wrong articles.
    dict.pieces = dictzip(articles, 1, progress, 550, 1000);

    OutputFile ifo;
    ifo.name = source.title() + QStringLiteral(".ifo");
    std::string title = source.title().toUtf8().toStdString();
    // The .ifo holds one key=value a line, so a line break in the title would cut the name short
    // and start a false line.
    std::replace(title.begin(), title.end(), '\n', ' ');
    std::replace(title.begin(), title.end(), '\r', ' ');
    std::string &info = ifo.pieces.emplace_back();
    info += "StarDict's dict ifo file\n";
    info += "version=2.4.2\n";
    // Counts the index's records rather than the source's entries, since a name left out has no
    // record.
    info += "wordcount=" + std::to_string(index.size()) + "\n";
    info += "idxfilesize=" + std::to_string(idxBytes.size()) + "\n";
    info += "bookname=" + title + "\n";
    info += "description=Veltrano Lexomir\n";
    info +=
        "date=" + QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")).toStdString() + "\n";
    // With one type declared for all articles, none carries a type byte, and the index's sizes
    // count the HTML alone.
    info += "sametypesequence=h\n";

    output.entries = qsizetype(index.size());
    output.files.push_back(std::move(ifo));
    output.files.push_back(std::move(idx));
    output.files.push_back(std::move(dict));
    return output;
}

} // namespace exchange
