#include "StressKey.h"

#include "FieldMenu.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <functional>

namespace stresskey
{

namespace
{

bool isMark(QChar c)
{
    return c.unicode() == 0x0301 || c.unicode() == 0x0300;
}

// A second press on a stressed letter changes nothing, and leaves the
// field's Undo nothing to take back.
bool alreadyMarked(const QString &text, const Placement &at)
{
    return at.to - at.from == 1 && text.at(at.from).unicode() == kStressMark;
}

// The key that carries «'» in the Latin layouts carries «Э» in the Russian one.
constexpr int kCyrillicE = 0x042D;

QAction *markAction(QMenu *menu, const std::function<void()> &put)
{
    menu->addSeparator();
    QAction *action = menu->addAction(actionText());
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Apostrophe));
    QObject::connect(action, &QAction::triggered, menu, put);
    return action;
}

// The stress mark after the field's own items, in the one menu the field
// shows (see FieldMenu.h); the field may be gone once the menu closes.
template <class Field> void extendMenu(Field *field)
{
    QPointer<Field> guard(field);
    fieldmenu::extend(field, [guard](QMenu &menu, QPoint) {
        if (!guard)
            return;
        QAction *action = markAction(&menu, [guard] {
            if (guard)
                putMark(*guard);
        });
        action->setEnabled(!guard->isReadOnly());
    });
}

class LineFilter : public QObject
{
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *field = static_cast<QLineEdit *>(watched);
        if (event->type() == QEvent::KeyPress && isStressKey(*static_cast<QKeyEvent *>(event))) {
            if (!field->isReadOnly())
                putMark(*field);
            return true;
        }
        return false;
    }
};

class TextFilter : public QObject
{
  public:
    TextFilter(QPlainTextEdit *field) : QObject(field), field_(field) {}

  protected:
    bool eventFilter(QObject * /*watched*/, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && isStressKey(*static_cast<QKeyEvent *>(event))) {
            if (!field_->isReadOnly())
                putMark(*field_);
            return true;
        }
        return false;
    }

  private:
    QPlainTextEdit *field_;
};

} // namespace

QString actionText()
{
    return QStringLiteral("Поставить ударение");
}

QString keyText()
{
    return QKeySequence(Qt::CTRL | Qt::Key_Apostrophe).toString(QKeySequence::NativeText);
}

bool isStressKey(const QKeyEvent &event)
{
    // Shift is let through: on some layouts the key needs it.
    const Qt::KeyboardModifiers mods =
        event.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods != Qt::ControlModifier)
        return false;
    return event.key() == Qt::Key_Apostrophe || event.key() == kCyrillicE;
}

std::optional<Placement> placeMark(const QString &text, qsizetype cursor)
{
    cursor = std::clamp<qsizetype>(cursor, 0, text.size());
    // The marks next to the cursor on either side belong to the character
    // before them; they give way to the new one.
    qsizetype from = cursor;
    while (from > 0 && isMark(text.at(from - 1)))
        --from;
    qsizetype to = cursor;
    while (to < text.size() && isMark(text.at(to)))
        ++to;
    if (from == 0)
        return std::nullopt;
    const QChar before = text.at(from - 1);
    if (before.isSpace() || before == QChar::LineSeparator || before == QChar::ParagraphSeparator)
        return std::nullopt;
    return Placement{from, to};
}

bool putMark(QLineEdit &field)
{
    const std::optional<Placement> at = placeMark(field.text(), field.cursorPosition());
    if (!at)
        return false;
    if (alreadyMarked(field.text(), *at)) {
        field.setCursorPosition(int(at->to));
        return true;
    }
    // Through the selection, so that the field's own Undo takes it back.
    field.setSelection(int(at->from), int(at->to - at->from));
    field.insert(QString(QChar(kStressMark)));
    return true;
}

bool putMark(QPlainTextEdit &field)
{
    QTextCursor cursor = field.textCursor();
    const QTextBlock block = cursor.block();
    const std::optional<Placement> at = placeMark(block.text(), cursor.positionInBlock());
    if (!at)
        return false;
    if (alreadyMarked(block.text(), *at)) {
        cursor.setPosition(block.position() + int(at->to));
        field.setTextCursor(cursor);
        return true;
    }
    cursor.setPosition(block.position() + int(at->from));
    cursor.setPosition(block.position() + int(at->to), QTextCursor::KeepAnchor);
    cursor.insertText(QString(QChar(kStressMark)));
    field.setTextCursor(cursor);
    return true;
}

void install(QLineEdit *field)
{
    field->installEventFilter(new LineFilter(field));
    extendMenu(field);
}

void install(QPlainTextEdit *field)
{
    field->installEventFilter(new TextFilter(field));
    extendMenu(field);
}

} // namespace stresskey
