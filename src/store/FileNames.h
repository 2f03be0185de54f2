#pragma once

// FileNames: which names a dictionary file may take. A dictionary is copied
// between systems (made on Linux, opened on Windows), so a name that either
// system refuses is refused on both, before anything is created: Windows
// takes CON, NUL, COM1 and the like for its devices (whatever the extension),
// drops a trailing dot or space, and refuses a handful of characters.

#include <QChar>
#include <QString>

namespace filenames
{

/// What keeps a name from being a file name on every system; the words for
/// it are made in Messages.
enum class NameProblem {
    None,
    LeavesTheFolder,    ///< a slash or backslash, or «.» / «..»
    ControlCharacter,   ///< \a character is below U+0020 or U+007F
    ForbiddenCharacter, ///< \a character is one of < > : " | ? *
    TrailingDotOrSpace,
    ReservedDevice, ///< \a device is the name Windows keeps (CON, NUL, COM1, …)
};

struct NameCheck {
    NameProblem problem = NameProblem::None;
    QChar character;
    QString device;
    bool operator==(const NameCheck &) const = default;
    explicit operator bool() const { return problem != NameProblem::None; }
};

/// Why \a name cannot be the name of a file in a folder on every system the
/// program runs on; a check with no problem when it can. \a name is the
/// whole name or the part before an extension that the caller adds.
NameCheck whyNotPortable(const QString &name);

} // namespace filenames
