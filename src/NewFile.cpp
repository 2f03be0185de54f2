// The one place that talks to the C library's file functions: Qt's QFile does
// not tell why an open failed, and the messages depend on the reason.
#include "NewFile.h"

#include "store/StoreError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <system_error>

QString createErrorText(int errorNumber, bool folderExists)
{
    switch (std::errc(errorNumber)) {
    case std::errc::no_such_file_or_directory:
        // A missing folder on the way is a bad path; a missing file at its end
        // (a dangling link, say) is a missing file.
        return folderExists ? QStringLiteral("File not found") : QStringLiteral("Invalid filename");
    case std::errc::not_a_directory:
        return QStringLiteral("Invalid filename");
    case std::errc::too_many_files_open:
    case std::errc::too_many_files_open_in_system:
        return QStringLiteral("Too many open files");
    case std::errc::permission_denied:
    case std::errc::operation_not_permitted:
    case std::errc::read_only_file_system:
    case std::errc::is_a_directory:
        return QStringLiteral("File access denied");
    default:
        return QStringLiteral("I/O error %1").arg(errorNumber);
    }
}

void createEmptyFile(const QString &path)
{
    // The C library would end the name at a NUL and create a shorter one:
    // refuse it as the system refuses any name it cannot hold.
    if (path.contains(QChar(0)))
        throw StoreError(createErrorText(int(std::errc::invalid_argument), true));
    errno = 0;
#ifdef _WIN32
    std::FILE *file = _wfopen(reinterpret_cast<const wchar_t *>(path.utf16()), L"wb");
#else
    std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
#endif
    if (!file) {
        const int error = errno;
        throw StoreError(createErrorText(error, QFileInfo(path).absoluteDir().exists()));
    }
    if (std::fclose(file) != 0) {
        const int error = errno;
        throw StoreError(createErrorText(error, true));
    }
}
