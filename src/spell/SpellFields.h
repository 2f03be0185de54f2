#pragma once

// SpellFields: spelling as the user types in a text field. Misspelled words
// get the red wavy underline, and the field's context menu (see FieldMenu.h)
// offers, on such a word, up to eight corrections, «Добавить в словарь
// проверки» (the user's own list) and «Пропустить» (until the program ends),
// before the field's own items.
//
// A QPlainTextEdit is underlined by a highlighter over its own document. A
// QLineEdit has no document: it keeps its own control, with every key and
// signal it has, and a transparent layer over it draws the underline, laid
// out from the same text and formats that a highlighter sets on a one-line
// mirror of the field's text.

#include "SpellHighlighter.h"

#include <QStringList>

class QLineEdit;
class QPlainTextEdit;
class QTextDocument;
class QWidget;

namespace spell
{

class Speller;

/// Shows a failure (the personal list not written) over \a window.
using Report = std::function<void(QWidget *window, const QString &message)>;

void attach(QPlainTextEdit *field, Speller &speller, OwnWord ownWord, Report report);
void attach(QLineEdit *field, Speller &speller, OwnWord ownWord, Report report);

/// The document whose formats show what is underlined in \a field: the
/// QPlainTextEdit's own, or the QLineEdit's mirror; null when \a field has
/// no spelling attached.
QTextDocument *checkedDocument(QWidget *field);

/// The underlined words of \a document, in order, as its highlighter set them.
QStringList underlinedWords(const QTextDocument &document);

/// The captions of the context menu's two commands.
QString addToListText();
QString skipText();

} // namespace spell
