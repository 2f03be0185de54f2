#pragma once

// FileNames: which names a dictionary file may take. A dictionary is copied
// between systems (made on Linux, opened on Windows), so a name that either
// system refuses is refused on both, before anything is created: Windows
// takes CON, NUL, COM1 and the like for its devices (whatever the extension),
// drops a trailing dot or space, and refuses a handful of characters.

#include <QString>

namespace filenames
{

/// Why \a name cannot be the name of a file in a folder on every system the
/// program runs on, as the end of a sentence («имя не может …»); empty when
/// it can. \a name is the whole name or the part before an extension that
/// the caller adds.
QString whyNotPortable(const QString &name);

} // namespace filenames
