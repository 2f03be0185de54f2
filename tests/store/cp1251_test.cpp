/*
 * Checks the cp1251 functions: conversion between bytes and UTF-16, case folding and collation
 * weights. The Cp1251Codec tests run the byte table both ways, against itself, against Qt's
 * converter and against literal bytes, while the parameterised suite covers text that has no
 * cp1251 form. The fold tests list the capital and small pairs and require other bytes to stay
 * put, and the collation test then ties the weights to that fold. Expected bytes in the later
 * tests come from cp(), so its results are pinned to literal bytes first.
 */
#include "StoreTestSupport.h"
#include "store/Cp1251.h"
#include "store/StoreError.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <set>

using storetest::cp;

namespace
{

// Byte b stands at index b, so comparing whole arrays also catches a value that came back in the
// wrong place.
QByteArray allBytes()
{
    QByteArray bytes(256, '\0');
    for (int b = 0; b < 256; ++b)
        bytes[b] = char(b);
    return bytes;
}

} // namespace

TEST(Cp1251Codec, EveryByteRoundTripsThroughUnicode)
{
    // A repeated character would leave two bytes with one encoding, and the way back could restore
    // only one of them. 256 distinct characters make the table reversible.
    std::set<char16_t> seen;
    for (int b = 0; b < 256; ++b) {
        const char16_t u = cp1251::toUnicode(static_cast<unsigned char>(b));
        EXPECT_TRUE(seen.insert(u).second) << "two bytes decode to U+" << std::hex << int(u);
        QByteArray back;
        qsizetype bad = -7;
        ASSERT_TRUE(cp1251::fromUnicode(QString(QChar(u)), back, &bad)) << "byte " << b;
        EXPECT_EQ(back, QByteArray(1, char(b))) << "byte " << b;
    }

    const QByteArray bytes = allBytes();
    const QString text = cp1251::toUnicode(bytes);
    // One UTF-16 unit a byte: a place in the bytes is the same place in the
    // text, which the search window's marked match relies on.
    ASSERT_EQ(text.size(), 256);
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(text[b].unicode(), cp1251::toUnicode(static_cast<unsigned char>(b)));
    QByteArray back;
    ASSERT_TRUE(cp1251::fromUnicode(text, back));
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(cp1251::fromUnicodeOrThrow(text), bytes);
}

TEST(Cp1251Codec, TableMatchesQtsOwnConverter)
{
    QStringDecoder decoder("windows-1251");
    // Qt leaves the decoder invalid when it has no converter of that name, which says nothing
    // about our table, so the test is skipped instead of failed.
    if (!decoder.isValid())
        GTEST_SKIP() << "this Qt was built without a windows-1251 converter (no ICU)";
    for (int b = 0; b < 256; ++b) {
        const char c = char(b);
        const QString expected = decoder.decode(QByteArrayView(&c, 1));
        ASSERT_EQ(expected.size(), 1) << "byte " << b;
        EXPECT_EQ(cp1251::toUnicode(static_cast<unsigned char>(b)), expected[0].unicode())
            << "byte 0x" << std::hex << b;
    }
    QStringEncoder encoder("windows-1251");
    ASSERT_TRUE(encoder.isValid());
    const QString text = cp1251::toUnicode(allBytes());
    // encode() returns a proxy that converts only when it is turned into a QByteArray, hence the
    // explicit construction.
    EXPECT_EQ(QByteArray(encoder.encode(text)), allBytes());
}

TEST(Cp1251Codec, UnassignedByte98IsU0098BothWays)
{
    // windows-1251 gives 0x98 no character. Mapping it to the control code of the same number
    // keeps the table at 256 distinct entries, so a file holding that byte survives a round trip.
    EXPECT_EQ(cp1251::toUnicode(static_cast<unsigned char>(0x98)), u'\u0098');
    QByteArray out;
    ASSERT_TRUE(cp1251::fromUnicode(QString(QChar(0x98)), out));
    EXPECT_EQ(out, QByteArray("\x98"));
}

TEST(Cp1251Codec, KnownCharactersEncodeToTheirBytes)
{
    // A few landmarks of the upper half, so that a shifted table cannot pass.
    EXPECT_EQ(cp("€"), QByteArray("\x88"));
    EXPECT_EQ(cp("Ё"), QByteArray("\xA8"));
    EXPECT_EQ(cp("ё"), QByteArray("\xB8"));
    EXPECT_EQ(cp("№"), QByteArray("\xB9"));
    // The ends of both runs: А-Я fill 0xC0 to 0xDF and а-я fill 0xE0 to 0xFF, so a small letter is
    // its capital plus 32 here. The pairs below don't keep that distance: Ђђ are 16 apart and Ґґ
    // 15.
    EXPECT_EQ(cp("АЯая"), QByteArray("\xC0\xDF\xE0\xFF"));
    EXPECT_EQ(cp("Ђђ"), QByteArray("\x80\x90"));
    EXPECT_EQ(cp("Ґґ"), QByteArray("\xA5\xB4"));
    EXPECT_EQ(cp("?"), QByteArray("?"));
}

struct Unencodable {
    // Becomes part of the gtest test name, so it must be unique within the suite and hold only
    // ASCII letters and digits.
    const char *name;
    QString text;
    // Counted in UTF-16 units, not in UTF-8 bytes: "abcł" gives 3, and in "a😀b" the emoji takes
    // units 1 and 2 and is reported at 1, its high surrogate.
    qsizetype badIndex;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Unencodable.
static void PrintTo(const Unencodable &c, std::ostream *os)
{
    *os << c.name;
}

class Cp1251Unencodable : public testing::TestWithParam<Unencodable>
{
};

TEST_P(Cp1251Unencodable, IsReportedWithItsIndexNeverReplaced)
{
    const Unencodable &c = GetParam();
    QByteArray out;
    // No case expects -7, so a call that fails without setting the index is caught too.
    qsizetype bad = -7;
    EXPECT_FALSE(cp1251::fromUnicode(c.text, out, &bad));
    EXPECT_EQ(bad, c.badIndex);
    // Callable without asking for the index.
    QByteArray out2;
    EXPECT_FALSE(cp1251::fromUnicode(c.text, out2));

    // A plain EXPECT_THROW could neither show the bytes that were wrongly produced nor look at the
    // message.
    try {
        const QByteArray replaced = cp1251::fromUnicodeOrThrow(c.text);
        ADD_FAILURE() << "encoded instead of failing: " << testing::PrintToString(replaced);
    } catch (const StoreError &e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Characters, Cp1251Unencodable,
    testing::Values(Unencodable{"PolishL", QString::fromUtf8("abcł"), 3},
                    Unencodable{"Cjk", QString::fromUtf8("дом中"), 3},
                    Unencodable{"FirstOfTwo", QString::fromUtf8("中ł"), 0},
                    Unencodable{"EmojiSurrogatePair", QString::fromUtf8("a😀b"), 1},
                    Unencodable{"EmojiAfterEncodableEuro", QString::fromUtf8("€€😀"), 2},
                    Unencodable{"LoneHighSurrogate", QStringLiteral("xy") + QChar(0xD800), 2},
                    Unencodable{"ReplacementCharacter", QString::fromUtf8("Привет\uFFFD"), 6},
                    Unencodable{"AfterQuestionMark", QString::fromUtf8("?ł"), 1}),
    [](const testing::TestParamInfo<Unencodable> &info) { return std::string(info.param.name); });

TEST(Cp1251Fold, EveryLetterPairOfTheCodePageFolds)
{
    std::vector<std::pair<unsigned char, unsigned char>> pairs;
    for (int c = 'A'; c <= 'Z'; ++c)
        pairs.emplace_back(c, c + 32);
    for (int c = 0xC0; c <= 0xDF; ++c) // А-Я to а-я
        pairs.emplace_back(c, c + 32);
    // These letters lie outside the two runs and have no common distance (Ѕѕ are neighbours, 0xBD
    // and 0xBE), so both bytes are taken from the encoded pair.
    const char *const cyrillicPairs[] = {"Ёё", "Ђђ", "Ѓѓ", "Љљ", "Њњ", "Ќќ", "Ћћ", "Џџ",
                                         "Ўў", "Јј", "Ґґ", "Єє", "Її", "Іі", "Ѕѕ"};
    for (const char *p : cyrillicPairs) {
        const QByteArray b = cp(p);
        ASSERT_EQ(b.size(), 2) << p;
        pairs.emplace_back(static_cast<unsigned char>(b[0]), static_cast<unsigned char>(b[1]));
    }
    ASSERT_EQ(pairs.size(), 26u + 32u + 15u);

    std::set<unsigned char> capitals;
    for (auto [upper, lower] : pairs) {
        capitals.insert(upper);
        EXPECT_EQ(int(cp1251::fold(upper)), int(lower)) << "capital 0x" << std::hex << int(upper);
        EXPECT_EQ(int(cp1251::foldTable()[upper]), int(lower));
        // A small letter folds to itself, so folding twice gives the same as folding once.
        EXPECT_EQ(int(cp1251::fold(lower)), int(lower)) << "small 0x" << std::hex << int(lower);
    }
    // The 183 bytes left after the 73 capitals, small letters included, must map to themselves.
    for (int b = 0; b < 256; ++b) {
        if (!capitals.count(static_cast<unsigned char>(b))) {
            EXPECT_EQ(int(cp1251::fold(static_cast<unsigned char>(b))), b)
                << "byte 0x" << std::hex << b << " is no capital letter and must stay";
        }
    }
}

struct FoldedPair {
    const char *a;
    const char *b;
    bool equal;
};

TEST(Cp1251Fold, EqualsFoldedComparesWithoutRegardToCase)
{
    // "@" and "`", like "[" and "{", are 32 apart just as Latin letter pairs are, so a fold that
    // adds 32 beyond A-Z fails here.
    const FoldedPair cases[] = {
        {"", "", true},         {"abc", "ABC", true},   {"Ёжик", "ёЖИК", true},
        {"Ўрок", "ўРОК", true}, {"Їжак", "їжак", true}, {"Zebra", "zEBRA", true},
        {"е", "ё", false},      {"Е", "ё", false},      {"abc", "ab", false},
        {"ab", "abc", false},   {"a-b", "a_b", false},  {"@", "`", false},
        {"[", "{", false},      {"abc ", "abc", false}, {"щ", "Ш", false},
    };
    for (const FoldedPair &c : cases) {
        EXPECT_EQ(cp1251::equalsFolded(cp(c.a), cp(c.b)), c.equal) << c.a << " vs " << c.b;
        // Swapped as well, so that a shorter first argument and a shorter second one are both
        // tried.
        EXPECT_EQ(cp1251::equalsFolded(cp(c.b), cp(c.a)), c.equal) << c.b << " vs " << c.a;
    }
}

TEST(Cp1251Collation, FoldsCaseAndFilesYoBetweenYeAndZhe)
{
    // Two bytes must weigh the same exactly when they fold together; otherwise sorting and
    // case-blind comparison would disagree about which names are equal.
    const auto &w = cp1251::collationTable();
    const auto &f = cp1251::foldTable();
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b)
            if ((f[a] == f[b]) != (w[a] == w[b]))
                ADD_FAILURE() << "bytes 0x" << std::hex << a << " and 0x" << b
                              << (f[a] == f[b] ? " fold together but weigh differently"
                                               : " fold apart but weigh the same");
    const auto weight = [&](const char *letter) {
        return w[static_cast<unsigned char>(cp(letter)[0])];
    };
    // а < б < ... < я, with ё after е and before ж
    const char *const order[] = {"а", "б", "в", "г", "д", "е", "ё", "ж", "з", "и", "й",
                                 "к", "л", "м", "н", "о", "п", "р", "с", "т", "у", "ф",
                                 "х", "ц", "ч", "ш", "щ", "ъ", "ы", "ь", "э", "ю", "я"};
    // Neighbours are enough, since "less than" carries along the chain. Raw byte order would fail:
    // ё is 0xB8, below а at 0xE0.
    for (size_t i = 1; i < std::size(order); ++i)
        EXPECT_LT(weight(order[i - 1]), weight(order[i])) << order[i - 1] << " < " << order[i];
    // Nothing of the Russian alphabet sits between е and ё.
    for (int b = 0; b < 256; ++b)
        if (w[b] > weight("е") && w[b] < weight("ё"))
            ADD_FAILURE() << "byte 0x" << std::hex << b << " sorts between е and ё";
    EXPECT_LT(w['z'], weight("а"));
    // By byte value 'a' (0x61) comes after 'Z' (0x5A); it sorts first only because the weights
    // ignore case.
    EXPECT_LT(w['a'], w['Z']);
}
