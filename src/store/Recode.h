#pragma once

// Recode: a whole dictionary rewritten from one encoding into the other,
// every line's text decoded and encoded again and nothing else changed.
//
// Windows-1251 into UTF-8 always goes: every byte of the code page has its
// character. UTF-8 into Windows-1251 is refused, with nothing changed, at the
// first line that holds a character the code page lacks, and when the lines
// would then be valid UTF-8 and so read back as UTF-8 at the next load.
//
// How the file says which encoding it has is the load's rule (see Codec.h):
// lines of ASCII alone read back as Windows-1251. Such a dictionary made
// UTF-8 gets the UTF-8 byte-order mark, the one sign of UTF-8 its bytes can
// carry.

#include "Codec.h"

class LineList;

namespace recode
{

/// How a file holds its text: the encoding and, for UTF-8, whether a
/// byte-order mark stands first.
struct Form {
    TextEncoding encoding = TextEncoding::Windows1251;
    bool byteOrderMark = false;
    bool operator==(const Form &) const = default;
};

/// The form \a lines hold now.
Form formOf(const LineList &lines) noexcept;

/// The form \a lines take converted into \a encoding: UTF-8 with its mark
/// only when no line holds anything but ASCII.
Form formFor(const LineList &lines, TextEncoding encoding) noexcept;

/// Rewrites \a lines into \a form. Throws StoreError of kind NotInCodePage
/// (failure::CannotRecode, naming the first line's entry and character, or
/// failure::RecodeReadsBack) when Windows-1251 cannot hold them; \a lines
/// are then as they were.
void recode(LineList &lines, Form form);

} // namespace recode
