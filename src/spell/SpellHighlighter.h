#pragma once

#include <QList>
#include <QStringView>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <functional>

namespace spell
{

class Speller;

/// Whether a word is one of the dictionary's own (never underlined).
using OwnWord = std::function<bool(const QString &word)>;

/// Underlines, red and wavy as other editors do, the words of a document that
/// the speller finds misspelled, and checks again when the speller's
/// languages or word lists change.
class SpellHighlighter : public QSyntaxHighlighter
{
  public:
    SpellHighlighter(QTextDocument *document, Speller &speller, OwnWord ownWord);

    struct Span {
        int start = 0;
        int length = 0;
        bool operator==(const Span &) const = default;
    };
    /// The words of \a text: runs of letters and combining marks (so a
    /// stressed «за́мок» is one word), joined across an apostrophe or a
    /// hyphen between letters («по-русски», «don't»).
    static QList<Span> words(QStringView text);
    /// Whether the word \a word should be underlined now.
    bool isMisspelled(const QString &word) const;
    static QTextCharFormat misspelledFormat();

  protected:
    void highlightBlock(const QString &text) override;

  private:
    Speller &speller_;
    OwnWord ownWord_;
};

} // namespace spell
