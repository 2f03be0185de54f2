/*
 * Asks the program's modal questions with QMessageBox and QInputDialog. Each function builds its
 * box on the stack and runs it with exec(), so it returns once the user has answered. The message
 * boxes with a choice compare clickedButton() with the button pointers they kept, so a button's
 * text can change without touching the logic. confirm() uses a box that centres itself on the
 * screen.
 */
#include "Prompts.h"

#include "ErrorReport.h"
#include "ProgramName.h"

#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace
{

/// A message box that places itself in the middle of the screen rather than
/// over its parent. It moves when shown, after it has taken its final size and
/// before it appears.
class CenteredMessageBox : public QMessageBox
{
  public:
    using QMessageBox::QMessageBox;

  protected:
    void showEvent(QShowEvent *event) override
    {
        // The base class goes first: its own handling of the event may still change the geometry
        // that is measured below.
        QMessageBox::showEvent(event);
        // With several screens the box goes to its parent's; the primary one serves a box without
        // a parent.
        QScreen *screen = parentWidget() ? parentWidget()->screen() : nullptr;
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            // The frame, title bar included, is what gets centred, and move() takes the frame's
            // corner too. A 400x200 frame on an available area of 1920x1040 at the origin goes to
            // (760, 420).
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
};

} // namespace

namespace prompts
{

bool confirm(QWidget *parent, const QString &question)
{
    CenteredMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), question,
                           QMessageBox::NoButton, parent);
    QPushButton *yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    // The close box and Escape press "&No"; anything but Yes counts as No.
    return box.clickedButton() == yes;
}

QString inputBox(QWidget *parent, const QString &caption, const QString &prompt, int maxLength)
{
    QInputDialog dialog(parent);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(QString());
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Cancel"));
    // QInputDialog has no length limit of its own, so it is set on the line edit inside, looked up
    // after the text mode has been chosen.
    if (auto *field = dialog.findChild<QLineEdit *>())
        field->setMaxLength(maxLength);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // OK on an empty field gives an empty string too, so a caller that tests isEmpty() cannot tell
    // it from Cancel.
    return dialog.textValue();
}

} // namespace prompts

namespace prompts
{

void inform(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Information, programname::title(), text, QMessageBox::Ok, parent);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

bool refusedAsk(QWidget *parent, const QString &message, const QString &question,
                const QString &act, const QString &keep)
{
    QMessageBox box(QMessageBox::Critical, programname::title(),
                    errorBoxText(message) + QStringLiteral("\n\n") + question,
                    QMessageBox::NoButton, parent);
    QPushButton *yes = box.addButton(act, QMessageBox::YesRole);
    QPushButton *no = box.addButton(keep, QMessageBox::NoRole);
    // Keeping is what a refusal did before: Enter, Escape and the close box
    // lose nothing.
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

UnsavedAnswer askSaveChanges(QWidget *parent)
{
    QMessageBox box(QMessageBox::Question, programname::title(),
                    QStringLiteral("Сохранить изменения?"), QMessageBox::NoButton, parent);
    QPushButton *yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == yes)
        return UnsavedAnswer::Save;
    if (box.clickedButton() == no)
        return UnsavedAnswer::Discard;
    // Reached by "Отмена", and by Escape and the close box, which press it as the escape button.
    return UnsavedAnswer::Stay;
}

} // namespace prompts
