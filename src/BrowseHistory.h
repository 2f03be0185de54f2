#pragma once

// BrowseHistory: the words shown one after another, walked back and forward
// as a browser walks its pages.

#include <QString>
#include <QStringList>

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
    /// Steps back (forward) and returns the word there; only when one can.
    QString back() { return words_[--at_]; }
    QString forward() { return words_[++at_]; }
    void clear()
    {
        words_.clear();
        at_ = -1;
    }
    const QStringList &words() const noexcept { return words_; }

  private:
    QStringList words_;
    qsizetype at_ = -1;
};
