#pragma once

#include <QString>

/// Where the program keeps its dictionaries.
///
/// A folder "Dict" beside the program file that the user can write to (a
/// portable copy, an install into a folder of one's own, the build folder) is
/// the dictionary folder. Otherwise, as in a system-wide install, the folder is
/// "Dict" in the user's own data folder, which prepareDictDir() creates and
/// seeds with the installed sample dictionary. The choice is made once per run,
/// on the first call that needs it. Tests move both folders somewhere harmless.
namespace appPaths
{

/// The folder of the program file, or the one set by setProgramDir().
QString programDir();

/// "Dict" beside the program.
QString portableDictDir();

/// The user's data folder (QStandardPaths::AppDataLocation), or the folder
/// set by setUserDataDir(); empty when the system names none.
QString userDataDir();

/// "Dict" in the user's data folder (QStandardPaths::AppDataLocation), or in
/// the folder set by setUserDataDir(); empty when the system names none.
QString userDictDir();

/// The sample dictionary of a system-wide install, found from the program
/// file's folder (share/lexomir/Dict/main.dic beside bin).
QString installedSample();

/// The dictionary folder of this run: portableDictDir() when it is a folder
/// the user can create files in, userDictDir() otherwise.
QString dictDir();

/// The default dictionary, "main.dic" inside dictDir().
QString defaultDictionary();

/// Readies dictDir() for use: when it is the user's folder, creates the folder;
/// when "Dict" beside the program exists but cannot be written, copies every
/// ".dic" file of it there; and when the folder then holds no "main.dic",
/// copies the installed sample there, and with it the second sample
/// ("languages.dic", in UTF-8) that lies beside it. A file already there is
/// never replaced. Returns what went wrong, naming the folder, or an empty
/// string; the program goes on either way.
QString prepareDictDir();

/// What the user should be told once after prepareDictDir(): that the
/// dictionaries beside the program are read-only and where their copies
/// went. Empty when nothing was copied from beside the program.
QString seedNotice();

/// Makes programDir() answer \a dir instead of the real program folder; an
/// empty \a dir goes back to the real one. Meant for tests.
void setProgramDir(const QString &dir);

/// Makes the user's data folder \a dir instead of the system's; an empty
/// \a dir goes back to the system's. Meant for tests.
void setUserDataDir(const QString &dir);

} // namespace appPaths
