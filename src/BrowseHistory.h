#pragma once

// BrowseHistory: the words shown one after another, walked back and forward
// as a browser walks its pages.

#include <QString>
#include <QStringList>

#include <optional>

/// The words shown, oldest first, and the one shown now. Showing a word
/// drops whatever lay ahead of the current one; showing the current word
/// again adds nothing.
class BrowseHistory
{
  public:
    void visit(const QString &word)
    {
        if (at_ >= 0 && words_[at_] == word)
            return;
        words_.resize(at_ + 1);
        words_.append(word);
        at_ = words_.size() - 1;
    }
    bool canGoBack() const noexcept { return at_ > 0; }
    bool canGoForward() const noexcept { return at_ + 1 < words_.size(); }
    /// Steps back (forward) to the nearest word that \a exists holds for and
    /// returns it, dropping on the way every word it does not hold for (they
    /// go into \a dropped, nearest first) and a word that dropping left next
    /// to the current one as its copy. Nothing, and the current word kept,
    /// when there is none left to go to.
    template <class Exists> std::optional<QString> back(Exists exists, QStringList *dropped)
    {
        return step(-1, exists, dropped);
    }
    template <class Exists> std::optional<QString> forward(Exists exists, QStringList *dropped)
    {
        return step(+1, exists, dropped);
    }
    void clear()
    {
        words_.clear();
        at_ = -1;
    }
    const QStringList &words() const noexcept { return words_; }

  private:
    template <class Exists>
    std::optional<QString> step(qsizetype by, Exists exists, QStringList *dropped)
    {
        qsizetype next = at_ + by;
        while (next >= 0 && next < words_.size()) {
            const QString word = words_[next];
            if (word != words_[at_] && exists(word)) {
                at_ = next;
                return word;
            }
            // Gone, or the word shown now once the gone ones between them
            // went: either way not a step of its own.
            if (word != words_[at_] && dropped)
                dropped->append(word);
            words_.removeAt(next);
            if (next < at_)
                --at_;
            if (by < 0)
                --next;
        }
        return std::nullopt;
    }

    QStringList words_;
    qsizetype at_ = -1;
};
