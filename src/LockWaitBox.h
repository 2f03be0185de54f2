#pragma once

#include "store/DictLock.h"

#include <QPointer>
#include <QString>

class QWidget;

/// How the windows wait while another program holds the dictionary's lock:
/// the event loop keeps running, so every window goes on painting; the
/// pointer turns busy at once, and after kBoxAfterMs a small modal box
/// "Словарь занят другой программой. Ожидание…" with "Отмена" appears. The
/// wait ends by itself when the lock frees or the deadline passes; "Отмена"
/// (or Escape, or the box's close box) ends it at once.
///
/// No key or click is lost: until the box appears, keys and clicks meant for
/// the program's windows are held and handed to them, in order, once the
/// wait is over (as a busy program's type-ahead would be); while the box is
/// up, keys go to the box, and a click elsewhere is refused with a beep.
class LockWaitBox : public LockWaiter
{
  public:
    static constexpr int kBoxAfterMs = 500;

    Outcome wait(const QString &dictPath, const std::function<bool()> &tryLock,
                 const QDeadlineTimer &deadline) override;

    /// The text of the box.
    static QString text();
    /// The longest time, in milliseconds, that the event loop went without
    /// running during the last wait (how long the windows could not paint).
    int longestPauseMs() const noexcept { return longestPauseMs_; }

  private:
    int longestPauseMs_ = 0;
};
