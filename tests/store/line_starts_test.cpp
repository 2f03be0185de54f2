// The packed line starts against a plain array under the changes a list
// makes: blocks that must turn wide (a long line, a changed line far past the
// file, a start below the block's first), lines put in and taken out at and
// around block edges, and copies that must not see each other's changes.

#include "store/LineStarts.h"
#include "store/SharedArray.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{

void expectSame(const LineStarts &packed, const std::vector<std::uint32_t> &plain)
{
    ASSERT_EQ(packed.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(packed[i], plain[i]) << "line " << i;
}

LineStarts packedOf(const std::vector<std::uint32_t> &plain)
{
    UninitVector<std::uint32_t> starts(plain.begin(), plain.end());
    return LineStarts(starts);
}

// Starts as a file's lines give them: rising, each line \a typical bytes or
// so, with now and then one far longer than 64 KiB.
std::vector<std::uint32_t> fileStarts(std::mt19937 &rng, std::size_t lines, bool longLines)
{
    std::vector<std::uint32_t> out;
    std::uint32_t at = 0;
    for (std::size_t i = 0; i < lines; ++i) {
        out.push_back(at);
        at += 2 + rng() % 80;
        if (longLines && rng() % 150 == 0)
            at += 70000 + rng() % 100000;
    }
    return out;
}

} // namespace

TEST(LineStarts, PacksWhatAFileGivesAndAnythingElse)
{
    std::mt19937 rng(7);
    struct Case {
        const char *name;
        std::vector<std::uint32_t> starts;
    };
    std::vector<std::uint32_t> falling;
    for (std::uint32_t i = 0; i < 300; ++i)
        falling.push_back(4000000000u - i * 3);
    std::vector<std::uint32_t> random;
    for (int i = 0; i < 500; ++i)
        random.push_back(std::uint32_t(rng()));
    const Case cases[] = {
        {"empty", {}},
        {"one line", {0}},
        {"one block less one", fileStarts(rng, 63, false)},
        {"one block", fileStarts(rng, 64, false)},
        {"one block and one", fileStarts(rng, 65, false)},
        {"short lines", fileStarts(rng, 5000, false)},
        {"long lines among them", fileStarts(rng, 5000, true)},
        {"near the top of the range", falling},
        {"anywhere", random},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectSame(packedOf(c.starts), c.starts);
    }
}

TEST(LineStarts, ChangesGiveWhatAPlainArrayGives)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::vector<std::uint32_t> plain = fileStarts(rng, 700, seed == 2);
        LineStarts packed = packedOf(plain);
        // Changed lines lie past the file, far beyond any block's reach.
        std::uint32_t changed = plain.empty() ? 0 : plain.back() + 1000000;
        auto someStart = [&]() -> std::uint32_t {
            switch (rng() % 3) {
            case 0:
                return changed += 1 + rng() % 50;
            case 1:
                return plain.empty() ? 0 : plain[rng() % plain.size()] + rng() % 100;
            default:
                return std::uint32_t(rng());
            }
        };
        for (int step = 0; step < 3000; ++step) {
            const std::size_t n = plain.size();
            // Edges of blocks get their share of the changes.
            std::size_t at = n ? rng() % n : 0;
            if (n && rng() % 4 == 0)
                at = std::min<std::size_t>(n - 1, (rng() % (n / 64 + 1)) * 64 + rng() % 3);
            switch (rng() % 4) {
            case 0:
                if (n) {
                    const std::uint32_t s = someStart();
                    plain[at] = s;
                    packed.set(at, s);
                }
                break;
            case 1: {
                const std::uint32_t s = someStart();
                plain.push_back(s);
                packed.push_back(s);
                break;
            }
            case 2: {
                const std::size_t where = rng() % (n + 1);
                const std::uint32_t s = someStart();
                plain.insert(plain.begin() + std::ptrdiff_t(where), s);
                packed.insert(where, s);
                break;
            }
            default:
                if (n) {
                    plain.erase(plain.begin() + std::ptrdiff_t(at));
                    packed.erase(at);
                }
                break;
            }
            if (step % 100 == 0)
                expectSame(packed, plain);
        }
        expectSame(packed, plain);
    }
}

TEST(LineStarts, ACopyKeepsItsStartsWhileTheOtherChanges)
{
    std::mt19937 rng(11);
    const std::vector<std::uint32_t> plain = fileStarts(rng, 300, false);
    SharedArray<LineStarts> list(packedOf(plain));
    const SharedArray<LineStarts> snapshot = list;
    list.own().set(5, 99999999);
    list.own().erase(70);
    list.own().push_back(1);
    expectSame(*snapshot, plain);
    EXPECT_EQ(list[5], 99999999u);
    EXPECT_EQ(list.size(), plain.size());
}
