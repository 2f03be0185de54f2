#pragma once

#include <QString>

/// Creates the file at \a path empty (or truncates it) and closes it. When the
/// system refuses, throws StoreError with the system's own short text for the
/// reason: "File not found", "Invalid filename" (a missing folder), "Too many
/// open files", "File access denied", or "I/O error <code>".
void createEmptyFile(const QString &path);

/// The text createEmptyFile reports for the C library's error number
/// \a errorNumber; \a folderExists tells whether the file's folder exists.
QString createErrorText(int errorNumber, bool folderExists);
