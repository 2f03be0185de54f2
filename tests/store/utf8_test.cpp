// UTF-8 dictionaries: the encoding told from the bytes, names folded over
// all of Unicode, and stress marks that the lists' order and the prefix
// search ignore while exact lookups keep them.
#include "store/Codec.h"
#include "store/Cp1251.h"
#include "store/Dictionary.h"
#include "store/DictionaryFile.h"
#include "store/Entries.h"
#include "store/LineList.h"
#include "store/NameList.h"
#include "store/Parallel.h"
#include "store/Utf8.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace
{

QByteArray u8(const char *text)
{
    return QByteArray(text);
}

QByteArray cp(const char *utf8Text)
{
    return cp1251::fromUnicodeOrThrow(QString::fromUtf8(utf8Text));
}

struct DetectionCase {
    const char *name;
    QByteArray bytes;
    TextEncoding encoding;
    bool byteOrderMark;
    // The first line's name as the list holds it, in the file's own bytes.
    QByteArray firstName;
};

class Detection : public testing::TestWithParam<DetectionCase>
{
};

TEST_P(Detection, TellsTheEncodingFromTheBytesAndKeepsThemOnSave)
{
    const DetectionCase &c = GetParam();
    const codec::Detected d = codec::detect(c.bytes);
    EXPECT_EQ(d.encoding, c.encoding);
    EXPECT_EQ(d.byteOrderMark, c.byteOrderMark);

    LineList list;
    list.setText(c.bytes);
    EXPECT_EQ(list.encoding(), c.encoding);
    EXPECT_EQ(list.hasByteOrderMark(), c.byteOrderMark);
    if (!c.firstName.isNull()) {
        ASSERT_GT(list.count(), 0);
        EXPECT_EQ(list.nameAt(0).toByteArray(), c.firstName);
    }
    // Every file here ends its lines in CR LF: a save gives back its bytes,
    // the mark too where there was one, and adds none.
    EXPECT_EQ(list.text(), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Detection,
    testing::Values(
        DetectionCase{"MarkWithUtf8",
                      u8("\xEF\xBB\xBF"
                         "дом= \r\n"),
                      TextEncoding::Utf8, true, u8("дом")},
        DetectionCase{"MarkWithAsciiOnly",
                      u8("\xEF\xBB\xBF"
                         "dom= \r\n"),
                      TextEncoding::Utf8, true, u8("dom")},
        DetectionCase{"MarkAlone", u8("\xEF\xBB\xBF"), TextEncoding::Utf8, true, QByteArray()},
        // Not UTF-8 after the mark: the mark is bytes of the first line.
        DetectionCase{"MarkWithWindows1251", QByteArray("\xEF\xBB\xBF") + cp("дом= \r\n"),
                      TextEncoding::Windows1251, false, QByteArray("\xEF\xBB\xBF") + cp("дом")},
        DetectionCase{"Utf8", u8("дом= \r\nStraße= \r\n"), TextEncoding::Utf8, false, u8("дом")},
        DetectionCase{"Windows1251", cp("дом= \r\nдомDesc=жилище;\r\n"), TextEncoding::Windows1251,
                      false, cp("дом")},
        DetectionCase{"AsciiOnly", u8("house= \r\n"), TextEncoding::Windows1251, false,
                      u8("house")},
        DetectionCase{"Empty", QByteArray(""), TextEncoding::Windows1251, false, QByteArray()},
        // A sequence cut short, an overlong form, a surrogate.
        DetectionCase{"InvalidUtf8", u8("дом= \r\n\xD0\r\n"), TextEncoding::Windows1251, false,
                      QByteArray()},
        DetectionCase{"OverlongForm", u8("a\xC0\xAF= \r\n"), TextEncoding::Windows1251, false,
                      QByteArray()},
        DetectionCase{"Surrogate", u8("a\xED\xA0\x80= \r\n"), TextEncoding::Windows1251, false,
                      QByteArray()},
        // «Т»» in Windows-1251 is D2 BB, which is also UTF-8 for «һ»: by
        // the rule such a file is UTF-8 and shows that letter.
        DetectionCase{"Windows1251CapitalsThatAreValidUtf8", cp("Т»= \r\n"), TextEncoding::Utf8,
                      false, u8("һ")}),
    [](const testing::TestParamInfo<DetectionCase> &info) { return std::string(info.param.name); });

TEST(Detection, CapitalsAndGuillemetThatAreValidUtf8ShowAsUtf8Text)
{
    LineList list;
    list.setText(cp("Т»= \r\n"));
    EXPECT_EQ(entries::wordAsSpelled(list, QStringLiteral("Һ")), QStringLiteral("һ"));
}

TEST(Detection, RealWindows1251TextIsNeverValidUtf8)
{
    QFile sample(QStringLiteral(SAMPLE_DICT));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QByteArray bytes = sample.readAll();
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(utf8::isValid(bytes));
    EXPECT_EQ(codec::detect(bytes).encoding, TextEncoding::Windows1251);

    const QString tool = QStringLiteral(GENDICT);
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (!QFile::exists(tool) || python.isEmpty())
        GTEST_SKIP() << "no " << tool.toStdString() << " or python3 here";
    QTemporaryDir dir;
    for (const char *seed : {"1", "2", "3"}) {
        const QString out = dir.filePath(QStringLiteral("d%1.dic").arg(QLatin1String(seed)));
        QProcess gen;
        gen.start(python, {tool, out, QStringLiteral("--words"), QStringLiteral("3000"),
                           QStringLiteral("--seed"), QLatin1String(seed)});
        ASSERT_TRUE(gen.waitForFinished(60000));
        ASSERT_EQ(gen.exitCode(), 0) << gen.readAllStandardError().toStdString();
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray made = f.readAll();
        EXPECT_FALSE(utf8::isValid(made)) << "seed " << seed;
        LineList list;
        list.setText(made);
        EXPECT_EQ(list.encoding(), TextEncoding::Windows1251);
    }
}

TEST(Detection, ValidatorAgreesWithQtsDecoderOnBothPathsAndThreads)
{
    // Pieces that the sixteen-byte steps and the byte-wise steps meet in
    // every order: ASCII, two-, three- and four-byte sequences, and bytes
    // that break them (a stray continuation, a lead cut short, overlong
    // forms, a surrogate, past U+10FFFF).
    const QByteArray pieces[] = {
        "a",    "= ",   "\xD0\xB4", "\xC3\xA9",     "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
        "\x80", "\xD0", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
        "\xFF"};
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes;
        // Up to some 600 bytes: past 256, a forced threshold splits them.
        const int n = int(rng() % 200);
        const bool clean = rng() % 2;
        for (int k = 0; k < n; ++k)
            bytes += pieces[rng() % (clean ? 6 : std::size(pieces))];
        const bool expected = QString::fromUtf8(bytes).toUtf8() == bytes;
        for (const std::size_t threshold : {std::size_t(1), std::size_t(1) << 30}) {
            const parallel::ScopedThreshold threads(threshold);
            bool multi = false;
            ASSERT_EQ(utf8::isValid(bytes, &multi), expected) << testing::PrintToString(bytes);
            EXPECT_EQ(threads.threadsUsed(), threshold == 1 && bytes.size() >= 256 ? 2u : 1u)
                << bytes.size() << " bytes";
            if (expected) {
                EXPECT_EQ(multi,
                          std::any_of(bytes.begin(), bytes.end(), [](char c) { return c & 0x80; }));
            }
        }
    }
}

struct FoldCase {
    const char *name;
    const char *a;
    const char *b;
    bool same;
};

class Folding : public testing::TestWithParam<FoldCase>
{
};

TEST_P(Folding, NamesFoldBySimpleCaseFoldingAndFindEachOther)
{
    const FoldCase &c = GetParam();
    EXPECT_EQ(utf8::equalsFolded(c.a, c.b), c.same);
    if (c.same) {
        EXPECT_EQ(utf8::foldedHash(c.a), utf8::foldedHash(c.b));
    }
    // Through the list, by a scan and through the name index alike.
    LineList list;
    list.setText(QByteArray("\xD0\xB6= \r\n") + c.a + "= \r\n");
    ASSERT_EQ(list.encoding(), TextEncoding::Utf8);
    EXPECT_EQ(list.indexOfName(c.b), c.same ? 1 : -1);
    list.ensureIndexed();
    EXPECT_EQ(list.indexOfName(c.b), c.same ? 1 : -1);
}

INSTANTIATE_TEST_SUITE_P(
    Letters, Folding,
    testing::Values(FoldCase{"Cyrillic", "ДОМ", "дом", true},
                    FoldCase{"CyrillicOutsideRussian", "ЇЖАК", "їжак", true},
                    FoldCase{"YoIsNotYe", "ёж", "еж", false},
                    FoldCase{"CapitalYo", "ЁЖ", "ёж", true},
                    FoldCase{"Latin", "STRASSE", "strasse", true},
                    FoldCase{"LatinWithMarks", "ÉCOLE", "école", true},
                    FoldCase{"SharpSIsNoDoubleS", "straße", "strasse", false},
                    FoldCase{"Polish", "ŹRÓDŁO", "źródło", true},
                    FoldCase{"GreekFinalSigma", "ΣΟΦΙΑΣ", "σοφιας", true},
                    FoldCase{"GreekSigmas", "σοφίας", "σοφίαΣ", true},
                    // Past Greek and Cyrillic: Armenian; outside the
                    // two-byte range: Deseret, four bytes, and the Kelvin
                    // sign, three bytes that fold to one.
                    FoldCase{"Armenian", "ԱՐԵՎ", "արեվ", true},
                    FoldCase{"Deseret", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", true},
                    FoldCase{"KelvinSign",
                             "\xE2\x84\xAA"
                             "ey",
                             "key", true},
                    FoldCase{"StressMarkIsPartOfTheName", "за\xCC\x81мок", "замо\xCC\x81к", false},
                    FoldCase{"StressMarkKeptCaseFolded", "ЗА\xCC\x81МОК", "за\xCC\x81мок", true}),
    [](const testing::TestParamInfo<FoldCase> &info) { return std::string(info.param.name); });

std::vector<QString> wordsOf(const NameList &names)
{
    std::vector<QString> out;
    for (qsizetype i = 0; i < names.count(); ++i)
        out.push_back(entries::nameAt(names, i));
    return out;
}

// за́мок (the castle), замо́к (the lock) and замок unstressed.
const QString kCastle = QString::fromUtf8("за\xCC\x81мок");
const QString kLock = QString::fromUtf8("замо\xCC\x81к");

TEST(StressMarks, SortTogetherAndYoAfterYe)
{
    LineList list;
    list.setText(u8("замша= \r\nзамок= \r\nжук= \r\n") + kLock.toUtf8() + "= \r\n" +
                 kCastle.toUtf8() + "= \r\nёлка= \r\nели= \r\nель= \r\nЗамок= \r\nзам= \r\n");
    ASSERT_EQ(list.encoding(), TextEncoding::Utf8);
    const std::vector<QString> sorted = wordsOf(NameList::words(list));
    const std::vector<QString> expected = {QStringLiteral("ели"),
                                           QStringLiteral("ель"),
                                           QStringLiteral("ёлка"),
                                           QStringLiteral("жук"),
                                           QStringLiteral("зам"),
                                           QStringLiteral("Замок"),
                                           kCastle,
                                           kLock,
                                           QStringLiteral("замок"),
                                           QStringLiteral("замша")};
    EXPECT_EQ(sorted, expected);
    // The head that a window paints first is the same order.
    EXPECT_EQ(wordsOf(NameList::words(list, NameList::Order::InFileOrder).sortedHead(3)),
              std::vector<QString>(expected.begin(), expected.begin() + 3));
}

TEST(StressMarks, TheHeadThenTheRestSortAsASortOfTheWhole)
{
    // Random names of a few letters, marks and capitals among them, so that
    // many share their packed leading weights and compare in full.
    const char *letters[] = {"а", "А", "е", "ё", "Ё", "ж", "з",         "\xCC\x81", "e",
                             "é", "É", "ß", "σ", "Σ", "ς", "i\xCC\x80", "k"};
    std::mt19937 rng(11);
    QByteArray text;
    for (int i = 0; i < 6000; ++i) {
        const int length = 1 + int(rng() % 7);
        for (int k = 0; k < length; ++k)
            text += letters[rng() % std::size(letters)];
        text += "= \r\n";
    }
    LineList list;
    list.setText(text);
    ASSERT_EQ(list.encoding(), TextEncoding::Utf8);
    const NameList whole = NameList::words(list);
    // In order: by key, then by bytes.
    for (qsizetype i = 1; i < whole.count(); ++i) {
        const int d = utf8::compareKeys(whole.at(i - 1), whole.at(i));
        ASSERT_LE(d, 0) << i;
        if (d == 0) {
            ASSERT_LE(whole.at(i - 1).compare(whole.at(i)), 0) << i;
        }
    }
    // On one thread and on two, with and without the head's keys.
    for (const std::size_t threshold : {std::size_t(1), std::size_t(1) << 30}) {
        const parallel::ScopedThreshold threads(threshold);
        NameList later = NameList::words(list, NameList::Order::InFileOrder);
        const NameList head = later.sortedHead(40);
        later.sortInPlace();
        ASSERT_EQ(later.count(), whole.count());
        for (qsizetype i = 0; i < whole.count(); ++i)
            ASSERT_EQ(later.at(i), whole.at(i)) << i;
        for (qsizetype i = 0; i < 40; ++i)
            ASSERT_EQ(head.at(i), whole.at(i)) << i;
        EXPECT_EQ(threads.threadsUsed(), threshold == 1 ? 2u : 1u);
    }
}

TEST(StressMarks, PrefixSearchIgnoresThemOnBothSides)
{
    LineList list;
    list.setText(u8("замша= \r\n") + kLock.toUtf8() + "= \r\n" + kCastle.toUtf8() +
                 "= \r\nзамок= \r\nЗАМОК= \r\nзабор= \r\n");
    const NameList names = NameList::words(list);
    const std::vector<QString> sorted = wordsOf(names);
    auto find = [&](const QString &prefix) {
        const qsizetype row = entries::findPrefix(names, prefix);
        return row < 0 ? QString() : sorted[std::size_t(row)];
    };
    // Letter for letter comes first, marks aside; then any case.
    EXPECT_EQ(find(QStringLiteral("замок")), kCastle);
    EXPECT_EQ(find(QStringLiteral("зам")), kCastle);
    EXPECT_EQ(find(kLock), kCastle);
    EXPECT_EQ(find(QStringLiteral("ЗАМ")), QStringLiteral("ЗАМОК"));
    EXPECT_EQ(find(QStringLiteral("Зам")), QStringLiteral("ЗАМОК"));
    EXPECT_EQ(find(QStringLiteral("замш")), QStringLiteral("замша"));
    EXPECT_EQ(find(QStringLiteral("замы")), QString());
    // A decomposed «ё» typed is the composed one stored.
    LineList yo;
    yo.setText(u8("ёж= \r\nеж= \r\n"));
    const NameList yoNames = NameList::words(yo);
    EXPECT_EQ(
        entries::nameAt(yoNames, entries::findPrefix(yoNames, QString::fromUtf8("е\xCC\x88"))),
        QStringLiteral("ёж"));
}

TEST(StressMarks, ExactLookupKeepsThemAndAPrecomposedLetterStaysItself)
{
    LineList list;
    list.setText(kCastle.toUtf8() + "= \r\n" + kLock.toUtf8() + "= \r\nécole= \r\n");
    EXPECT_TRUE(entries::isWord(list, kCastle));
    EXPECT_TRUE(entries::isWord(list, kLock));
    EXPECT_FALSE(entries::isWord(list, QStringLiteral("замок")));
    // «e» and U+0301 typed is «é» stored.
    EXPECT_TRUE(entries::isWord(list, QString::fromUtf8("e\xCC\x81"
                                                        "cole")));
    EXPECT_FALSE(entries::isWord(list, QStringLiteral("ecole")));
    const NameList names = NameList::words(list);
    EXPECT_EQ(entries::findPrefix(names, QStringLiteral("eco")), -1);
}

TEST(Utf8Key, FastPathAgreesWithTheComposedForm)
{
    // Names whose key the tables make, against the key read off their
    // composed form; marks beyond the two send a name the slow way.
    const char *names[] = {"за\xCC\x81мок",
                           "e\xCC\x81",
                           "e\xCC\x81\xCC\x80",
                           "и\xCC\x80",
                           "г\xCC\x81",
                           "е\xCC\x88ж",
                           "a\xCC\x81\xCC\xA3",
                           "Ὀδυσσεύς",
                           "\xCC\x81"
                           "a",
                           "[dɔm]"};
    for (const char *name : names) {
        const QString composed = QString::fromUtf8(name).normalized(QString::NormalizationForm_C);
        QString keyText;
        for (const uint u : composed.toUcs4()) {
            if (u != 0x301 && u != 0x300)
                keyText.append(QString::fromUcs4(reinterpret_cast<const char32_t *>(&u), 1));
        }
        EXPECT_EQ(utf8::compareKeys(name, keyText.toUtf8()), 0) << name;
    }
}

TEST(Utf8Lists, ASingleLastCharacterWithoutSemicolonIsDroppedHoweverManyBytesItTakes)
{
    using Items = dict::Items;
    struct Case {
        const char *value;
        Items utf8;
    };
    const Case cases[] = {
        {"дом;к", {"дом"}},        {"дом;ко", {"дом", "ко"}},     {"дом;к;", {"дом", "к"}},
        {"a;\xE2\x82\xAC", {"a"}}, {"a;\xF0\x9F\x98\x80", {"a"}}, {"a;b", {"a"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dict::decodeList(c.value, TextEncoding::Utf8), c.utf8) << c.value;
    // The same bytes read as Windows-1251 are characters of one byte each.
    EXPECT_EQ(dict::decodeList("\xE4\xEE\xEC;\xEA"), Items{"\xE4\xEE\xEC"});
    EXPECT_EQ(dict::decodeList("a;\xD0\xBA"), (Items{"a", "\xD0\xBA"}));
}

TEST(Utf8File, AChangeAndItsUndoKeepTheMarkAndGiveBackTheBytes)
{
    // LF ends, which a save makes CR LF: the undo writes the bytes as opened.
    const QByteArray opened("\xEF\xBB\xBF"
                            "дом= \nStraße= \n");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d.dic"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(opened);
    }
    DictionaryFile file;
    file.open(path);
    ASSERT_EQ(file.encoding(), TextEncoding::Utf8);
    EXPECT_EQ(file.lines().nameAt(0).toByteArray(), QByteArray("дом"));
    file.changeLoaded([](LineList &lines) { lines.setValue("ёж", " "); });
    auto bytesOnDisk = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    EXPECT_EQ(bytesOnDisk(), QByteArray("\xEF\xBB\xBF"
                                        "дом= \r\nStraße= \r\nёж= \r\n"));
    file.undo();
    EXPECT_EQ(bytesOnDisk(), opened);
    EXPECT_EQ(file.encoding(), TextEncoding::Utf8);
}

} // namespace

TEST(Utf8Prefix, CaseGroupsFindWhatAWalkOverTheListFinds)
{
    // Letters in both cases, with and without stress marks, «ё» composed and
    // not, the three sigmas, the Kelvin sign beside «k», and one name of the
    // slow path: many names differ only in case or in marks.
    const char *pieces[] = {"з",         "З",         "а", "А",
                            "а\xCC\x81", "е",         "Е", "ё",
                            "Ё",         "е\xCC\x88", "σ", "Σ",
                            "ς",         "k",         "K", "\xE2\x84\xAA",
                            "é",         "e\xCC\x81", "É", "a\xCC\x81\xCC\xA3"};
    const int kinds = int(sizeof pieces / sizeof *pieces);
    std::mt19937 rng(2028);
    auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    auto randomName = [&](int maxPieces) {
        QByteArray s;
        const int len = 1 + below(maxPieces);
        for (int i = 0; i < len; ++i)
            s += pieces[below(kinds)];
        return s;
    };
    std::vector<QByteArray> stored;
    QByteArray text;
    for (int i = 0; i < 3000; ++i) {
        stored.push_back(randomName(10));
        text += stored.back() + "= \r\n";
    }
    LineList list;
    list.setText(text);
    ASSERT_EQ(list.encoding(), TextEncoding::Utf8);
    const NameList atOnce = NameList::words(list);
    // The sort that follows the head takes the head's capitals.
    NameList later = NameList::words(list, NameList::Order::InFileOrder);
    (void)later.sortedHead(40);
    later.sortInPlace();

    std::vector<QByteArray> shown;
    for (qsizetype i = 0; i < atOnce.count(); ++i)
        shown.push_back(atOnce.at(i).toByteArray());
    auto walk = [&](const QByteArray &prefix) -> qsizetype {
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (utf8::keyStartsWith(shown[i], prefix, false))
                return qsizetype(i);
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (utf8::keyStartsWith(shown[i], prefix))
                return qsizetype(i);
        return -1;
    };
    int exact = 0, folded = 0, none = 0;
    for (int k = 0; k < 3000; ++k) {
        QByteArray prefix;
        if (below(2) == 0) {
            // The start of a stored name, in its own case or in the other.
            QString name = QString::fromUtf8(stored[std::size_t(below(int(stored.size())))]);
            name.truncate(1 + below(int(name.size())));
            if (below(2) == 0)
                name = below(2) ? name.toUpper() : name.toLower();
            prefix = name.toUtf8();
        } else {
            prefix = randomName(4);
        }
        const qsizetype expected = walk(prefix);
        ASSERT_EQ(atOnce.findPrefix(prefix), expected) << prefix.toStdString();
        ASSERT_EQ(later.findPrefix(prefix), expected) << prefix.toStdString();
        if (expected < 0)
            ++none;
        else if (utf8::keyStartsWith(shown[std::size_t(expected)], prefix, false))
            ++exact;
        else
            ++folded;
    }
    // Each way out of the search was taken often.
    EXPECT_GT(exact, 300);
    EXPECT_GT(folded, 300);
    EXPECT_GT(none, 100);
}
