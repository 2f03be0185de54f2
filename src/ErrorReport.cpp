#include "ErrorReport.h"

#include "ProgramName.h"
#include "store/DictLock.h"
#include "store/Entries.h"
#include "store/StoreError.h"

#include <QMessageBox>

QString errorBoxText(const QString &message)
{
    if (message.isEmpty())
        return message;
    // The message is compared as it would stand in the dictionary's code page;
    // a character the code page cannot hold is compared by its own value.
    return entries::codePageOrder(message.back()) > static_cast<unsigned char>('.')
               ? message + QLatin1Char('.')
               : message;
}

void showErrorBox(QWidget *parent, const QString &message)
{
    QMessageBox box(QMessageBox::Critical, programname::title(), errorBoxText(message),
                    QMessageBox::Ok, parent);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

void showWarningBox(QWidget *parent, const QString &message)
{
    QMessageBox box(QMessageBox::Warning, programname::title(), errorBoxText(message),
                    QMessageBox::Ok, parent);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

void writeAndShow(QWidget *parent, const std::function<void()> &write,
                  const std::function<void()> &show)
{
    QString unconfirmed;
    try {
        write();
    } catch (const StoreError &e) {
        if (e.kind() != StoreError::Kind::WrittenUnconfirmed)
            throw;
        unconfirmed = e.message();
    }
    // The change is in the file either way: the window shows it before the
    // warning, so that the box speaks of what the user sees.
    show();
    if (!unconfirmed.isEmpty())
        showWarningBox(parent, unconfirmed);
}

void reportCurrentException(QWidget *parent) noexcept
{
    try {
        QString message;
        try {
            throw;
        } catch (const LockWaitCancelled &) {
            return; // the user chose to stop: nothing to report
        } catch (const StoreError &e) {
            if (e.kind() == StoreError::Kind::WrittenUnconfirmed) {
                showWarningBox(parent, e.message());
                return;
            }
            message = e.message();
        } catch (const std::exception &e) {
            message = QString::fromUtf8(e.what());
        } catch (...) {
            message = QStringLiteral("Произошла неизвестная ошибка");
        }
        showErrorBox(parent, message);
    } catch (...) {
        // Showing the box failed too (out of memory, say): nothing more can be
        // done without risking an exception inside Qt.
    }
}
