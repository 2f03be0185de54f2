// The Windows side of the build script's checks of the installed program,
// run under Wine beside it:
//
//   desktop_probe wait-running SECONDS
//       waits until a Lexomir runs (holds its running mark, the mutex
//       "Veltrano.Lexomir", which it takes before its first window);
//       exit code 0, or 1 when none did within SECONDS
//   desktop_probe answer-box SECONDS TEXT BUTTON
//       waits for a message box whose text holds TEXT (or one of the texts
//       that "|" separates, for the languages it may speak), writes its caption,
//       text and buttons (UTF-8, one "name: value" line each) and presses
//       BUTTON (ok, cancel, retry, yes, no); exit code 0, or 1 when no such
//       box came within SECONDS, 2 when it lacks BUTTON
//
// Plain Win32, linked statically: it runs from any folder.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <shellapi.h>

#include <cwchar>
#include <string>
#include <vector>

namespace
{

void say(const std::wstring &line)
{
    const std::wstring text = line + L"\n";
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string bytes(std::size_t(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), bytes.data(), size, nullptr,
                          nullptr);
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), DWORD(bytes.size()), &written,
                nullptr);
}

std::wstring textOf(HWND window)
{
    std::wstring text(std::size_t(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(std::size_t(::GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}

std::wstring classOf(HWND window)
{
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return name;
}

struct Button {
    const wchar_t *name;
    int id;
};
const Button kButtons[] = {{L"ok", IDOK},       {L"cancel", IDCANCEL}, {L"abort", IDABORT},
                           {L"retry", IDRETRY}, {L"ignore", IDIGNORE}, {L"yes", IDYES},
                           {L"no", IDNO}};

/// The texts of a dialog's static controls: a message box's message.
std::wstring messageOf(HWND dialog)
{
    std::wstring message;
    ::EnumChildWindows(
        dialog,
        [](HWND child, LPARAM into) -> BOOL {
            if (classOf(child) == L"Static") {
                auto &text = *reinterpret_cast<std::wstring *>(into);
                const std::wstring part = textOf(child);
                if (!part.empty())
                    text += (text.empty() ? L"" : L" ") + part;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&message));
    return message;
}

struct Search {
    std::vector<std::wstring> wanted;
    HWND found = nullptr;
};

std::vector<std::wstring> alternatives(const std::wstring &texts)
{
    std::vector<std::wstring> parts;
    std::size_t from = 0;
    for (std::size_t bar; (bar = texts.find(L'|', from)) != std::wstring::npos; from = bar + 1)
        parts.push_back(texts.substr(from, bar - from));
    parts.push_back(texts.substr(from));
    return parts;
}

HWND findBox(const std::wstring &wanted)
{
    Search search{alternatives(wanted)};
    ::EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            auto &s = *reinterpret_cast<Search *>(parameter);
            if (!::IsWindowVisible(window) || classOf(window) != L"#32770")
                return TRUE;
            const std::wstring message = messageOf(window);
            for (const std::wstring &text : s.wanted) {
                if (!text.empty() && message.find(text) != std::wstring::npos) {
                    s.found = window;
                    return FALSE;
                }
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

int waitRunning(DWORD seconds)
{
    const ULONGLONG end = ::GetTickCount64() + ULONGLONG(seconds) * 1000;
    do {
        if (const HANDLE mark = ::OpenMutexW(SYNCHRONIZE, FALSE, L"Veltrano.Lexomir")) {
            ::CloseHandle(mark);
            say(L"running: yes");
            return 0;
        }
        ::Sleep(100);
    } while (::GetTickCount64() < end);
    say(L"running: no");
    return 1;
}

int answerBox(DWORD seconds, const std::wstring &wanted, const std::wstring &button)
{
    const ULONGLONG end = ::GetTickCount64() + ULONGLONG(seconds) * 1000;
    HWND box = nullptr;
    while (!(box = findBox(wanted))) {
        if (::GetTickCount64() >= end) {
            say(L"box: none");
            return 1;
        }
        ::Sleep(100);
    }
    say(L"caption: " + textOf(box));
    say(L"text: " + messageOf(box));
    std::wstring present;
    HWND press = nullptr;
    for (const Button &b : kButtons) {
        if (const HWND control = ::GetDlgItem(box, b.id); control && ::IsWindowVisible(control)) {
            present += (present.empty() ? L"" : L" ") + std::wstring(b.name);
            if (button == b.name)
                press = control;
        }
    }
    say(L"buttons: " + present);
    if (!press)
        return 2;
    ::SendMessageW(press, BM_CLICK, 0, 0);
    // Gone before the next look, so that a box asked again is a new one.
    while (::IsWindow(box) && ::GetTickCount64() < end)
        ::Sleep(50);
    say(L"pressed: " + button);
    return 0;
}

} // namespace

int main()
{
    int count = 0;
    wchar_t **argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    const std::vector<std::wstring> args(argv, argv + count);
    ::LocalFree(argv);
    if (args.size() == 3 && args[1] == L"wait-running")
        return waitRunning(DWORD(std::wcstoul(args[2].c_str(), nullptr, 10)));
    if (args.size() == 5 && args[1] == L"answer-box")
        return answerBox(DWORD(std::wcstoul(args[2].c_str(), nullptr, 10)), args[3], args[4]);
    say(L"usage: desktop_probe wait-running SECONDS | answer-box SECONDS TEXT BUTTON");
    return 3;
}
