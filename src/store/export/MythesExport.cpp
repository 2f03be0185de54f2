/*
 * Turns the words that have synonyms or antonyms into a MyThes thesaurus: the text, an index of
 * byte offsets into it, and an extension package that holds both. Case-folded names become keys,
 * which are sorted by bytes so that words alike but for case stand together and share one entry.
 * The entries' text comes next, and its sizes give the offsets, so the index has to wait for all
 * of the text. Each parallel stage writes to slots of its own block, joined in block order, which
 * makes the result independent of the number of threads. The source must have been collected
 * first, and the files are returned in memory.
 */
#include "MythesExport.h"

#include "ZipWriter.h"

#include "store/Cp1251.h"
#include "store/Parallel.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <iterator>

namespace exchange
{

namespace
{

// MyThes reads an index line into 200 bytes with its LF and NUL.
constexpr std::size_t kMaxIndexLine = 198;
// The longest key whose line fits, whatever its offset: "|" and ten digits.
constexpr std::size_t kMaxKey = kMaxIndexLine - 11;
// Both parallel stages pass this to forEachBlock and find their slot as begin / kBlock; a
// different block size in the call would make blocks share slots or miss them.
constexpr std::size_t kBlock = 8192;

struct Key {
    // The folded name in UTF-8, as both the text and the index show it.
    std::string key;
    // The word's place in source.entries().
    std::uint32_t entry;
};

std::string xmlEscaped(const QString &text)
{
    // toHtmlEscaped replaces the angle brackets, the ampersand and the double quote, which covers
    // both element text and the double-quoted attributes used below.
    return text.toHtmlEscaped().toUtf8().toStdString();
}

} // namespace

Output writeMythes(const ExportSource &source, Progress *progress, const QString &locale)
{
    const std::vector<Entry> &entries = source.entries();
    // The words stand first among the entries, so stopping at this count leaves the expressions
    // out.
    const auto words = std::size_t(source.wordCount());
    const bool threads = parallel::worthAThread(words);
    Output output;

    // The keys, a block of words at a time, side by side.
    const std::size_t blocks = (words + kBlock - 1) / kBlock;
    std::vector<std::vector<Key>> keysOf(blocks);
    std::vector<std::vector<LeftOut>> leftOf(blocks);
    forEachBlock(
        words, kBlock, threads,
        [&](std::size_t begin, std::size_t end) {
            std::vector<Key> &keys = keysOf[begin / kBlock];
            QByteArray folded;
            for (std::size_t k = begin; k < end; ++k) {
                const Entry &e = entries[k];
                // List 1 holds the synonyms and list 2 the antonyms. A word with only a meaning,
                // list 0, has nothing to give a thesaurus.
                if (listIsEmpty(source.listValue(e, 1)) && listIsEmpty(source.listValue(e, 2)))
                    continue;
                std::string key;
                // A Windows-1251 name is folded byte by byte before its conversion; a UTF-8 name
                // has to go through Unicode, since one letter may take several bytes.
                if (source.codec() == TextEncoding::Windows1251) {
                    folded = e.name.toByteArray();
                    for (char &c : folded)
                        c = char(cp1251::fold(static_cast<unsigned char>(c)));
                    source.appendUtf8(key, folded);
                } else {
                    key = source.toUnicode(e.name).toLower().toUtf8().toStdString();
                }
                if (key.empty())
                    continue;
                if (key.find('|') != std::string::npos) {
                    leftOf[begin / kBlock].push_back(
                        LeftOut{LeftOut::Why::BarInName, e.name.toByteArray(), {}, 0});
                    continue;
                }
                // Measured on the folded UTF-8 key, because that is what the index line holds. The
                // limit is 198 - 11 = 187 bytes: 93 Cyrillic letters of two bytes each fit with
                // 186, while 94 make 188 and are left out.
                if (key.size() > kMaxKey) {
                    leftOf[begin / kBlock].push_back(LeftOut{
                        LeftOut::Why::NameTooLong, e.name.toByteArray(), {}, qsizetype(kMaxKey)});
                    continue;
                }
                keys.push_back(Key{std::move(key), std::uint32_t(k)});
            }
        },
        progress);
    std::vector<Key> keys;
    // Joining by block number, not by the order in which the threads finished, keeps the left-out
    // names in word order.
    for (std::size_t b = 0; b < blocks; ++b) {
        output.leftOut.insert(output.leftOut.end(), leftOf[b].begin(), leftOf[b].end());
        std::move(keysOf[b].begin(), keysOf[b].end(), std::back_inserter(keys));
    }
    keysOf.clear();
    // By bytes, as MyThes searches; words alike but for case keep the word
    // list's order within their entry.
    parallelSort(keys, [](const Key &a, const Key &b) {
        // std::string compares its bytes as unsigned, so UTF-8 letters sort after ASCII. Each
        // entry gives at most one key, so the second comparison leaves no ties and the parallel
        // sort has a single possible result.
        return a.key != b.key ? a.key < b.key : a.entry < b.entry;
    });
    checkCancel(progress);
    report(progress, 500);

    // Where each entry (all the words of one key) starts among the keys.
    std::vector<std::size_t> groups;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i == 0 || keys[i].key != keys[i - 1].key)
            groups.push_back(i);
    }
    // An end mark, so that group g is always the keys from groups[g] up to groups[g + 1]. The keys
    // a, b, b, c give 0, 1, 3, 4 and three entries; no keys at all give just 0 and no entry.
    groups.push_back(keys.size());
    const std::size_t entryCount = groups.size() - 1;

    // The entries' text, a block of them at a time, side by side; an entry
    // with no item to show gets no text and no index line.
    const std::size_t textBlocks = (entryCount + kBlock - 1) / kBlock;
    // Piece 0 is the header and block b writes piece b + 1, so the pieces in order are the whole
    // .dat file.
    std::vector<std::string> dat(textBlocks + 1);
    dat[0] = "UTF-8\n";
    // The bytes each entry takes in the text; 0 marks an entry that was left without any.
    std::vector<std::uint32_t> textSize(entryCount);
    std::vector<std::vector<LeftOut>> itemsLeft(textBlocks);
    forEachBlock(
        entryCount, kBlock, threads,
        [&](std::size_t begin, std::size_t end) {
            std::string &out = dat[begin / kBlock + 1];
            std::string meanings;
            std::string line;
            for (std::size_t g = begin; g < end; ++g) {
                // Collected apart from out, because the entry's first line states how many
                // meanings follow and that is known only at the end.
                meanings.clear();
                int count = 0;
                for (std::size_t m = groups[g]; m < groups[g + 1]; ++m) {
                    const Entry &e = entries[keys[m].entry];
                    // Words alike but for case read the same lines (a name
                    // is found without regard to case): their lists go in
                    // once.
                    bool seen = false;
                    // Comparing the line numbers is enough, with no need to look at the values.
                    // Words of one key whose lists differ in any line still go in separately.
                    for (std::size_t before = groups[g]; before < m; ++before)
                        seen = seen || entries[keys[before].entry].lists == e.lists;
                    if (seen)
                        continue;
                    for (int list = 1; list < 3; ++list) {
                        // The line starts with its label alone and gets a bar before each item; if
                        // no item is added it is dropped, so a bare label never reaches the text.
                        line = list == 1 ? kMythesSynonyms : kMythesAntonyms;
                        bool any = false;
                        forEachItem(source.listValue(e, list), [&](QByteArrayView item) {
                            if (item.isEmpty())
                                return;
                            // Only this item is left out and recorded; the rest of the list stays.
                            if (item.contains('|')) {
                                itemsLeft[begin / kBlock].push_back(LeftOut{LeftOut::Why::BarInItem,
                                                                            e.name.toByteArray(),
                                                                            item.toByteArray(), 0});
                                return;
                            }
                            line += '|';
                            source.appendUtf8(line, item);
                            any = true;
                        });
                        if (any) {
                            meanings += line;
                            meanings += '\n';
                            ++count;
                        }
                    }
                }
                const std::size_t from = out.size();
                if (count > 0) {
                    // A word with both synonyms and antonyms makes a first line ending in "|2",
                    // then two meaning lines. The first key of the group serves, since all of them
                    // are equal.
                    out += keys[groups[g]].key;
                    out += '|';
                    out += std::to_string(count);
                    out += '\n';
                    out += meanings;
                }
                textSize[g] = std::uint32_t(out.size() - from);
            }
        },
        progress);
    // These follow the names left out earlier, again in block order.
    for (const std::vector<LeftOut> &left : itemsLeft)
        output.leftOut.insert(output.leftOut.end(), left.begin(), left.end());

    std::string idx;
    std::size_t indexed = 0;
    // Offsets count from the start of the .dat file, so they begin after its 6-byte header. If the
    // first entry takes 40 bytes, the index gives it 6 and the next one 46.
    std::size_t offset = dat[0].size();
    // A rough guess at the length of a line; a longer index still grows as needed.
    idx.reserve(entryCount * 24);
    for (std::size_t g = 0; g < entryCount; ++g) {
        // Skipping is harmless to the offsets, as such an entry added no bytes to the text.
        if (textSize[g] == 0)
            continue;
        idx += keys[groups[g]].key;
        idx += '|';
        idx += std::to_string(offset);
        idx += '\n';
        offset += textSize[g];
        ++indexed;
    }
    // The number of entries stands before them but is known only after the loop, so the head is
    // put on last.
    idx = "UTF-8\n" + std::to_string(indexed) + "\n" + idx;
    checkCancel(progress);
    report(progress, 750);

    const QString base = QStringLiteral("th_%1_v2").arg(locale);
    const std::string datName = (base + QStringLiteral(".dat")).toStdString();
    const std::string idxName = (base + QStringLiteral(".idx")).toStdString();
    // The file names keep the locale's underscore, while the Locales property takes a hyphen:
    // ru_RU becomes ru-RU.
    const QString bcp47 = QString(locale).replace(QLatin1Char('_'), QLatin1Char('-'));
    // The extension's name must be unique among the user's extensions: one
    // per dictionary, in the characters an identifier may hold.
    QString id = source.title();
    id.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")), QStringLiteral("_"));
    // The replacement above turns every Cyrillic letter into an underscore, so different titles of
    // equal length can end up the same; the hash of the untouched title tells them apart. The
    // fixed seed 0 keeps it from varying by run, and padding gives it eight hexadecimal digits.
    const QString idHash =
        QString::number(qHash(source.title(), 0) & 0xFFFFFFFFu, 16).rightJustified(8, u'0');
    const QString identifier = QStringLiteral("org.veltrano.lexomir.thesaurus.%1.%2")
                                   .arg(id.isEmpty() ? QStringLiteral("dict") : id, idHash);
    // Read once, so the extension's version and the time given to the archive agree.
    const QDateTime now = QDateTime::currentDateTime();

    std::vector<ZipEntry> zip;
    auto add = [&](const char *name, std::string text) {
        zip.push_back(ZipEntry{name, {std::move(text)}});
    };
    // The full-path must be the name under which the configuration is added below, or the office
    // program will not find it.
    add("META-INF/manifest.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<manifest:manifest xmlns:manifest=\"http://openoffice.org/2001/manifest\">\n"
        " <manifest:file-entry manifest:full-path=\"dictionaries.xcu\" "
        "manifest:media-type=\"application/vnd.sun.star.configuration-data\"/>\n"
        "</manifest:manifest>\n");
    // The last part of the version is the time as one number, 905 for 9:05 and 1430 for 14:30, so
    // an export made later the same day has a higher version.
    add("description.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<description xmlns=\"http://openoffice.org/extensions/description/2006\" "
        "xmlns:d=\"http://openoffice.org/extensions/description/2006\" "
        "xmlns:xlink=\"http://www.w3.org/1999/xlink\">\n"
        " <identifier value=\"" +
            xmlEscaped(identifier) +
            "\"/>\n"
            " <version value=\"" +
            (now.toString(QStringLiteral("yyyy.M.d.")) +
             QString::number(now.time().hour() * 100 + now.time().minute()))
                .toStdString() +
            "\"/>\n"
            " <display-name>\n"
            "  <name lang=\"ru\">" +
            xmlEscaped(QStringLiteral("Тезаурус «%1» (Veltrano Lexomir)").arg(source.title())) +
            "</name>\n"
            " </display-name>\n"
            " <platform value=\"all\"/>\n"
            " <dependencies>\n"
            "  <OpenOffice.org-minimal-version value=\"3.0\" d:name=\"OpenOffice.org 3.0\"/>\n"
            " </dependencies>\n"
            "</description>\n");
    // %origin% stands for the extension's own folder, so both paths must match the names the two
    // files get in the archive. The identifier in the node's name keeps the settings of several
    // dictionaries apart.
    add("dictionaries.xcu", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<oor:component-data xmlns:oor=\"http://openoffice.org/2001/registry\" "
                            "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" oor:name=\"Linguistic\" "
                            "oor:package=\"org.openoffice.Office\">\n"
                            " <node oor:name=\"ServiceManager\">\n"
                            "  <node oor:name=\"Dictionaries\">\n"
                            "   <node oor:name=\"" +
                                xmlEscaped(QStringLiteral("Thesaurus_") + identifier) +
                                "\" oor:op=\"fuse\">\n"
                                "    <prop oor:name=\"Locations\" oor:type=\"oor:string-list\">\n"
                                "     <value>%origin%/" +
                                datName + " %origin%/" + idxName +
                                "</value>\n"
                                "    </prop>\n"
                                "    <prop oor:name=\"Format\" oor:type=\"xs:string\">\n"
                                "     <value>DICT_TH</value>\n"
                                "    </prop>\n"
                                "    <prop oor:name=\"Locales\" oor:type=\"oor:string-list\">\n"
                                "     <value>" +
                                bcp47.toStdString() +
                                "</value>\n"
                                "    </prop>\n"
                                "   </node>\n"
                                "  </node>\n"
                                " </node>\n"
                                "</oor:component-data>\n");
    // The archive takes the text and the index here, before both are moved into the loose files
    // below; after the moves they would no longer hold their contents.
    zip.push_back({datName, dat});
    zip.push_back({idxName, {idx}});

    OutputFile oxt;
    oxt.name = source.title() + QStringLiteral(".oxt");
    oxt.pieces.push_back(zipArchive(zip, now));
    OutputFile datFile;
    datFile.name = QString::fromStdString(datName);
    datFile.pieces = std::move(dat);
    OutputFile idxFile;
    idxFile.name = QString::fromStdString(idxName);
    idxFile.pieces.push_back(std::move(idx));
    // Counts index lines, not words: words alike but for case count as one.
    output.entries = qsizetype(indexed);
    output.files.push_back(std::move(datFile));
    output.files.push_back(std::move(idxFile));
    output.files.push_back(std::move(oxt));
    report(progress, 1000);
    return output;
}

} // namespace exchange
