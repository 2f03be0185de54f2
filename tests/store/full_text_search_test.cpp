// The search in every field: what it finds on small fixtures, and, on random
// dictionaries, the same as a plain walk over the entries with the
// dictionary's own lookups, on one thread and on two.

#include "RandomDictionary.h"
#include "ReferenceModels.h"
#include "StoreTestSupport.h"
#include "store/Codec.h"
#include "store/Cp1251.h"
#include "store/DictSnapshot.h"
#include "store/Dictionary.h"
#include "store/FullTextSearch.h"
#include "store/Parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <tuple>

using namespace storetest;
using fulltext::Field;
using fulltext::Hit;

namespace
{

std::unique_ptr<DictSnapshot> snapshotOf(const QByteArray &text)
{
    auto snapshot = std::make_unique<DictSnapshot>(listOf(text));
    snapshot->prepare();
    return snapshot;
}

std::vector<Hit> find(const DictSnapshot &snapshot, const char *utf8)
{
    const auto needle = fulltext::Needle::fromText(QString::fromUtf8(utf8));
    return needle ? fulltext::findAll(snapshot, *needle) : std::vector<Hit>{};
}

// "entry/field/shown text with the match in brackets", the way a reader
// checks a result, from the text the window shows.
std::vector<QString> described(const DictSnapshot &snapshot, const std::vector<Hit> &hits,
                               int length)
{
    static const char *const fields[] = {"слово",    "значение",  "синонимы",
                                         "антонимы", "выражение", "разъяснение"};
    std::vector<QString> out;
    for (const Hit &hit : hits) {
        const fulltext::ShownText shown = fulltext::shownTextOf(snapshot, hit);
        const QString &text = shown.text;
        out.push_back(QStringLiteral("%1/%2/%3[%4]%5")
                          .arg(fulltext::entryNameText(snapshot, hit),
                               QString::fromUtf8(fields[int(hit.field)]), text.left(shown.at),
                               text.mid(shown.at, length), text.mid(shown.at + length)));
    }
    return out;
}

std::vector<QString> texts(std::initializer_list<const char *> utf8)
{
    std::vector<QString> out;
    for (const char *s : utf8)
        out.push_back(QString::fromUtf8(s));
    return out;
}

TEST(FullTextSearch, FindsWordsAndExpressionsInEveryFieldWithoutRegardToCase)
{
    const QByteArray text = cp("дом= \r\n"
                               "домDesc=Здание;жилище;\r\n"
                               "домSin=хата;\r\n"
                               "улица= \r\n"
                               "улицаAnt=ДОМ;здание;\r\n"
                               "жить в домеVir=обитать;Дома сидеть;\r\n"
                               "задний дворVir=Двор за домом;\r\n");
    const auto owned = snapshotOf(text);
    const DictSnapshot &snapshot = *owned;
    EXPECT_EQ(described(snapshot, find(snapshot, "дом"), 3),
              texts({"дом/слово/[дом]", "улица/антонимы/[ДОМ]",
                     "жить в доме/выражение/жить в [дом]е", "жить в доме/разъяснение/[Дом]а сидеть",
                     "задний двор/разъяснение/Двор за [дом]ом"}));
    EXPECT_EQ(described(snapshot, find(snapshot, "ЗДАНИЕ"), 6),
              texts({"дом/значение/[Здание]", "улица/антонимы/[здание]"}));
    // The suffixes and the "=" are no part of what an entry shows; nor is a
    // ";", which separates items.
    EXPECT_TRUE(find(snapshot, "Desc").empty());
    EXPECT_TRUE(find(snapshot, "Vir").empty());
    EXPECT_TRUE(find(snapshot, "=").empty());
    EXPECT_TRUE(find(snapshot, "здание;жилище").empty());
    EXPECT_TRUE(find(snapshot, "ом=").empty());
}

TEST(FullTextSearch, YoAndYeStayDistinctAsInNames)
{
    const auto owned = snapshotOf(cp("ёлка= \r\nелка= \r\nЁЖ= \r\n"));
    const DictSnapshot &snapshot = *owned;
    EXPECT_EQ(described(snapshot, find(snapshot, "Ёл"), 2), texts({"ёлка/слово/[ёл]ка"}));
    EXPECT_EQ(described(snapshot, find(snapshot, "ёж"), 2), texts({"ЁЖ/слово/[ЁЖ]"}));
    EXPECT_EQ(described(snapshot, find(snapshot, "ел"), 2), texts({"елка/слово/[ел]ка"}));
}

TEST(FullTextSearch, ShownTextAndNamesDecodeLettersBeyondAscii)
{
    // Letters of the code page's upper half before the match, in the name,
    // the item and the expression, so that a place counted wrong shows.
    const auto owned = snapshotOf(cp("Ёжик= \r\n"
                                     "ЁжикDesc=№5 Ўзкий ЁЖИК;\r\n"
                                     "Ёжик в туманеVir=сказка «Ёжик»;\r\n"));
    const DictSnapshot &snapshot = *owned;
    const std::vector<Hit> hits = find(snapshot, "ёжик");
    EXPECT_EQ(described(snapshot, hits, 4),
              texts({"Ёжик/слово/[Ёжик]", "Ёжик/значение/№5 Ўзкий [ЁЖИК]",
                     "Ёжик в тумане/выражение/[Ёжик] в тумане",
                     "Ёжик в тумане/разъяснение/сказка «[Ёжик]»"}));
    ASSERT_EQ(hits.size(), 4u);
    const fulltext::ShownText item = fulltext::shownTextOf(snapshot, hits[1]);
    EXPECT_EQ(item.text, QStringLiteral("№5 Ўзкий ЁЖИК"));
    EXPECT_EQ(item.at, 9);
    // An expression is named without its suffix, whichever field the text is in.
    for (const Hit &hit : {hits[2], hits[3]})
        EXPECT_EQ(fulltext::entryNameText(snapshot, hit), QStringLiteral("Ёжик в тумане"));
}

TEST(FullTextSearch, LinesNoEntryShowsFindNothing)
{
    // A list line without its word, a second line of a name, a line without
    // "=", a value nobody shows, and the character a list drops.
    const auto owned =
        snapshotOf(cp("котDesc=мяу;\r\nпёс= \r\nпёсDesc=рык;\r\nПЁСDESC=мяу;\r\nмяу\r\n"
                      "прочее=мяу;\r\nёж= \r\nёжSin=а;б\r\n"));
    const DictSnapshot &snapshot = *owned;
    EXPECT_TRUE(find(snapshot, "мяу").empty());
    EXPECT_EQ(described(snapshot, find(snapshot, "а"), 1), texts({"ёж/синонимы/[а]"}));
    EXPECT_TRUE(find(snapshot, "б").empty());
}

TEST(FullTextSearch, TextTheCodePageCannotHoldIsNoNeedle)
{
    qsizetype bad = -2;
    EXPECT_FALSE(fulltext::Needle::fromText(QStringLiteral("дом✓"), &bad));
    EXPECT_EQ(bad, 3);
    // "€" is in the code page (0x88); an empty text or a line break finds nothing.
    EXPECT_TRUE(fulltext::Needle::fromText(QStringLiteral("дом€"), &bad));
    EXPECT_EQ(bad, -1);
    EXPECT_FALSE(fulltext::Needle::fromText(QString(), &bad));
    EXPECT_FALSE(fulltext::Needle::fromText(QStringLiteral("a\nb"), &bad));
    EXPECT_EQ(bad, -1);
}

// "entry/field/shown text with the match in brackets" for a search in a
// UTF-8 dictionary, each match as long as the window marks it.
std::vector<QString> describedUtf8(const DictSnapshot &snapshot, const char *utf8)
{
    static const char *const fields[] = {"слово",    "значение",  "синонимы",
                                         "антонимы", "выражение", "разъяснение"};
    const auto needle = fulltext::Needle::fromText(TextEncoding::Utf8, QString::fromUtf8(utf8));
    std::vector<QString> out;
    if (!needle)
        return out;
    for (const Hit &hit : fulltext::findAll(snapshot, *needle)) {
        const fulltext::ShownText shown = fulltext::shownTextOf(snapshot, hit, *needle);
        const QString &text = shown.text;
        out.push_back(QStringLiteral("%1/%2/%3[%4]%5")
                          .arg(fulltext::entryNameText(snapshot, hit),
                               QString::fromUtf8(fields[int(hit.field)]), text.left(shown.at),
                               text.mid(shown.at, shown.length),
                               text.mid(shown.at + shown.length)));
    }
    return out;
}

#define ACUTE "\xCC\x81"
#define GRAVE "\xCC\x80"

// A UTF-8 fixture: «за́мок» the castle, «замо́к» the lock, «замок» unmarked;
// «Café» spelt with «é» in one code point and «cafe» + U+0301 in two; «йод»
// with «й» as «и» + U+0306; Greek with a final sigma.
const QByteArray kStressed = "\xEF\xBB\xBF"
                             "замок= \r\n"
                             "замокDesc=висячий замо" ACUTE "к;\r\n"
                             "за" ACUTE "мок= \r\n"
                             "за" ACUTE "мокDesc=крепость;\r\n"
                             "твердыня= \r\n"
                             "твердыняSin=ЗА" ACUTE "МОК;оплот;\r\n"
                             "кафе= \r\n"
                             "кафеDesc=Caf\xC3\xA9;кофе;\r\n"
                             "нуар= \r\n"
                             "нуарDesc=cafe" ACUTE " noir;cafe;\r\n"
                             "и"
                             "\xCC\x86"
                             "од= \r\n"
                             "Σοφία= \r\n"
                             "замо" GRAVE "к на двериVir=засов;\r\n";

TEST(FullTextSearchUtf8, StressMarksAreIgnoredBothWaysAndMarkedWithTheirLetters)
{
    const auto owned = snapshotOf(kStressed);
    const DictSnapshot &snapshot = *owned;
    ASSERT_EQ(snapshot.lines().encoding(), TextEncoding::Utf8);
    const std::vector<QString> castle =
        texts({"замок/слово/[замок]", "замок/значение/висячий [замо\u0301к]",
               "за\u0301мок/слово/[за\u0301мок]", "твердыня/синонимы/[ЗА\u0301МОК]",
               "замо\u0300к на двери/выражение/[замо\u0300к] на двери"});
    const struct {
        const char *needle;
        std::vector<QString> found;
    } cases[] = {
        {"замок", castle},
        {"ЗА" ACUTE "МОК", castle},
        {"замо" ACUTE "к", castle},
        // A mark on the last letter found is part of the span.
        {"замо", texts({"замок/слово/[замо]к", "замок/значение/висячий [замо\u0301]к",
                        "за\u0301мок/слово/[за\u0301мо]к", "твердыня/синонимы/[ЗА\u0301МО]К",
                        "замо\u0300к на двери/выражение/[замо\u0300]к на двери"})},
        {"ак", texts({})},
        // «é» is a letter of its own, however the line spells it.
        {"caf\xC3\xA9", texts({"кафе/значение/[Caf\u00e9]", "нуар/значение/[cafe\u0301] noir"})},
        {"cafe" ACUTE, texts({"кафе/значение/[Caf\u00e9]", "нуар/значение/[cafe\u0301] noir"})},
        {"CAFE", texts({"нуар/значение/[cafe]"})},
        {"\xD0\x99од", texts({"и\u0306од/слово/[и\u0306од]"})},
        {"иод", texts({})},
        {"ΣΟΦΊΑ", texts({"Σοφία/слово/[Σοφία]"})},
        {"ΣΟΦΙΑ", texts({})},
    };
    for (const auto &c : cases)
        EXPECT_EQ(describedUtf8(snapshot, c.needle), c.found) << c.needle;
    // Stress marks alone are nothing to look for.
    EXPECT_FALSE(fulltext::Needle::fromText(TextEncoding::Utf8, QStringLiteral("\u0301\u0300")));
}

TEST(FullTextSearchUtf8, AnyCharacterIsANeedleAndAOneLetterTailIsNoItem)
{
    qsizetype bad = -2;
    EXPECT_TRUE(fulltext::Needle::fromText(TextEncoding::Utf8, QStringLiteral("дом✓"), &bad));
    EXPECT_EQ(bad, -1);
    EXPECT_FALSE(fulltext::Needle::fromText(TextEncoding::Utf8, QString(QChar(0xD800)), &bad));
    // A lone two-byte letter after the last ";" is dropped by the list, as a
    // lone byte is in Windows-1251; a letter with its mark is two characters.
    const auto owned = snapshotOf("ёж= \r\nёжSin=ёж;ж\r\nуж= \r\nужSin=я;у" ACUTE "\r\n");
    EXPECT_EQ(describedUtf8(*owned, "ж"),
              texts({"ёж/слово/ё[ж]", "ёж/синонимы/ё[ж]", "уж/слово/у[ж]"}));
    EXPECT_EQ(describedUtf8(*owned, "у"), texts({"уж/слово/[у]ж", "уж/синонимы/[у\u0301]"}));
}

TEST(FullTextSearchUtf8, AgreesWithTheCodePageSearchOnRandomDictionariesWithMarks)
{
    // The random dictionaries again, in UTF-8 with a stress mark after every
    // «а» and «о» before a Cyrillic letter (so no suffix moves): the same entries and fields are
    // found as in Windows-1251, and each span is the text with the marks on it.
    const char *const needles[] = {
        "а",  "Б",   "ё",    "е",           "x",  "аб", "ЁЕ",
        "xа", "бёx", "аааа", "а" ACUTE "б", "ОА", "ао", "о" ACUTE "а" GRAVE,
        "бб"};
    for (const SmallDictionary &d : smallDictionaries(40, 300, 80)) {
        QString text = cp1251::toUnicode(d.lines.text());
        for (qsizetype i = text.size() - 2; i >= 0; --i) {
            const QChar c = text[i].toLower();
            const char16_t after = text[i + 1].unicode();
            if ((c == QChar(0x0430) || c == QChar(0x043E)) && after >= 0x0400 && after < 0x0500)
                text.insert(i + 1, QChar(0x0301));
        }
        LineList utf8Lines = listOf(text.toUtf8());
        utf8Lines.setEncoding(TextEncoding::Utf8);
        ASSERT_EQ(utf8Lines.count(), d.lines.count()) << d.what;
        // The split over two threads is the code page's test's: one here.
        for (const std::size_t threshold : {std::numeric_limits<std::size_t>::max()}) {
            parallel::ScopedThreshold threads(threshold);
            DictSnapshot snapshot(utf8Lines);
            snapshot.prepare();
            DictSnapshot plain(d.lines);
            plain.prepare();
            for (const char *utf8 : needles) {
                const QString asked = QString::fromUtf8(utf8);
                QString unmarked = asked;
                unmarked.remove(QChar(0x0301)).remove(QChar(0x0300));
                const auto needle = fulltext::Needle::fromText(TextEncoding::Utf8, asked);
                ASSERT_TRUE(needle);
                const std::vector<Hit> hits = fulltext::findAll(snapshot, *needle);
                std::vector<std::tuple<std::uint32_t, std::uint32_t, int>> got;
                for (const Hit &hit : hits) {
                    got.emplace_back(hit.entry, hit.line, int(hit.field));
                    const fulltext::ShownText shown = fulltext::shownTextOf(snapshot, hit, *needle);
                    QString span = shown.text.mid(shown.at, shown.length);
                    EXPECT_NE(shown.text.mid(shown.at + shown.length, 1), QStringLiteral("\u0301"))
                        << d.what << " needle " << utf8;
                    EXPECT_EQ(span.remove(QChar(0x0301)).toCaseFolded(), unmarked.toCaseFolded())
                        << d.what << " needle " << utf8;
                }
                const auto inCodePage = fulltext::Needle::fromText(unmarked);
                std::vector<std::tuple<std::uint32_t, std::uint32_t, int>> want;
                for (const Hit &hit : fulltext::findAll(plain, *inCodePage))
                    want.emplace_back(hit.entry, hit.line, int(hit.field));
                ASSERT_EQ(got, want)
                    << d.what << " needle " << utf8 << " threshold " << threshold << "\n"
                    << visible(text.toUtf8());
            }
            EXPECT_TRUE(storetest::tookForcedPath(threads, threshold));
        }
    }
}

// A sign or a letter of another script in the text is on few lines: the
// lines without it are passed over, and those with it searched as any other.
const QByteArray kRareLetters = "\xEF\xBB\xBF"
                                "дом №5= \r\n"
                                "дом №5Desc=угловой дом;дом № 5, дом №5;\r\n"
                                "ключ= \r\n"
                                "ключDesc=ключ\r\n"
                                "№7= \r\n"
                                "к №= \r\n"
                                "σοφός= \r\n"
                                "σοφόςDesc=ΣΟΦΌΣ, σοφο" ACUTE "ς;\r\n"
                                "№ к№ ок №Vir=к№;\r\n";

TEST(FullTextSearchUtf8, TextWithARareLetterIsFoundOnlyOnLinesThatHoldIt)
{
    const auto owned = snapshotOf(kRareLetters);
    const struct {
        const char *needle;
        std::vector<QString> found;
    } cases[] = {
        {"м №", texts({"дом №5/слово/до[м №]5", "дом №5/значение/до[м №] 5, дом №5"})},
        {"М №5", texts({"дом №5/слово/до[м №5]", "дом №5/значение/дом № 5, до[м №5]"})},
        // The rare letter on the next line makes no match across the break,
        // and the first of several on a line need not be the one matched.
        {"ч№", texts({})},
        {"ключ№", texts({})},
        {"к№", texts({"№ к№ ок №/выражение/№ [к№] ок №", "№ к№ ок №/разъяснение/[к№]"})},
        {"к №", texts({"к №/слово/[к №]", "№ к№ ок №/выражение/№ к№ о[к №]"})},
        {"№", texts({"дом №5/слово/дом [№]5", "дом №5/значение/дом [№] 5, дом №5", "№7/слово/[№]7",
                     "к №/слово/к [№]", "№ к№ ок №/выражение/[№] к№ ок №",
                     "№ к№ ок №/разъяснение/к[№]"})},
        // Greek in any case, with a final sigma and a stress mark of its own.
        {"ΣΟΦΌΣ", texts({"σοφός/слово/[σοφός]", "σοφός/значение/[ΣΟΦΌΣ], σοφο\u0301ς"})},
        {"οφός", texts({"σοφός/слово/σ[οφός]", "σοφός/значение/Σ[ΟΦΌΣ], σοφο\u0301ς"})},
        {"φος", texts({})},
    };
    for (const auto &c : cases)
        EXPECT_EQ(describedUtf8(*owned, c.needle), c.found) << c.needle;
}

TEST(FullTextSearchUtf8, TextWithARareLetterAgreesWithTheCodePageSearch)
{
    // The random dictionaries with «№» after every «б»: whatever the UTF-8
    // search passes over for want of «№», the code page's search, which
    // reads every line, finds nothing there either.
    const char *const needles[] = {"№", "б№", "Б№а", "№а", "а" ACUTE "б№", "x б№", "№ё"};
    for (const SmallDictionary &d : smallDictionaries(40, 300, 80)) {
        QString text = cp1251::toUnicode(d.lines.text());
        text.replace(QChar(0x0431), QStringLiteral("б№"));
        text.replace(QChar(0x0411), QStringLiteral("Б№"));
        LineList utf8Lines = listOf(text.toUtf8());
        utf8Lines.setEncoding(TextEncoding::Utf8);
        const LineList cpLines = listOf(cp1251::fromUnicodeOrThrow(text));
        ASSERT_EQ(utf8Lines.count(), cpLines.count()) << d.what;
        DictSnapshot snapshot(utf8Lines);
        snapshot.prepare();
        DictSnapshot plain(cpLines);
        plain.prepare();
        for (const char *utf8 : needles) {
            const QString asked = QString::fromUtf8(utf8);
            QString unmarked = asked;
            unmarked.remove(QChar(0x0301));
            const auto needle = fulltext::Needle::fromText(TextEncoding::Utf8, asked);
            ASSERT_TRUE(needle);
            std::vector<std::tuple<std::uint32_t, std::uint32_t, int>> got, want;
            for (const Hit &hit : fulltext::findAll(snapshot, *needle))
                got.emplace_back(hit.entry, hit.line, int(hit.field));
            for (const Hit &hit : fulltext::findAll(plain, *fulltext::Needle::fromText(unmarked)))
                want.emplace_back(hit.entry, hit.line, int(hit.field));
            ASSERT_EQ(got, want) << d.what << " needle " << utf8 << "\n" << visible(text.toUtf8());
        }
    }
}

TEST(FullTextSearch, ChangedLinesAreSearchedWhereverTheyLie)
{
    // Lines changed after the load live apart from the file's bytes, and a
    // removed line leaves a gap: both must be searched, and no gap.
    LineList lines = listOf(cp("кот= \r\nкотDesc=зверь;\r\nпёс= \r\nпёсDesc=зверёк;\r\n"));
    lines.setValue(cp("котDesc"), cp("домашний зверь;"));
    lines.remove(2);
    lines.append(cp("пёсSin=зверюга;"));
    DictSnapshot snapshot(lines);
    snapshot.prepare();
    EXPECT_EQ(described(snapshot, find(snapshot, "звер"), 4),
              texts({"кот/значение/домашний [звер]ь"}));
}

TEST(FullTextSearch, AWordIsToldByItsValueWhereverItsLineEnds)
{
    // «кот» is a word on the last line, with no line end; «пёс» holds two
    // spaces, no word; «ёж» and «уж» are words among the changed lines, one
    // above its list and one below.
    LineList lines =
        listOf(cp("котDesc=зверь;\r\nпёсDesc=зверёк;\r\nпёс=  \r\nужDesc=зверок;\r\nкот= "));
    lines.append(cp("ёж= "));
    lines.append(cp("ёжDesc=зверюга;"));
    lines.append(cp("уж= "));
    DictSnapshot snapshot(lines);
    snapshot.prepare();
    EXPECT_EQ(described(snapshot, find(snapshot, "звер"), 4),
              texts({"кот/значение/[звер]ь", "уж/значение/[звер]ок", "ёж/значение/[звер]юга"}));
}

TEST(FullTextSearch, ACancelledScanStopsAndAnUncancelledOneFindsAll)
{
    // The window stops a search that a newer one replaced through this flag,
    // on one thread and on two.
    QByteArray text;
    for (int i = 0; i < 9000; ++i)
        text += "w" + QByteArray::number(i) + "= \r\nw" + QByteArray::number(i) + "Desc=a;\r\n";
    const auto snapshot = snapshotOf(text);
    const auto needle = fulltext::Needle::fromText(QStringLiteral("a"));
    for (const std::size_t threshold : {std::numeric_limits<std::size_t>::max(), std::size_t(1)}) {
        parallel::ScopedThreshold threads(threshold);
        std::atomic<bool> cancel{true};
        fulltext::Hits stopped;
        fulltext::findIn(*snapshot, *needle, 0, snapshot->count(), stopped, &cancel);
        EXPECT_TRUE(stopped.empty()) << threshold;
        cancel = false;
        fulltext::Hits all;
        fulltext::findIn(*snapshot, *needle, 0, snapshot->count(), all, &cancel);
        EXPECT_EQ(all.toVector(), fulltext::findAll(*snapshot, *needle)) << threshold;
        EXPECT_EQ(all.size(), std::size_t(9000)) << threshold;
        EXPECT_TRUE(storetest::tookForcedPath(threads, threshold));
    }
}

TEST(FullTextSearch, AgreesWithAWalkOverTheEntriesOnRandomDictionaries)
{
    const char *const needles[] = {"а", "Б", "ё", "е", "x", "аб", "ЁЕ", "xа", "бёx", "аааа"};
    for (const SmallDictionary &d : smallDictionaries(40, 300, 80)) {
        const LineList &lines = d.lines;
        const QByteArray text = lines.text();
        for (const std::size_t threshold :
             {std::numeric_limits<std::size_t>::max(), std::size_t(1)}) {
            parallel::ScopedThreshold threads(threshold);
            DictSnapshot snapshot(lines);
            snapshot.prepare();
            for (const char *utf8 : needles) {
                const QByteArray needle = cp(utf8);
                const std::vector<Hit> hits = find(snapshot, utf8);
                std::vector<std::tuple<std::uint32_t, std::uint32_t, int>> got;
                for (const Hit &hit : hits) {
                    got.emplace_back(hit.entry, hit.line, int(hit.field));
                    // The text stands where the hit says.
                    const QByteArrayView at = lines.line(hit.line).sliced(hit.at, needle.size());
                    EXPECT_TRUE(cp1251::equalsFolded(at, needle));
                    // And the text a window shows marks it where it stands.
                    const fulltext::ShownText shown = fulltext::shownTextOf(snapshot, hit);
                    EXPECT_TRUE(
                        cp1251::equalsFolded(cp(shown.text.mid(shown.at, needle.size())), needle));
                }
                ASSERT_EQ(got, naiveSearch(lines, needle))
                    << d.what << " needle " << utf8 << " threshold " << threshold << "\n"
                    << visible(text);
                // Searched a part at a time, as the window does, the pieces
                // (many of them empty) read back as one list.
                fulltext::Hits parts;
                const auto found = fulltext::Needle::fromText(QString::fromUtf8(utf8));
                for (qsizetype from = 0, size = 1; from < snapshot.count();
                     from += size, size = size % 7 + 1)
                    fulltext::findIn(snapshot, *found, from,
                                     std::min(snapshot.count(), from + size), parts);
                ASSERT_EQ(parts.size(), hits.size()) << d.what << " needle " << utf8;
                for (std::size_t k = 0; k < hits.size(); ++k)
                    ASSERT_EQ(parts[k], hits[k]) << d.what << " needle " << utf8 << " hit " << k;
            }
            EXPECT_TRUE(storetest::tookForcedPath(threads, threshold));
        }
    }
}

} // namespace

namespace
{

// The snapshot's marks come off the name index's table and its lookups go a
// block at a time: both must say what one lookup at a time says.
TEST(DictSnapshot, FirstOfNameMarksAndBlockLookupsAgreeWithSingleLookups)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        LineList lines = listOf(randomDictionary(seed, 400));
        // Lines appended after the index was built are in it as well.
        lines.ensureIndexed();
        lines.append(cp("ЁЖ= "));
        lines.append(cp("ёжSin=а;"));
        DictSnapshot snapshot(lines);
        snapshot.prepare();
        std::vector<QByteArrayView> names;
        std::vector<QByteArray> absent;
        for (qsizetype i = 0; i < lines.count(); ++i) {
            const bool first = lines.hasName(i) && lines.indexOfName(lines.nameAt(i)) == i;
            ASSERT_EQ(snapshot.isFirstOfName(i), first) << "seed " << seed << " line " << i;
            names.push_back(lines.nameAt(i));
            absent.push_back(lines.nameAt(i).toByteArray() + "?");
            // A block lookup tells a line by the bytes before an "=": a name
            // that holds one, or runs on into the next line, is no line's.
            absent.push_back(lines.line(i).toByteArray());
            if (i + 1 < lines.count())
                absent.push_back(lines.line(i).toByteArray() + "\r\n" +
                                 lines.nameAt(i + 1).toByteArray());
        }
        for (const QByteArray &name : absent)
            names.push_back(name);
        std::vector<qsizetype> found(names.size());
        lines.indexesOfNames(names.data(), names.size(), found.data());
        for (std::size_t k = 0; k < names.size(); ++k)
            ASSERT_EQ(found[k], lines.indexOfName(names[k])) << "seed " << seed << " name " << k;
    }
}

} // namespace
