#pragma once

// The points at which the store tests and the widget tests fail a save: the
// write anywhere from the first byte to the last (the last 16 KiB being
// what a buffered writer keeps back until it commits), the sync, the close
// and the rename.

#include "store/SafeFile.h"

namespace savefault
{

struct Point {
    const char *name;
    FileReplace::Step step;
    /// Where a write fault starts, given the size of the new contents.
    qint64 (*atByte)(qint64 newSize);

    /// Where the fault starts for a save of \a newSize bytes.
    qint64 byteFor(qint64 newSize) const { return atByte ? atByte(newSize) : 0; }
};

inline constexpr Point kPoints[] = {
    {"write at the first byte", FileReplace::Step::Write, [](qint64) { return qint64(0); }},
    {"write in the middle", FileReplace::Step::Write, [](qint64 n) { return n / 2; }},
    {"write in the last 16 KiB", FileReplace::Step::Write, [](qint64 n) { return n - 9000; }},
    {"write at the last byte", FileReplace::Step::Write, [](qint64 n) { return n - 1; }},
    {"sync", FileReplace::Step::Sync, nullptr},
    {"close", FileReplace::Step::Close, nullptr},
    {"rename", FileReplace::Step::Rename, nullptr},
};

} // namespace savefault
