#pragma once

#include <QString>

#include <exception>
#include <utility>

class QWidget;

/// The error box text for \a message: a "." is appended when the message's
/// last character sorts after "." in Windows-1251 (a letter or digit, say).
QString errorBoxText(const QString &message);

/// The one error box of the program: caption "Veltrano Lexomir", the error
/// icon, an OK button, and errorBoxText(message).
void showErrorBox(QWidget *parent, const QString &message);

/// Shows the error box for the failure in flight (call inside a catch block).
void reportCurrentException(QWidget *parent) noexcept;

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
