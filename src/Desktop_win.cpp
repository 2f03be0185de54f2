// The terminal: a program built for the windows subsystem starts with no
// console, and the console that cmd has is not its own: GetStdHandle names
// only what cmd redirected, and the console must be attached before it can be
// written. The running mark: a named mutex that the uninstaller looks for.
#include "Desktop.h"
#include "ProgramName.h"

#include <QByteArray>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace desktop
{

namespace
{

bool isUsable(HANDLE h)
{
    return h != nullptr && h != INVALID_HANDLE_VALUE && ::GetFileType(h) != FILE_TYPE_UNKNOWN;
}

bool writeConsole(HANDLE h, const QString &text)
{
    // The console takes UTF-16 as it is, whatever its code page.
    DWORD written = 0;
    return ::WriteConsoleW(h, reinterpret_cast<const wchar_t *>(text.utf16()), DWORD(text.size()),
                           &written, nullptr) != 0;
}

bool writeTo(HANDLE h, const QString &text)
{
    if (DWORD mode = 0; ::GetConsoleMode(h, &mode))
        return writeConsole(h, text);
    // A file or a pipe: UTF-8, as the other programs of the pipe read it.
    const QByteArray bytes = text.toUtf8();
    DWORD written = 0;
    return ::WriteFile(h, bytes.constData(), DWORD(bytes.size()), &written, nullptr) != 0 &&
           written == DWORD(bytes.size());
}

} // namespace

void writeToTerminal(const QString &text, bool error)
{
    const DWORD which = error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
    if (const HANDLE redirected = ::GetStdHandle(which);
        isUsable(redirected) && writeTo(redirected, text))
        return;
    if (::AttachConsole(ATTACH_PARENT_PROCESS)) {
        const HANDLE out =
            ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (isUsable(out)) {
            // cmd does not wait for a windowed program and has shown its prompt
            // already: the text starts on a line of its own.
            const bool shown = writeConsole(out, QStringLiteral("\r\n") + text);
            ::CloseHandle(out);
            ::FreeConsole();
            if (shown)
                return;
        } else {
            ::FreeConsole();
        }
    }
    // Started from a shortcut or Explorer: no console to write to.
    const QString caption = programname::title();
    ::MessageBoxW(nullptr, reinterpret_cast<const wchar_t *>(text.utf16()),
                  reinterpret_cast<const wchar_t *>(caption.utf16()),
                  MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}

void markRunning()
{
    // Held until the process ends, when the system closes it; a second copy
    // opens the same one, which is as good.
    static const HANDLE mark = ::CreateMutexW(nullptr, FALSE, L"Veltrano.Lexomir");
    (void)mark;
}

} // namespace desktop
