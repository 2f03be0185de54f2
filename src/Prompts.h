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

/// The error box for a refusal that the user may get past: caption
/// "Veltrano Lexomir", error icon, \a message (with the error box's "."
/// rule), then \a question, and two buttons, \a act and \a keep; \a keep is
/// the default (Enter) and Escape's. True only for \a act.
bool refusedAsk(QWidget *parent, const QString &message, const QString &question,
                const QString &act, const QString &keep);

/// What to do with an entry dialog's typed and unadded text as it closes.
enum class UnsavedAnswer { Save, Discard, Stay };

/// «Сохранить изменения?»: caption "Veltrano Lexomir", question icon,
/// «Да» (Save, the default), «Нет» (Discard) and «Отмена» (Stay: Escape and
/// the close box, which lose nothing).
UnsavedAnswer askSaveChanges(QWidget *parent);

} // namespace prompts
