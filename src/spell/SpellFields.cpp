/*
 * Adds spell checking to a text field: an underline on misspelled words and items in its context
 * menu. Both forms of attach set up a SpellHighlighter, record the document it works on in a
 * property of the field, and give fieldmenu::extend a callback. That callback finds the word at
 * the clicked point and lets addSpellingItems fill the menu, with a replace function suited to the
 * kind of field. A QLineEdit also gets a LineOverlay, which copies the text to a document of its
 * own and paints the underline from the formats set there. The Speller is held by reference
 * throughout, so it must outlive the fields.
 */
#include "SpellFields.h"

#include "FieldMenu.h"
#include "Speller.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace spell
{

namespace
{

// Both forms of attach write this property and checkedDocument reads it, so the key has to be the
// same on both sides.
const char *const kDocumentProperty = "lexomirSpellDocument";

struct WordAt {
    int start = -1;
    int length = 0;
    QString text;
};

// Finds the word that touches a cursor position. In "ab cd" position 2 gives "ab" and position 3
// gives "cd". Where no word touches it the result has an empty text, which addSpellingItems takes
// as nothing to offer.
WordAt wordAt(const QString &text, int position)
{
    for (const SpellHighlighter::Span &span : SpellHighlighter::words(text)) {
        // The cursor just after a word still names it.
        if (position >= span.start && position <= span.start + span.length)
            return {span.start, span.length, text.mid(span.start, span.length)};
    }
    return {};
}

// The corrections and the two commands for \a word, before the field's own
// items; \a replace puts a correction in the word's place.
void addSpellingItems(QMenu &menu, const SpellHighlighter &highlighter, Speller &speller,
                      const QString &word, QWidget *field, const Report &report,
                      const std::function<void(const QString &)> &replace)
{
    if (word.isEmpty() || !highlighter.isMisspelled(word))
        return;
    // Taken before anything is inserted, as it marks where the field's own items begin. It is null
    // for an empty menu, and insertAction then appends.
    QAction *first = menu.actions().value(0);
    QList<QAction *> items;
    const QStringList corrections = speller.suggestions(word);
    for (const QString &correction : corrections) {
        auto *action = new QAction(correction, &menu);
        QObject::connect(action, &QAction::triggered, &menu,
                         [replace, correction] { replace(correction); });
        items += action;
    }
    if (corrections.isEmpty()) {
        auto *none = new QAction(QStringLiteral("(нет вариантов)"), &menu);
        none->setEnabled(false);
        items += none;
    }
    auto *add = new QAction(addToListText(), &menu);
    // Becomes null if the field is destroyed, so a failure is reported only while there is still a
    // window to show it over.
    QPointer<QWidget> guard(field);
    QObject::connect(add, &QAction::triggered, &menu, [&speller, word, guard, report] {
        const QString failure = speller.addToPersonalList(word);
        if (!failure.isEmpty() && guard && report)
            report(guard->window(), failure);
    });
    items += add;
    auto *skip = new QAction(skipText(), &menu);
    QObject::connect(skip, &QAction::triggered, &menu, [&speller, word] { speller.skip(word); });
    items += skip;
    // Inserting before the same action each time keeps the order of the list: corrections first,
    // then the two commands.
    for (QAction *action : items)
        menu.insertAction(first, action);
    if (first)
        menu.insertSeparator(first);
}

// Draws the line edit's underline: the field's text laid out as the field
// lays it out, in no colour, with the highlighter's formats, so that Qt
// draws the wave itself, as it does in the multi-line fields.
class LineOverlay : public QWidget
{
  public:
    // The order of the steps matters: the mirror needs its layout, and the signals must be
    // connected, before follow() copies in the text the field already has. raise() then puts the
    // overlay above the field's other children.
    LineOverlay(QLineEdit *field, Speller &speller, OwnWord ownWord)
        : QWidget(field), field_(field), mirror_(this),
          highlighter_(&mirror_, speller, std::move(ownWord))
    {
        setObjectName(QStringLiteral("SpellOverlay"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        mirror_.setDocumentMargin(0);
        // A document tells its highlighter of a change only once it has a
        // layout; the plain one is the cheapest.
        mirror_.setDocumentLayout(new QPlainTextDocumentLayout(&mirror_));
        field->setProperty(kDocumentProperty, QVariant::fromValue<QObject *>(&mirror_));
        connect(field, &QLineEdit::textChanged, this, &LineOverlay::follow);
        // The field scrolls its text with the cursor.
        connect(field, &QLineEdit::cursorPositionChanged, this, [this] { update(); });
        connect(&mirror_, &QTextDocument::contentsChange, this, [this] { update(); });
        field->installEventFilter(this);
        follow(field->text());
        setGeometry(field->rect());
        raise();
    }

    const SpellHighlighter *highlighter() const { return &highlighter_; }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == field_ && event->type() == QEvent::Resize)
            setGeometry(field_->rect());
        // False lets the event go on to the field, which still has to handle its own resize.
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        const QTextBlock block = mirror_.firstBlock();
        QList<QTextLayout::FormatRange> formats = block.layout()->formats();
        // The formats are positions in the mirrored text, so they fit the field only while both
        // texts are equal.
        if (formats.isEmpty() || field_->text() != block.text())
            return;
        QTextLayout layout(block.text(), field_->font(), this);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.setFormats(formats);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        if (!line.isValid())
            return;
        // The field's cursor rectangle stands 5 pixels left of the cursor,
        // at the top of its line: that gives where the field draws its text
        // now, however far it has scrolled.
        const QRect cursor = field_->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        // Subtracting the cursor's offset within the line gives the start of the text. With the
        // rectangle at x = 40 and the cursor 100 pixels into the line, x0 is 40 + 5 - 100 = -55,
        // so the text starts 55 pixels left of the field's edge.
        const qreal x0 = cursor.x() + 5 - line.cursorToX(field_->cursorPosition());
        QPainter painter(this);
        // Scrolled text reaches past the visible part, and the clip keeps its underline off the
        // frame.
        painter.setClipRect(field_->contentsRect());
        // Hides the letters, which the field has drawn already; the underline has its own colour
        // from misspelledFormat() and still shows.
        painter.setPen(Qt::transparent);
        layout.draw(&painter, QPointF(x0, cursor.y()));
    }

  private:
    void follow(const QString &text)
    {
        mirror_.setPlainText(text);
        update();
    }

    QLineEdit *field_;
    // Must stay declared before highlighter_, which is constructed on it and becomes its QObject
    // child. Members are destroyed in reverse, so the highlighter goes first and the document does
    // not try to delete it.
    QTextDocument mirror_;
    SpellHighlighter highlighter_;
};

} // namespace

QString addToListText()
{
    return QStringLiteral("Добавить в словарь проверки");
}

QString skipText()
{
    return QStringLiteral("Пропустить");
}

void attach(QPlainTextEdit *field, Speller &speller, OwnWord ownWord, Report report)
{
    // The document becomes the highlighter's parent and deletes it. Highlighter and property are
    // tied to the document the field has now, so a field that gets another document should get it
    // before this call.
    auto *highlighter = new SpellHighlighter(field->document(), speller, std::move(ownWord));
    field->setProperty(kDocumentProperty, QVariant::fromValue<QObject *>(field->document()));
    QPointer<QPlainTextEdit> guard(field);
    fieldmenu::extend(field, [guard, highlighter, &speller, report](QMenu &menu, QPoint at) {
        if (!guard || guard->isReadOnly())
            return;
        const QTextCursor cursor = guard->cursorForPosition(at);
        const QTextBlock block = cursor.block();
        const WordAt word = wordAt(block.text(), cursor.positionInBlock());
        addSpellingItems(menu, *highlighter, speller, word.text, guard, report,
                         [guard, block, word](const QString &correction) {
                             if (!guard)
                                 return;
                             // The word's start counts from its block, so the block's position is
                             // added: with the block at 20 and a word at 4 of length 5, the
                             // selection is 24 to 29 and insertText replaces it.
                             QTextCursor edit(guard->document());
                             edit.setPosition(block.position() + word.start);
                             edit.setPosition(block.position() + word.start + word.length,
                                              QTextCursor::KeepAnchor);
                             edit.insertText(correction);
                             guard->setTextCursor(edit);
                         });
    });
}

void attach(QLineEdit *field, Speller &speller, OwnWord ownWord, Report report)
{
    // The overlay is a child of the field and is deleted with it, so the highlighter pointer is
    // good as long as the guard below is not null.
    const SpellHighlighter *highlighter =
        (new LineOverlay(field, speller, std::move(ownWord)))->highlighter();
    QPointer<QLineEdit> guard(field);
    fieldmenu::extend(field, [guard, highlighter, &speller, report](QMenu &menu, QPoint at) {
        if (!guard || guard->isReadOnly())
            return;
        const QString text = guard->text();
        const WordAt word = wordAt(text, guard->cursorPositionAt(at));
        addSpellingItems(menu, *highlighter, speller, word.text, guard, report,
                         [guard, word](const QString &correction) {
                             if (!guard)
                                 return;
                             // Through the selection, so that the field's
                             // own Undo takes it back.
                             guard->setSelection(word.start, word.length);
                             guard->insert(correction);
                         });
    });
}

QTextDocument *checkedDocument(QWidget *field)
{
    // A field without the property yields an invalid variant, hence a null object and a null
    // result.
    return qobject_cast<QTextDocument *>(field->property(kDocumentProperty).value<QObject *>());
}

// Reads the formats already set on the block layouts and does not ask the speller again.
QStringList underlinedWords(const QTextDocument &document)
{
    QStringList words;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
            if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
                words += block.text().mid(range.start, range.length);
        }
    }
    return words;
}

} // namespace spell
