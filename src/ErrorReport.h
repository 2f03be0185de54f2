#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <utility>

class QWidget;

/// The error box text for \a message: a "." is appended when the message's
/// last character sorts after "." in Windows-1251 (a letter or digit, say).
QString errorBoxText(const QString &message);

/// The one error box of the program: caption "Veltrano Lexomir", the error
/// icon, an OK button, and errorBoxText(message).
void showErrorBox(QWidget *parent, const QString &message);

/// The warning box: as the error box, with the warning icon, for what went
/// through but deserves the user's attention.
void showWarningBox(QWidget *parent, const QString &message);

/// Shows the error box for the failure in flight (call inside a catch block);
/// a write that stands though unconfirmed gets the warning box.
void reportCurrentException(QWidget *parent) noexcept;

/// Runs \a write, a store call that changes the dictionary file, then
/// \a show, which shows the change. A write whose change stands though the
/// system could not confirm that it reached the disk (StoreError of kind
/// WrittenUnconfirmed) is done: \a show runs, then the warning box says so.
/// Every other failure of \a write is thrown on, \a show not run.
void writeAndShow(QWidget *parent, const std::function<void()> &write,
                  const std::function<void()> &show);

/// Runs \a action; a failure stops it there and is shown in the error box,
/// never unwinding into Qt. Returns whether the action completed.
template <class Action> bool guarded(QWidget *parent, Action &&action) noexcept
{
    try {
        std::forward<Action>(action)();
        return true;
    } catch (...) {
        reportCurrentException(parent);
        return false;
    }
}
