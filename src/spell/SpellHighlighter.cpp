/*
 * Splits text into words and underlines those that neither the speller nor the dictionary's own
 * word list accepts. Qt calls highlightBlock for a block of text, which takes the spans from
 * words() and asks isMisspelled about each. The speller's changed signal runs the whole document
 * through this again.
 */
#include "SpellHighlighter.h"

#include "Speller.h"

namespace spell
{

namespace
{

bool isWordChar(QChar c)
{
    return c.isLetter() || c.isMark();
}

bool isJoiner(QChar c)
{
    return c == QLatin1Char('\'') || c == QLatin1Char('-') || c.unicode() == 0x2019;
}

} // namespace

SpellHighlighter::SpellHighlighter(QTextDocument *document, Speller &speller, OwnWord ownWord)
    : QSyntaxHighlighter(document), speller_(speller), ownWord_(std::move(ownWord))
{
    connect(&speller_, &Speller::changed, this, &QSyntaxHighlighter::rehighlight);
}

QList<SpellHighlighter::Span> SpellHighlighter::words(QStringView text)
{
    QList<Span> spans;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        // A combining mark belongs to the letter before it, so it cannot start a word.
        if (!isWordChar(text[i]) || text[i].isMark()) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < n) {
            if (isWordChar(text[i])) {
                ++i;
            } else if (isJoiner(text[i]) && i + 1 < n && text[i + 1].isLetter()) {
                // Takes the joiner with the letter after it: "don't" becomes one span of length 5,
                // while "rock-" ends at 4 without its hyphen.
                i += 2;
            } else {
                break;
            }
        }
        spans += Span{int(start), int(i - start)};
    }
    return spans;
}

bool SpellHighlighter::isMisspelled(const QString &word) const
{
    if (speller_.check(word) != Speller::Verdict::Misspelled)
        return false;
    // Without an ownWord_ function the speller's verdict stands; with one, a word it accepts is
    // not underlined.
    if (!ownWord_ || ownWord_(word))
        return !ownWord_;
    // A stressed word is the dictionary's when its name is written without
    // the stress.
    const QString form = Speller::checkForm(word);
    // When checkForm changed nothing, ownWord_ has already refused this very word and is not asked
    // twice.
    return form == word || !ownWord_(form);
}

QTextCharFormat SpellHighlighter::misspelledFormat()
{
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    format.setUnderlineColor(Qt::red);
    return format;
}

void SpellHighlighter::highlightBlock(const QString &text)
{
    const QTextCharFormat misspelled = misspelledFormat();
    for (const Span &span : words(text)) {
        if (isMisspelled(text.mid(span.start, span.length)))
            setFormat(span.start, span.length, misspelled);
    }
}

} // namespace spell
