#pragma once

// Helpers for the store tests: line lists from bytes and back, on top of the
// file and byte helpers every test shares.

#include "store/LineList.h"
#include "store/Parallel.h"
#include "store/StoreError.h"
#include "support/TestKit.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace storetest
{

using testkit::cp;
using testkit::readFile;
using testkit::visible;
using testkit::writeFile;

/// Each of the UTF-8 strings \a utf8 in Windows-1251, in a container of type
/// \a Out (a list of lines, of names, of dictionary items).
template <class Out = std::vector<QByteArray>, class Utf8List> Out cpEach(const Utf8List &utf8)
{
    Out out;
    for (const char *s : utf8)
        out.push_back(cp(s));
    return out;
}
template <class Out = std::vector<QByteArray>> Out cpEach(std::initializer_list<const char *> utf8)
{
    return cpEach<Out, std::initializer_list<const char *>>(utf8);
}

/// Whether the work done while \a forced lived took the path its \a threshold
/// forces: two threads or more for 0 or 1, one thread for any higher one.
inline testing::AssertionResult tookForcedPath(const parallel::ScopedThreshold &forced,
                                               std::size_t threshold)
{
    const unsigned used = forced.threadsUsed();
    if (threshold <= 1 ? used >= 2 : used == 1)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "threshold " << threshold << " ran the work on " << used << " thread(s)";
}

/// The UTF-8 lines \a utf8 in Windows-1251.
inline std::vector<QByteArray> cpLines(std::initializer_list<const char *> utf8)
{
    return cpEach(utf8);
}

inline std::vector<QByteArray> linesOf(const LineList &list)
{
    std::vector<QByteArray> out;
    for (qsizetype i = 0; i < list.count(); ++i)
        out.push_back(list.line(i).toByteArray());
    return out;
}

inline LineList listOf(const QByteArray &text)
{
    LineList list;
    list.setText(text);
    return list;
}

/// A dictionary of \a words entries, two lines each: large enough that a
/// save writes it in several pieces.
inline QByteArray dictionaryOf(int words)
{
    QByteArray text;
    for (int i = 0; i < words; ++i) {
        const QByteArray word = cp("слово") + QByteArray::number(i);
        text +=
            word + "= \r\n" + word + cp("Desc=значение номер ") + QByteArray::number(i) + ";\r\n";
    }
    return text;
}

/// Runs \a call expecting a StoreError whose message contains \a needle.
template <class Call> void expectRefused(Call &&call, const QString &needle)
{
    try {
        call();
        ADD_FAILURE() << "no refusal";
    } catch (const StoreError &e) {
        EXPECT_TRUE(e.message().contains(needle)) << e.what();
    }
}

/// Runs \a call expecting a StoreError of \a kind whose message contains
/// \a needle (any message when empty).
template <class Call>
void expectRefused(Call &&call, StoreError::Kind kind, const QString &needle = {})
{
    try {
        call();
        ADD_FAILURE() << "no refusal";
    } catch (const StoreError &e) {
        EXPECT_EQ(e.kind(), kind) << e.what();
        EXPECT_TRUE(e.message().contains(needle)) << e.what();
    }
}

} // namespace storetest
