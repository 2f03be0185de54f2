#pragma once

#include <QString>

class QWidget;

/// The common questions of the program, in one place so that every window and
/// every test meets them the same way.
namespace prompts
{

/// The confirmation box: caption "Confirm", question icon, "&Yes" (default,
/// Enter) and "&No" (Escape), centred on the screen. True only for Yes.
bool confirm(QWidget *parent, const QString &question);

/// The one-line input box with "OK" (default) and "Cancel"; the field starts
/// empty and takes at most \a maxLength characters. Cancel gives "".
QString inputBox(QWidget *parent, const QString &caption, const QString &prompt, int maxLength);

/// A notice: caption "Veltrano Lexomir", information icon, "OK".
void inform(QWidget *parent, const QString &text);

} // namespace prompts
