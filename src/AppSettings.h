#pragma once

#include <QChar>
#include <QDir>
#include <QSettings>
#include <QString>

#include <memory>

/// Where the program keeps its one setting ("LastDict").
///
/// A copy that has a file "lexomir.ini" beside the program, as the portable
/// copy is unpacked, keeps the setting in that file, so that it never opens
/// (and changes) the dictionary of an installed copy on the same machine.
/// Every other copy keeps it in the per-user store of the system: on Windows
/// the registry value under HKEY_CURRENT_USER\Software\Veltrano\Lexomir.
namespace appSettings
{

/// The name of the portable copy's settings file.
inline const QString kIniName = QStringLiteral("lexomir.ini");

/// "lexomir.ini" in \a programDir when it is a file there that this user
/// can write; empty otherwise (then the per-user store holds the setting).
QString portableIniIn(const QString &programDir);

/// The store of this run's setting: the file of portableIniIn() beside the
/// program (appPaths::programDir()) when there is one, else the per-user
/// store for organisation "Veltrano", application "Lexomir".
std::unique_ptr<QSettings> open();

/// \a path as the setting keeps it and the user reads it: with \a separator
/// (the system's own) between the folders.
QString storedPath(const QString &path, QChar separator = QDir::separator());

/// The path that a stored value names, with Qt's '/' between the folders
/// where the system's own separator is another; a name on a system whose
/// separator is '/' keeps every character it has.
QString loadedPath(const QString &stored, QChar separator = QDir::separator());

} // namespace appSettings
