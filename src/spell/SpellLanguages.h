#pragma once

// SpellLanguages: the Hunspell dictionaries installed on this machine, and
// which of them check the spelling of which dictionary file.
//
// A Hunspell dictionary is a pair NAME.aff and NAME.dic in one folder; NAME
// (ru_RU, en_US, de_DE_frami) is its language code here. The folders are the
// system's (/usr/share/hunspell on Linux), or "hunspell" beside the program
// on Windows, where the installer puts them; a test points them elsewhere.

#include <QList>
#include <QString>
#include <QStringList>

namespace spell
{

struct Language {
    QString code;     ///< the file name without .aff
    QString affPath;  ///< NAME.aff
    QString dicPath;  ///< NAME.dic beside it
    QString encoding; ///< the .aff's SET; ISO8859-1 where it names none, as Hunspell reads it

    /// How the languages window lists it: the language's own name and the code.
    QString caption() const;
};

/// The folders searched for Hunspell dictionaries, in order.
QStringList searchPath();
/// Makes searchPath() answer \a folders; an empty list goes back to the
/// system's folders. Meant for tests.
void setSearchPath(const QStringList &folders);

/// The SET of the .aff file \a affPath (the first line that starts with
/// "SET"), or ISO8859-1 when it has none, as Hunspell reads it.
QString affEncoding(const QString &affPath);

/// Every dictionary in searchPath() whose .aff and .dic are both there and
/// whose encoding SpellCodec converts, sorted by code; a code met in two
/// folders is the first folder's.
QList<Language> installedLanguages();

/// What checks a dictionary that has no choice of its own: a Russian and an
/// English language among \a installed (ru_RU and en_US when they are there).
QStringList defaultLanguages(const QList<Language> &installed);

/// Why nothing can be checked, for the languages window: no Hunspell
/// dictionary in any of the folders, which it names.
QString noLanguagesReason();

/// The languages chosen for the dictionary file \a dictPath, remembered in
/// the settings; defaultLanguages() when none were ever chosen for it. A
/// language no longer installed is left out.
QStringList languagesFor(const QString &dictPath);
/// Remembers \a codes (possibly none) for \a dictPath.
void setLanguagesFor(const QString &dictPath, const QStringList &codes);

} // namespace spell
