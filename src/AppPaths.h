#pragma once

#include <QString>

/// Where the program keeps its dictionaries: the folder "Dict" beside the
/// program file. Tests move the program folder somewhere harmless.
namespace appPaths
{

/// The folder of the program file, or the one set by setProgramDir().
QString programDir();

/// The dictionary folder, "Dict" inside programDir().
QString dictDir();

/// The default dictionary, "main.dic" inside dictDir().
QString defaultDictionary();

/// Makes programDir() answer \a dir instead of the real program folder; an
/// empty \a dir goes back to the real one. Meant for tests.
void setProgramDir(const QString &dir);

} // namespace appPaths
