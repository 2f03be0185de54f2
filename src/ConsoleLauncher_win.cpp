// lexomir.com: the console's way into lexomir.exe.
//
// lexomir.exe is a windowed program, and cmd neither waits for such a program
// nor gives it its console: `lexomir --help` would show the prompt first and
// the text after it. This small console program sits beside lexomir.exe,
// where cmd finds it first (".COM" comes before ".EXE" in PATHEXT). It starts
// lexomir.exe with the same arguments, passes on what that writes, waits for
// it and ends with its exit code, so that the console reads the lines in
// order and `if errorlevel` sees the real result. A shortcut, Explorer and
// the .dic file type start lexomir.exe itself, with no console at all.
//
// lexomir.exe writes UTF-8 into a pipe or a file. Into a console the text
// goes as UTF-16 through WriteConsoleW, so every character shows whatever the
// console's code page; redirected by the user, the bytes go to the file as
// they are.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace
{

/// Exit code when lexomir.exe cannot be started at all (cmd's own code for a
/// command it cannot run).
constexpr DWORD kCannotStart = 9009;

bool isConsole(HANDLE h)
{
    DWORD mode = 0;
    return h != nullptr && h != INVALID_HANDLE_VALUE && ::GetConsoleMode(h, &mode) != 0;
}

void writeConsole(HANDLE console, const std::wstring &text)
{
    // WriteConsoleW may take less than it is given; what is left follows.
    const wchar_t *at = text.data();
    DWORD left = DWORD(text.size());
    while (left > 0) {
        DWORD written = 0;
        if (!::WriteConsoleW(console, at, left, &written, nullptr) || written == 0)
            return;
        at += written;
        left -= written;
    }
}

std::wstring fromUtf8(const char *bytes, int size)
{
    if (size <= 0)
        return {};
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, bytes, size, nullptr, 0);
    std::wstring text(std::size_t(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, bytes, size, text.data(), length);
    return text;
}

/// How many of the \a size bytes at \a bytes end on a whole UTF-8 character:
/// a character cut by the end of a read waits for the rest.
int wholeCharacters(const char *bytes, int size)
{
    int start = size;
    while (start > 0 && size - start < 3 &&
           (static_cast<unsigned char>(bytes[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start == 0)
        return size;
    const auto lead = static_cast<unsigned char>(bytes[start - 1]);
    const int needed = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return size - (start - 1) < needed ? start - 1 : size;
}

/// One of the program's outputs on its way to a console.
struct Relay {
    HANDLE pipe = nullptr;    // the end this program reads
    HANDLE console = nullptr; // where the text goes
};

DWORD WINAPI relay(void *parameter)
{
    const Relay &r = *static_cast<const Relay *>(parameter);
    std::string pending;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(r.pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        pending.append(buffer, got);
        const int whole = wholeCharacters(pending.data(), int(pending.size()));
        writeConsole(r.console, fromUtf8(pending.data(), whole));
        pending.erase(0, std::size_t(whole));
    }
    // A cut character at the very end shows as the replacement mark.
    writeConsole(r.console, fromUtf8(pending.data(), int(pending.size())));
    return 0;
}

/// The handle that the program gets for one of its standard streams: a pipe
/// relayed by \a r when this program writes to a console, else this
/// program's own handle (a file or a pipe of the user's), inheritable.
HANDLE handleForChild(DWORD which, Relay &r)
{
    const HANDLE own = ::GetStdHandle(which);
    if (own == nullptr || own == INVALID_HANDLE_VALUE)
        return nullptr;
    const HANDLE self = ::GetCurrentProcess();
    if (isConsole(own)) {
        if (which == STD_INPUT_HANDLE)
            return nullptr; // a windowed program reads no console
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE readEnd = nullptr;
        HANDLE writeEnd = nullptr;
        if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0))
            return nullptr;
        ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
        r.pipe = readEnd;
        r.console = own;
        return writeEnd;
    }
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(self, own, self, &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

/// lexomir.exe beside this program, whatever this one is called.
std::wstring programBeside()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    const std::size_t dot = path.find_last_of(L'.');
    if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash))
        path.resize(dot);
    return path + L".exe";
}

/// The arguments as the console gave them, untouched: the command line
/// after this program's own name (which follows the rules of argv[0]:
/// quoted up to the next quote, else up to the first blank).
const wchar_t *argumentsOf(const wchar_t *line)
{
    bool quoted = false;
    for (; *line != L'\0'; ++line) {
        if (*line == L'"')
            quoted = !quoted;
        else if (!quoted && (*line == L' ' || *line == L'\t'))
            break;
    }
    return line;
}

void tellCannotStart(const std::wstring &program, DWORD error)
{
    wchar_t *reason = nullptr;
    ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                         FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t *>(&reason), 0, nullptr);
    std::wstring text = L"lexomir: не удалось запустить " + program;
    if (reason != nullptr) {
        text += L": ";
        text += reason;
        ::LocalFree(reason);
    } else {
        text += L".\r\n";
    }
    const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    if (isConsole(err)) {
        writeConsole(err, text);
        return;
    }
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string bytes(std::size_t(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), bytes.data(), size, nullptr,
                          nullptr);
    DWORD written = 0;
    ::WriteFile(err, bytes.data(), DWORD(bytes.size()), &written, nullptr);
}

} // namespace

int main()
{
    const std::wstring program = programBeside();
    std::wstring commandLine = L"\"" + program + L"\"" + argumentsOf(::GetCommandLineW());

    Relay relays[2];
    Relay noRelay; // the input is never relayed
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = handleForChild(STD_INPUT_HANDLE, noRelay);
    startup.hStdOutput = handleForChild(STD_OUTPUT_HANDLE, relays[0]);
    startup.hStdError = handleForChild(STD_ERROR_HANDLE, relays[1]);

    PROCESS_INFORMATION child{};
    const BOOL started = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr,
                                          TRUE, 0, nullptr, nullptr, &startup, &child);
    const DWORD startError = started ? 0 : ::GetLastError();
    // The program has its copies now; with ours closed, a pipe ends when the
    // program does.
    for (const HANDLE h : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
        if (h != nullptr)
            ::CloseHandle(h);
    }
    HANDLE threads[2];
    DWORD threadCount = 0;
    for (Relay &r : relays) {
        if (r.pipe == nullptr)
            continue;
        if (!started) {
            ::CloseHandle(r.pipe);
            continue;
        }
        if (const HANDLE thread = ::CreateThread(nullptr, 0, relay, &r, 0, nullptr))
            threads[threadCount++] = thread;
        else
            ::CloseHandle(r.pipe); // the program's writes fail rather than wait
    }
    if (!started) {
        tellCannotStart(program, startError);
        return int(kCannotStart);
    }

    // Ctrl+C in the console ends this program, not the window: the prompt
    // comes back and the window stays, as it would have from a shortcut.
    ::WaitForSingleObject(child.hProcess, INFINITE);
    DWORD exitCode = 0;
    ::GetExitCodeProcess(child.hProcess, &exitCode);
    // The last lines are still in the pipes; a process the program started
    // may hold a pipe open after it, so the wait is bounded.
    if (threadCount > 0)
        ::WaitForMultipleObjects(threadCount, threads, TRUE, 5000);
    for (DWORD i = 0; i < threadCount; ++i)
        ::CloseHandle(threads[i]);
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);
    return int(exitCode);
}
