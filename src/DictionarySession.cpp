#include "DictionarySession.h"

#include "store/DictSnapshot.h"
#include "store/StoreError.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

int DictionarySession::watchDelayMs = 150;

namespace
{

// While a modal window is open the session waits, looking again this often.
constexpr int kModalRetryMs = 200;

} // namespace

DictionarySession::DictionarySession(QObject *parent) : QObject(parent)
{
    catchUpTimer_.setSingleShot(true);
    connect(&catchUpTimer_, &QTimer::timeout, this, &DictionarySession::catchUpWhenIdle);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &DictionarySession::fileTouched);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this,
            &DictionarySession::fileTouched);
}

DictionarySession::~DictionarySession() = default;

void DictionarySession::publish()
{
    watchPath();
    if (publishedVersion_ == version())
        return;
    publishedVersion_ = version();
    emit changed();
}

bool DictionarySession::catchUp(QString *failure)
{
    // Never under an open dialog or box: what it shows or is about to write
    // was read from the lines as they are, and the windows behind it would
    // change under the user's eyes. Nor while a change waits for the lock.
    // The catch-up comes once it is over.
    if (mustWait()) {
        if (!catchUpTimer_.isActive())
            catchUpTimer_.start(kModalRetryMs);
        return false;
    }
    bool loaded = false;
    try {
        loaded = file_.catchUp();
    } catch (const StoreError &e) {
        if (failure)
            *failure = e.message();
    }
    // A change made in this program is told by whoever made it, once it is
    // complete (an entry dialog's, by the main window when the dialog closes).
    if (loaded)
        publish();
    else
        watchPath();
    return loaded;
}

bool DictionarySession::mustWait() const
{
    return QApplication::activeModalWidget() || QApplication::activePopupWidget() ||
           file_.changing();
}

std::shared_ptr<const DictSnapshot> DictionarySession::snapshot()
{
    if (!snapshot_ || snapshotVersion_ != version()) {
        snapshot_ = std::make_shared<const DictSnapshot>(lines());
        snapshotVersion_ = version();
    }
    return snapshot_;
}

void DictionarySession::forgetSnapshot() noexcept
{
    snapshot_.reset();
}

void DictionarySession::watchPath()
{
    const QString &path = file_.path();
    // A file replaced by a rename is a new file to the system: its watch
    // ends with the old one, and the folder's tells of the new one.
    if (path == watchedPath_ && (path.isEmpty() || watcher_.files().contains(path)))
        return;
    if (path != watchedPath_) {
        if (!watcher_.files().isEmpty())
            watcher_.removePaths(watcher_.files());
        if (!watcher_.directories().isEmpty())
            watcher_.removePaths(watcher_.directories());
        watchedPath_ = path;
        if (path.isEmpty())
            return;
        // A dictionary that is a symbolic link is saved beside its target.
        QStringList folders{QFileInfo(path).absolutePath()};
        const QString target = QFileInfo(path).canonicalFilePath();
        if (!target.isEmpty() && !folders.contains(QFileInfo(target).absolutePath()))
            folders.append(QFileInfo(target).absolutePath());
        for (const QString &folder : folders) {
            if (QFileInfo(folder).isDir())
                watcher_.addPath(folder);
        }
    }
    if (QFileInfo::exists(path))
        watcher_.addPath(path);
}

void DictionarySession::fileTouched()
{
    // A writer's temporary file, its rename and the lock come as several
    // signals; one catch-up after them is enough.
    if (!catchUpTimer_.isActive())
        catchUpTimer_.start(watchDelayMs);
}

void DictionarySession::catchUpWhenIdle()
{
    // A catch-up that failed is no error the user asked to hear about: the
    // next command that reads the file says it.
    catchUp();
}
