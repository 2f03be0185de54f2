#pragma once

// The real reader of a format, for a test that hands our output to it
// (pdftotext for PDF, say): the system's own program, or, in the Windows
// build run under Wine, the one of the Linux system beneath. Wine starts a
// Linux program when asked to start one, but neither hands it the pipes of
// the Windows side nor lets that side wait for it: beneath Wine the tool runs
// through the Linux shell, which writes its output, its errors and at last
// its exit code into files that the test waits for. Such a program is given
// a file by its Linux path.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <optional>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace hosttool
{

namespace detail
{

inline std::optional<QByteArray> readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

#ifdef Q_OS_WIN
/// Wine's own calls from a Linux path to a Windows one and back; null on
/// Windows itself.
inline QString dosPathOf(const QByteArray &unixPath)
{
    using ToDos = WCHAR *(CDECL *)(const char *);
    const auto toDos = reinterpret_cast<ToDos>(reinterpret_cast<void *>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    WCHAR *dos = toDos ? toDos(unixPath.constData()) : nullptr;
    if (!dos)
        return QString();
    const QString path = QString::fromWCharArray(dos);
    ::HeapFree(::GetProcessHeap(), 0, dos);
    return path;
}

inline QString unixPathOf(const QString &file)
{
    using ToUnix = char *(CDECL *)(const WCHAR *);
    const auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void *>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    const QString native = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
    char *unix = toUnix ? toUnix(reinterpret_cast<const WCHAR *>(native.utf16())) : nullptr;
    if (!unix)
        return QString();
    const QString path = QString::fromUtf8(unix);
    ::HeapFree(::GetProcessHeap(), 0, unix);
    return path;
}
#endif

} // namespace detail

struct Tool {
    /// The program as this process starts it; beneath Wine, its Linux path.
    QString program;
    /// A Linux program run from under Wine.
    bool beneathWine = false;
    /// Beneath Wine: the Linux shell, as this process names it.
    QString shell;

    /// How the tool is to be given \a file. Beneath Wine, its Linux path;
    /// a name that the Linux side might read in another encoding than Wine
    /// writes is first given an ASCII copy beside it.
    QString argumentFor(const QString &file) const
    {
#ifdef Q_OS_WIN
        if (!beneathWine)
            return QDir::toNativeSeparators(file);
        QString readable = file;
        const QString name = QFileInfo(file).fileName();
        if (std::any_of(name.begin(), name.end(),
                        [](QChar c) { return c.unicode() > 127 || c == u' '; })) {
            readable = QFileInfo(file).dir().filePath(QStringLiteral("host-tool-input.") +
                                                      QFileInfo(file).suffix());
            QFile::remove(readable);
            if (!QFile::copy(file, readable))
                return QString();
        }
        return detail::unixPathOf(readable);
#else
        return file;
#endif
    }

    /// Runs the tool with \a arguments to its end: its standard output, or
    /// nothing when it could not run or failed, with the reason in \a why.
    std::optional<QByteArray> run(const QStringList &arguments, QString *why = nullptr,
                                  int timeoutMs = 60000) const
    {
        const auto failed = [&](const QString &reason) -> std::optional<QByteArray> {
            if (why)
                *why = reason;
            return std::nullopt;
        };
        if (!beneathWine) {
            QProcess process;
            process.start(program, arguments);
            if (!process.waitForFinished(timeoutMs) ||
                process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
                return failed(QString::fromLocal8Bit(process.readAllStandardError()) +
                              process.errorString());
            return process.readAllStandardOutput();
        }
#ifdef Q_OS_WIN
        QTemporaryDir results;
        if (!results.isValid())
            return failed(QStringLiteral("no folder for the tool's results"));
        const QString out = results.filePath(QStringLiteral("out"));
        const QString err = results.filePath(QStringLiteral("err"));
        const QString code = results.filePath(QStringLiteral("code"));
        // The exit code is written last, and whole: its file says the tool is done.
        const QString script = QStringLiteral("out=$1 err=$2 code=$3; shift 3; \"$@\" >\"$out\" "
                                              "2>\"$err\"; echo $? >\"$code.part\"; "
                                              "mv \"$code.part\" \"$code\"");
        QStringList shellArguments{QStringLiteral("-c"),
                                   script,
                                   QStringLiteral("sh"),
                                   detail::unixPathOf(out),
                                   detail::unixPathOf(err),
                                   detail::unixPathOf(code),
                                   program};
        shellArguments += arguments;
        if (!QProcess::startDetached(shell, shellArguments))
            return failed(QStringLiteral("Wine did not start ") + shell);
        const QDeadlineTimer deadline(timeoutMs);
        while (!QFileInfo::exists(code)) {
            if (deadline.hasExpired())
                return failed(program + QStringLiteral(" did not end in time"));
            QThread::msleep(20);
        }
        const QByteArray exitCode = detail::readAll(code).value_or(QByteArray()).trimmed();
        if (exitCode != "0")
            return failed(QString::fromLocal8Bit(detail::readAll(err).value_or(QByteArray())) +
                          QStringLiteral(" (exit code ") + QString::fromLatin1(exitCode) +
                          QLatin1Char(')'));
        return detail::readAll(out);
#else
        return failed(QStringLiteral("no Wine here"));
#endif
    }
};

/// The program \a name: on the search path, else (under Wine) in the Linux
/// system's usual folders; nothing when neither has it.
inline std::optional<Tool> find(const QString &name)
{
    if (const QString found = QStandardPaths::findExecutable(name); !found.isEmpty())
        return Tool{found, false, QString()};
#ifdef Q_OS_WIN
    const QString shell = detail::dosPathOf("/bin/sh");
    if (shell.isEmpty() || !QFileInfo(shell).isFile())
        return std::nullopt; // Windows itself: no Linux beneath
    for (const char *folder : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
        const QByteArray unixPath = QByteArray(folder) + name.toUtf8();
        if (QFileInfo(detail::dosPathOf(unixPath)).isFile())
            return Tool{QString::fromUtf8(unixPath), true, shell};
    }
#endif
    return std::nullopt;
}

} // namespace hosttool
