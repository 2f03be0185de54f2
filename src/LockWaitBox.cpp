// LockWaitBox: the wait for another program's lock, run in an event loop of
// its own with a box the user can cancel, and the input held meanwhile.
#include "LockWaitBox.h"

#include "ProgramName.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

namespace
{

bool isKey(QEvent::Type type)
{
    return type == QEvent::KeyPress || type == QEvent::KeyRelease;
}

bool isClick(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick;
}

/// Holds the keys and clicks meant for the program's windows while a wait
/// runs (see LockWaitBox), and hands them on when it ends.
class InputHolder : public QObject
{
  public:
    InputHolder() { qApp->installEventFilter(this); }
    ~InputHolder() override
    {
        qApp->removeEventFilter(this);
        // Handed on in the order typed, after the handler that waited has
        // returned: to the windows as they are then.
        for (auto &[target, event] : held_) {
            if (target)
                QCoreApplication::postEvent(target, event.release());
        }
    }

    /// From now on keys go to \a box, and clicks elsewhere are refused.
    void setBox(QWidget *box) { box_ = box; }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        const bool key = isKey(type);
        if (!key && !isClick(type) && type != QEvent::ShortcutOverride && type != QEvent::Shortcut)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget)
            return false;
        if (box_ && (widget == box_ || box_->isAncestorOf(widget)))
            return false;
        if (type == QEvent::ShortcutOverride) {
            // Claimed, so that no menu command starts in the middle of the
            // wait; the key itself follows as a key press.
            event->accept();
            return true;
        }
        if (type == QEvent::Shortcut)
            return true;
        if (box_) {
            if (key) {
                QWidget *inBox = box_->focusWidget() ? box_->focusWidget() : box_.data();
                std::unique_ptr<QEvent> copy(event->clone());
                QCoreApplication::sendEvent(inBox, copy.get());
            } else if (type == QEvent::MouseButtonPress) {
                QApplication::beep();
                QApplication::alert(box_);
            }
            return true;
        }
        held_.emplace_back(QPointer<QObject>(watched), std::unique_ptr<QEvent>(event->clone()));
        return true;
    }

  private:
    QPointer<QWidget> box_;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held_;
};

int nextTryMs()
{
    // Short and a little random, as the store's own wait.
    return 5 + int(QRandomGenerator::global()->bounded(20u));
}

} // namespace

QString LockWaitBox::text()
{
    return QStringLiteral("Словарь занят другой программой. Ожидание…");
}

LockWaiter::Outcome LockWaitBox::wait(const QString &, const std::function<bool()> &tryLock,
                                      const QDeadlineTimer &deadline)
{
    if (QThread::currentThread() != qApp->thread()) {
        // No windows off the GUI thread: wait there as the store would.
        while (!tryLock()) {
            if (deadline.hasExpired())
                return Outcome::TimedOut;
            QThread::msleep(ulong(std::min<qint64>(nextTryMs(), deadline.remainingTime())));
        }
        return Outcome::Locked;
    }
    longestPauseMs_ = 0;
    QWidget *const parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                            : QApplication::activeWindow()    ? QApplication::activeWindow()
                                                              : nullptr;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Outcome outcome = Outcome::TimedOut;
    QEventLoop loop;
    QPointer<QMessageBox> box;
    {
        InputHolder holder;

        QElapsedTimer sinceLastTry;
        sinceLastTry.start();
        QTimer poll;
        poll.setSingleShot(true);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            longestPauseMs_ =
                std::max(longestPauseMs_, int(sinceLastTry.restart()) - poll.interval());
            if (tryLock()) {
                outcome = Outcome::Locked;
                loop.quit();
            } else if (deadline.hasExpired()) {
                outcome = Outcome::TimedOut;
                loop.quit();
            } else {
                poll.start(int(std::min<qint64>(nextTryMs(), deadline.remainingTime())));
            }
        });
        poll.start(nextTryMs());

        QTimer showBox;
        showBox.setSingleShot(true);
        QObject::connect(&showBox, &QTimer::timeout, &loop, [&] {
            box = new QMessageBox(QMessageBox::Information, programname::title(), text(),
                                  QMessageBox::NoButton, parent);
            box->setObjectName(QStringLiteral("LockWaitBox"));
            QAbstractButton *cancel =
                box->addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
            box->setEscapeButton(cancel);
            box->setDefaultButton(qobject_cast<QPushButton *>(cancel));
            box->setWindowModality(Qt::ApplicationModal);
            QObject::connect(box, &QDialog::finished, &loop, [&] {
                outcome = Outcome::Cancelled;
                loop.quit();
            });
            holder.setBox(box);
            box->show();
            // Still busy, but the box waits for a click.
            QApplication::changeOverrideCursor(Qt::BusyCursor);
        });
        showBox.start(kBoxAfterMs);

        loop.exec();
        if (box) {
            box->disconnect(&loop);
            box->hide();
            delete box;
        }
    }
    QApplication::restoreOverrideCursor();
    return outcome;
}
