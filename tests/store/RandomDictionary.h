#pragma once

// The random test data of the store tests, from one seeded generator each.
// Small random dictionaries for comparing the search and the check with a
// plain reference: few short names from a few letters in both cases (so
// names meet in other cases, «ё» beside «е»), with every odd line the
// format allows: lines without "=", an empty name, a name twice, a list line
// without its word, values without a last ";", empty items, a word named
// like another's list line. And random names and lines for comparing the
// name index with a scan.

#include "StoreTestSupport.h"

#include <QByteArray>

#include <random>
#include <string>
#include <vector>

namespace storetest
{

/// The seeded draws of the small dictionaries: a number below n, and a
/// short name over а, б, е, ё and x in both cases.
class SmallDraws
{
  public:
    explicit SmallDraws(unsigned seed) : rng_(seed) {}

    int pick(int n) { return int(rng_() % unsigned(n)); }

    QByteArray name()
    {
        // а А б Б е Е ё Ё x X
        static const char *const letters[] = {"\xE0", "\xC0", "\xE1", "\xC1", "\xE5",
                                              "\xC5", "\xB8", "\xA8", "x",    "X"};
        QByteArray n;
        const int length = 1 + pick(3);
        for (int k = 0; k < length; ++k)
            n += letters[pick(10)];
        return n;
    }

  private:
    std::mt19937 rng_;
};

inline QByteArray randomDictionary(unsigned seed, int lines)
{
    SmallDraws draw(seed);
    auto pick = [&](int n) { return draw.pick(n); };
    auto name = [&] { return draw.name(); };
    auto items = [&] {
        QByteArray v;
        const int count = pick(4);
        for (int k = 0; k < count; ++k)
            v += (pick(12) == 0 ? QByteArray() : name()) + ";";
        if (pick(10) == 0)
            v += name(); // no last ";"
        return v;
    };
    static const char *const suffixes[] = {"Desc", "Sin", "Ant", "DESC", "sin"};
    QByteArray text;
    for (int i = 0; i < lines; ++i) {
        QByteArray line;
        switch (pick(20)) {
        case 0:
            line = name(); // no "="
            break;
        case 1:
            line = "=" + items();
            break;
        case 2:
            line = name() + "Vir=" + items();
            break;
        case 3:
            line = name() + "VIR=" + items();
            break;
        case 4:
            line = name() + "=" + items();
            break;
        case 5:
            line = name() + "Desc= ";
            break;
        case 6:
        case 7:
        case 8:
        case 9:
            line = name() + "= ";
            break;
        default:
            line = name() + suffixes[pick(5)] + "=" + items();
            break;
        }
        text += line + "\r\n";
    }
    if (pick(3) == 0)
        text += "= \r\n";
    return text;
}

/// A small random dictionary in the layout a file usually has, each word's
/// line followed by its lists, with the odd layouts mixed in: lists before
/// their word, lists with no word, names twice, a list named in another
/// case than its word, a "word" line that holds no word, a stray line
/// between a word and its lists.
inline QByteArray orderedDictionary(unsigned seed, int words)
{
    SmallDraws draw(seed);
    auto pick = [&](int n) { return draw.pick(n); };
    auto name = [&] { return draw.name(); };
    auto items = [&] {
        QByteArray v;
        const int count = 1 + pick(3);
        for (int k = 0; k < count; ++k)
            v += name() + ";";
        return v;
    };
    // The name in another case: the same name to every lookup.
    auto otherCase = [&](const QByteArray &n) {
        QByteArray o = n;
        for (char &c : o) {
            const auto u = static_cast<unsigned char>(c);
            if (u == 0xE0 || u == 0xE1 || u == 0xE5)
                c = char(u - 0x20);
            else if (u == 0xB8)
                c = char(0xA8);
            else if (c == 'x')
                c = 'X';
        }
        return o;
    };
    static const char *const suffixes[] = {"Desc", "Sin", "Ant", "DESC", "sin", "aNT"};
    QByteArray text;
    for (int w = 0; w < words; ++w) {
        const QByteArray word = name();
        std::vector<QByteArray> lists;
        for (int k = 0; k < 3; ++k) {
            if (pick(3) != 0)
                lists.push_back((pick(8) == 0 ? otherCase(word) : word) +
                                suffixes[k + 3 * (pick(6) == 0)] + "=" + items());
        }
        const int layout = pick(12);
        QByteArray wordLine = word + (layout == 0 ? "=" + items() : QByteArray("= "));
        if (layout == 1) {
            for (const QByteArray &l : lists)
                text += l + "\r\n";
            text += wordLine + "\r\n";
            continue;
        }
        if (layout != 2) // 2: lists with no word line
            text += wordLine + "\r\n";
        if (layout == 3)
            text += name() + (pick(2) ? "= \r\n" : "Vir=" + items() + "\r\n");
        for (const QByteArray &l : lists) {
            text += l + "\r\n";
            if (layout == 4)
                text += l + "\r\n"; // twice
        }
    }
    return text;
}

/// Changes \a lines at random as a session of edits does: lines taken out,
/// replaced, put in and appended, so that the lines no longer lie in the
/// order the file held them, and some lie apart from the file's bytes.
inline void editAtRandom(LineList &lines, unsigned seed)
{
    std::mt19937 rng(seed);
    auto pick = [&](qsizetype n) { return qsizetype(rng() % std::size_t(n)); };
    const QList<QByteArray> pool = randomDictionary(seed + 7919, 40).split('\n');
    auto anyLine = [&] {
        QByteArray l = pool[pick(pool.size())];
        l.replace('\r', "");
        return l;
    };
    const qsizetype edits = lines.count() / 6 + 1;
    for (qsizetype e = 0; e < edits && lines.count() > 2; ++e) {
        switch (pick(4)) {
        case 0:
            lines.remove(pick(lines.count()));
            break;
        case 1:
            lines.replace(pick(lines.count()), anyLine());
            break;
        case 2:
            lines.insert(pick(lines.count() + 1), anyLine());
            break;
        default:
            lines.append(anyLine());
            break;
        }
    }
}

/// A small dictionary the search and the check are compared on, with what
/// it is, for failures.
struct SmallDictionary {
    std::string what;
    LineList lines;
};

/// Small dictionaries for \a seeds seeds: lines in random order, and in the
/// usual layout with the odd ones mixed in; each as loaded and after a
/// session of edits.
inline std::vector<SmallDictionary> smallDictionaries(unsigned seeds, int randomLines,
                                                      int orderedWords)
{
    std::vector<SmallDictionary> all;
    for (int variant = 0; variant < 4; ++variant) {
        for (unsigned seed = 1; seed <= seeds; ++seed) {
            LineList lines = listOf(variant % 2 == 0 ? randomDictionary(seed, randomLines)
                                                     : orderedDictionary(seed, orderedWords));
            if (variant >= 2)
                editAtRandom(lines, seed);
            all.push_back({"variant " + std::to_string(variant) + " seed " + std::to_string(seed),
                           std::move(lines)});
        }
    }
    return all;
}

/// Random names and lines for comparing the name index with a scan.
class RandomNames
{
  public:
    explicit RandomNames(unsigned seed) : rng_(seed) {}

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    /// A short name over a few letters in both cases (е, Е, ё, Ё among them),
    /// so that names collide often, in differing case.
    QByteArray name()
    {
        static const char letters[] = "aAbB\xE5\xC5\xB8\xA8\xA2\xA1";
        QByteArray s;
        const int len = below(4); // 0 to 3 letters: the empty name too
        for (int i = 0; i < len; ++i)
            s += letters[below(sizeof letters - 1)];
        return s;
    }
    QByteArray line()
    {
        const int kind = below(10);
        if (kind == 0)
            return name(); // no "=": never found by name
        return name() + '=' + QByteArray::number(below(1000));
    }

  private:
    std::mt19937 rng_;
};

} // namespace storetest
