#include "MythesExport.h"

#include "ZipWriter.h"

#include "store/Cp1251.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>

namespace exchange
{

namespace
{

// MyThes reads an index line into 200 bytes with its LF and NUL.
constexpr std::size_t kMaxIndexLine = 198;

struct Key {
    std::string key;
    std::uint32_t entry;
};

std::string xmlEscaped(const QString &text)
{
    return text.toHtmlEscaped().toUtf8().toStdString();
}

} // namespace

Output writeMythes(const ExportSource &source, Progress *progress, const QString &locale)
{
    const std::vector<Entry> &entries = source.entries();
    Output output;
    std::vector<Key> keys;
    for (std::size_t k = 0; k < std::size_t(source.wordCount()); ++k) {
        const Entry &e = entries[k];
        if (listIsEmpty(source.listValue(e, 1)) && listIsEmpty(source.listValue(e, 2)))
            continue;
        std::string key;
        if (source.codec() == TextCodec::Windows1251) {
            QByteArray folded(e.name.data(), e.name.size());
            for (char &c : folded)
                c = char(cp1251::fold(static_cast<unsigned char>(c)));
            source.appendUtf8(key, folded);
        } else {
            key = source.toUnicode(e.name).toLower().toUtf8().toStdString();
        }
        if (key.empty())
            continue;
        if (key.find('|') != std::string::npos) {
            output.leftOut << QStringLiteral("«%1»: знак «|» в слове тезаурус не вмещает")
                                  .arg(source.toUnicode(e.name));
            continue;
        }
        keys.push_back(Key{std::move(key), std::uint32_t(k)});
        if (keys.size() % 65536 == 0)
            checkCancel(progress);
    }
    // By bytes, as MyThes searches; words alike but for case keep the word
    // list's order within their entry.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Key &a, const Key &b) { return a.key < b.key; });
    checkCancel(progress);
    report(progress, 500);

    std::string dat = "UTF-8\n";
    std::string idx;
    std::size_t indexed = 0;
    std::string line;
    for (std::size_t i = 0; i < keys.size();) {
        std::size_t j = i;
        while (j < keys.size() && keys[j].key == keys[i].key)
            ++j;
        std::string meanings;
        int count = 0;
        for (std::size_t m = i; m < j; ++m) {
            const Entry &e = entries[keys[m].entry];
            // Words alike but for case read the same lines (a name is found
            // without regard to case): their lists go in once.
            bool seen = false;
            for (std::size_t before = i; before < m; ++before)
                seen = seen || entries[keys[before].entry].lists == e.lists;
            if (seen)
                continue;
            for (int list = 1; list < 3; ++list) {
                line = list == 1 ? kMythesSynonyms : kMythesAntonyms;
                bool any = false;
                forEachItem(source.listValue(e, list), [&](QByteArrayView item) {
                    if (item.isEmpty())
                        return;
                    if (item.contains('|')) {
                        output.leftOut
                            << QStringLiteral("«%1» у слова «%2»: знак «|» в "
                                              "синониме тезаурус не вмещает")
                                   .arg(source.toUnicode(item), source.toUnicode(e.name));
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
        if (count > 0) {
            const std::string offset = std::to_string(dat.size());
            if (keys[i].key.size() + 1 + offset.size() > kMaxIndexLine) {
                output.leftOut << QStringLiteral("«%1»: слово длиннее, чем вмещает строка "
                                                 "указателя тезауруса")
                                      .arg(QString::fromStdString(keys[i].key));
            } else {
                idx += keys[i].key;
                idx += '|';
                idx += offset;
                idx += '\n';
                ++indexed;
                dat += keys[i].key;
                dat += '|';
                dat += std::to_string(count);
                dat += '\n';
                dat += meanings;
            }
        }
        i = j;
    }
    idx = "UTF-8\n" + std::to_string(indexed) + "\n" + idx;
    checkCancel(progress);
    report(progress, 750);

    const QString base = QStringLiteral("th_%1_v2").arg(locale);
    const std::string datName = (base + QStringLiteral(".dat")).toStdString();
    const std::string idxName = (base + QStringLiteral(".idx")).toStdString();
    const QString bcp47 = QString(locale).replace(QLatin1Char('_'), QLatin1Char('-'));
    // The extension's name must be unique among the user's extensions: one
    // per dictionary, in the characters an identifier may hold.
    QString id = source.title();
    id.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")), QStringLiteral("_"));
    const QString idHash =
        QString::number(qHash(source.title(), 0) & 0xFFFFFFFFu, 16).rightJustified(8, u'0');
    const QString identifier = QStringLiteral("org.veltrano.lexomir.thesaurus.%1.%2")
                                   .arg(id.isEmpty() ? QStringLiteral("dict") : id, idHash);
    const QDateTime now = QDateTime::currentDateTime();

    std::vector<ZipEntry> zip;
    zip.push_back({"META-INF/manifest.xml",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<manifest:manifest xmlns:manifest=\"http://openoffice.org/2001/manifest\">\n"
                   " <manifest:file-entry manifest:full-path=\"dictionaries.xcu\" "
                   "manifest:media-type=\"application/vnd.sun.star.configuration-data\"/>\n"
                   "</manifest:manifest>\n"});
    zip.push_back(
        {"description.xml",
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
             "</description>\n"});
    zip.push_back({"dictionaries.xcu",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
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
                       "</oor:component-data>\n"});
    zip.push_back({datName, dat});
    zip.push_back({idxName, idx});

    OutputFile oxt;
    oxt.name = source.title() + QStringLiteral(".oxt");
    oxt.pieces.push_back(zipArchive(zip, now));
    OutputFile datFile;
    datFile.name = QString::fromStdString(datName);
    datFile.pieces.push_back(std::move(dat));
    OutputFile idxFile;
    idxFile.name = QString::fromStdString(idxName);
    idxFile.pieces.push_back(std::move(idx));
    output.entries = qsizetype(indexed);
    output.files.push_back(std::move(datFile));
    output.files.push_back(std::move(idxFile));
    output.files.push_back(std::move(oxt));
    report(progress, 1000);
    return output;
}

} // namespace exchange
