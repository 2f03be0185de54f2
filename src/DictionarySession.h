#pragma once

// DictionarySession: the current dictionary as every window of the program
// shares it.
//
// The main window owns the session; the search window, the check window and
// the entry dialogs are handed it when they are made and never reach into
// the main window. The session holds the dictionary file (the one owner of
// the file: see store/DictionaryFile.h), a snapshot of its lines for work on
// other threads, and the watch on the file.
//
// The calling sequence:
//
//   file()          read or change the dictionary through DictionaryFile;
//   publish()       then say so: changed() is emitted once for each new
//                   state of the lines, however often publish() is called
//                   for it, and never for lines that did not change;
//   catchUp()       load the file again when another program wrote it, and
//                   publish that; never under an open modal window or
//                   while a change is under way (the watch comes back);
//   snapshot()      the lines as they are now, copied once per state.
//
// Whoever changes the lines publishes when the change is complete: the main
// window once it has rebuilt its lists, the check window after its back
// links. The entry dialogs do not: the main window catches up when they
// close. Every window that shows the lines follows changed(); a window that
// catches up itself is told by the same signal, so it compares version()
// with the version it shows rather than keep a flag.
//
// The watch: a change of the file or of its folder (an atomic save replaces
// the file by a rename) makes the session catch up within a moment, once no
// modal window is open; the stamp of the file decides whether it changed at
// all, so the program's own saves and other files in the folder cost a stat.

#include "store/DictionaryFile.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class DictSnapshot;
class LineList;

class DictionarySession : public QObject
{
    Q_OBJECT

  public:
    explicit DictionarySession(QObject *parent = nullptr);
    ~DictionarySession() override;

    /// The current dictionary: its file, the lines loaded from it, and the
    /// only way to change either.
    DictionaryFile &file() noexcept { return file_; }
    const DictionaryFile &file() const noexcept { return file_; }
    /// The lines as last loaded or changed.
    const LineList &lines() const noexcept { return file_.lines(); }
    /// Which state of the lines they are in now (see DictionaryFile::linesVersion).
    quint64 version() const noexcept { return file_.linesVersion(); }

    /// Emits changed() when the lines changed since it was last emitted.
    /// Also moves the watch to the current path.
    void publish();
    /// Catches up with another program's change of the file and publishes
    /// it. Returns whether it loaded anew; a failure leaves its message in
    /// \a failure (when given) instead of throwing: these calls come often,
    /// from windows that say it in their own way. While a modal window is
    /// open or a change is under way it loads nothing and returns false; the
    /// watch catches up once that is over.
    bool catchUp(QString *failure = nullptr);

    /// The lines as they are now, as a snapshot that no one changes, for work
    /// on another thread; the same one until the lines change.
    std::shared_ptr<const DictSnapshot> snapshot();
    /// Makes the next snapshot() a fresh copy, as a change of the lines
    /// would; for measuring what a change costs a search.
    void forgetSnapshot() noexcept;

    /// How long the watch waits after a change of the file before it
    /// catches up: a writer's burst of changes comes as one.
    static int watchDelayMs;

  signals:
    /// The lines changed: a new state, published once.
    void changed();

  private:
    bool mustWait() const;
    void watchPath();
    void fileTouched();
    void catchUpWhenIdle();

    DictionaryFile file_;
    std::shared_ptr<const DictSnapshot> snapshot_;
    quint64 snapshotVersion_ = 0;
    quint64 publishedVersion_ = 0;
    QFileSystemWatcher watcher_;
    QString watchedPath_;
    QTimer catchUpTimer_;
};
