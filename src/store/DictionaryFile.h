#pragma once

// DictionaryFile: the one owner of the current dictionary file.
//
// Everything that reaches a dictionary on disk goes through here: which file
// is current (its path), the lines last loaded from it together with the
// stamp the file had then, and the ways to change either. The windows call
// these functions and show what they throw; they never lock, stamp or save
// themselves.
//
// The calling sequences:
//
//   open(path) / load()    lines := the file at path; stamp taken first.
//   catchUp()              load() again when the lines are not those of the
//                          file on disk now (another program wrote it).
//   changeLoaded(change)   what the deletes do, on the loaded lines:
//                            1. lock the file (DictLock: waits its turn);
//                            2. refuse when the lines were not loaded from
//                               this path (a failed Open or New left them
//                               of another file);
//                            3. catch up when the file changed on disk,
//                               or when its stamp is too fresh to tell;
//                            4. change(lines);  5. save;  6. restamp.
//   changeOnDisk(change)   what the entry dialogs do, on the file as it is
//                          now: as changeLoaded, steps 1 and 3 to 6, with
//                          the lines first loaded when they are of another
//                          path. A refusal changes nothing; after any other
//                          failure the lines are read from the file again.
//   createNew(folder, name) an empty new dictionary becomes current.
//   undo() / redo()        take back or make again a change of the journal,
//                          as changeLoaded does its change (steps 1 to 3,
//                          5 and 6), refused whole when the file no longer
//                          holds what the change left.
//
// Every change that the two change calls save is noted in journal() with
// the lines it replaced, put in and took out, so that it can be undone,
// whoever made it. The journal belongs to the current path: New and Open
// empty it.
//
// The restamp is the rule that keeps the stamp honest: after any
// successful save the loaded lines are exactly what was saved and the stamp
// is the saved file's, so a later catch-up reloads only for another writer.
// A stamp is as fine as the file system's clock, though: a same-size write
// within the grain of ours would keep it, so a change or an undo whose stamp
// was taken within that grain of the file's last write reads the file first:
// the lines are kept when it holds exactly what they would save (so a change
// right after our own save does not split the file again), else it is loaded.
//
// Error contract: every failure throws StoreError carrying its facts and the
// text of the error box that Messages makes of them; nothing shows a window.
// One throw is no failure: a save whose new file stands though the folder could
// not be synced after the rename has made its change, so the lines, the stamp
// and the journal follow the file as after any save, and then StoreError of
// kind WrittenUnconfirmed (failure::WrittenUnconfirmed) tells the caller to
// show the change and warn that the system did not confirm it reached the disk.
// Whatever fails, the file on disk is as it was (LineList::saveToFile replaces
// it whole or not at all). A failure before `change` runs (no dictionary, the
// lock, the refusal, the load) leaves the lines as they were, or caught up with
// the file. When `change` itself throws (a refusal: it should check before it
// changes anything) or the save fails, changeLoaded's lines may hold a change
// that the file lacks: the stamp is dropped, so the next change or catch-up
// rereads the file first rather than write a change the user was told had
// failed.
//
// The path may be set freely (path() is writable): New and Open make a path
// current before the file is touched, and the lines remember which path they
// came from.

#include "ChangeJournal.h"
#include "LineList.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

class DictionaryFile
{
  public:
    using Change = std::function<void(LineList &lines)>;

    /// When a file was last seen as loaded or written, to notice another writer.
    struct Stamp {
        bool exists = false;
        qint64 size = 0;
        QDateTime modified;
        QDateTime changed;
        QDateTime born;
        /// When the stamp was taken (just before the file was asked).
        QDateTime takenAt;
        /// The step in which the file's file system records its times
        /// (filesys::writeTimeGrainMs); not part of what is compared.
        qint64 grainMs = 2000;
        bool operator==(const Stamp &other) const
        {
            return exists == other.exists && size == other.size && modified == other.modified &&
                   changed == other.changed && born == other.born;
        }
        /// Whether an unchanged stamp proves the file unchanged: a file's
        /// times have a coarse grain (a clock tick; two seconds on FAT), so
        /// a write of the same size within the grain of the last one leaves
        /// the stamp as it was; only a stamp taken after that grain had
        /// passed can tell such a write. The grain is grainMs: a saved file
        /// whose sync and rename took longer than that (a big one) proves
        /// itself, and the next change need not read it back.
        bool provesSameFile() const;
    };
    /// The stamp of the file at \a path now; a missing file or the empty path
    /// gives the stamp of no file.
    static Stamp stampOf(const QString &path);

    /// The current dictionary's full path; empty when none is open.
    QString &path() noexcept { return path_; }
    const QString &path() const noexcept { return path_; }
    /// The lines as last loaded, changed or created.
    const LineList &lines() const noexcept { return lines_; }
    /// The encoding of the lines, told from the file's bytes at each load
    /// (see codec::detect): every text to or from the windows goes through it.
    TextEncoding encoding() const noexcept { return lines_.encoding(); }
    /// A number that grows whenever the lines may have changed (a load, a
    /// change, an undo, a new dictionary), so that a window can tell whether
    /// what it shows is of the lines as they are now.
    quint64 linesVersion() const noexcept { return linesVersion_; }
    /// Whether a change, an undo or a redo is under way: one that waits for
    /// another program's lock lets the event loop run, and a catch-up then
    /// would replace the lines it has read.
    bool changing() const noexcept { return changing_ > 0; }
    /// Whether the lines are those of the file at path() (as last seen).
    bool linesArePathsLines() const noexcept { return !path_.isEmpty() && loadedFrom_ == path_; }

    /// Empties the lines; they then belong to no file.
    void clear();
    /// Makes \a path current and loads it. When the load fails, \a path stays
    /// current while the lines still hold the previous file.
    void open(const QString &path);
    /// Loads the lines from path(). Throws StoreError("Cannot open file
    /// <path>"); the lines then stay as they were.
    void load();
    /// Loads the lines again when they are not those of the file at path() as
    /// it is now. Does nothing when no dictionary is open. Returns whether it
    /// loaded. Throws as load().
    bool catchUp();

    /// Changes the loaded lines and saves them (see the map above). Throws
    /// StoreError("Cannot create file ") at once when no dictionary is open,
    /// a refusal naming the dictionary when the lines are not of this file,
    /// and whatever the lock, the catch-up, \a change or the save throw.
    /// Once saved, the change is noted in the journal as \a what.
    void changeLoaded(const Change &change, const QString &what = {});
    /// Changes the file at path() as it is now and saves it: on the loaded
    /// lines when they are proved to be the file's (see above), else on the
    /// file loaded anew. Throws what the lock, the load ("Cannot open file
    /// <path>"), \a change or the save throw. Once saved, the change is
    /// noted in the journal as \a what.
    void changeOnDisk(const Change &change, const QString &what = {});

    /// Rewrites the file at path() as it is now in \a encoding, under the
    /// lock and in one save, as changeOnDisk does (see recode::recode): every
    /// line's text decoded and encoded again. Nothing happens when it is in
    /// \a encoding already. Throws what changeOnDisk throws, and the
    /// refusal of recode::recode with nothing written. Once saved, the
    /// conversion is noted in the journal as \a what, one step of undo.
    void convertTo(TextEncoding encoding, const QString &what = {});

    /// The changes saved since the current dictionary was opened or created.
    const ChangeJournal &journal() const noexcept { return journal_; }
    /// Takes back the journal's newest change that is not taken back yet, on
    /// the file as it is now, and saves. Undoing every change gives back the
    /// file as it was opened, byte for byte, unless another program wrote it
    /// meanwhile. Throws as changeLoaded, and StoreError naming the change
    /// when the file no longer holds what it wrote; the file and the lines
    /// stay as they were on every failure. Does nothing when there is none.
    void undo();
    /// Makes the change undone last again, as undo() takes it back.
    void redo();
    /// Forgets the change that undo() or redo() would act on next, leaving
    /// the file as it is: for a change whose undo or redo was refused, so
    /// that the one next to it can be taken back or made again.
    void dropUndo();
    void dropRedo();

    /// Creates the empty dictionary "<folder>/<name>.dic" and makes it current
    /// with no lines. Returns false and changes nothing when \a name is empty
    /// or a file of that name exists. Throws StoreError for a name that would
    /// leave the folder (a "/" or "\\", "." or ".."), and, with the new path
    /// already current, failure::CreateRefused with the system's error when it
    /// refuses to create the file.
    bool createNew(const QString &folder, const QString &name);

    /// The number of lines of the file at \a path when it has lines but not
    /// one of them holds «=» (a spelling word list, a plain text: nothing a
    /// dictionary line could be); none for any other file, and for one that
    /// cannot be read, which opening it then reports. A dictionary is told
    /// by its first «=», so reading it stops there.
    static std::optional<qsizetype> linesWithoutDictionaryLine(const QString &path);

  private:
    // Refuses a change to lines that are not the path's (a failed Open or New).
    void requireLinesOfPath() const;
    // catchUp() for a write under the lock: also reloads when the stamp
    // cannot prove the file unchanged (see Stamp::provesSameFile).
    void catchUpBeforeWrite();
    // Runs \a change on \a lines, noting what it replaces for the journal
    // in \a edits, also when it throws half way.
    void recorded(LineList &lines, const Change &change, ChangeJournal::Edits &edits);
    void undoOrRedo(bool undo);

    QString path_;
    LineList lines_;
    quint64 linesVersion_ = 0;
    int changing_ = 0;
    // The path the lines were last loaded from (or saved to, or created
    // empty for) and that file's stamp at that moment; no stamp when the
    // lines hold a change that the file lacks.
    QString loadedFrom_;
    std::optional<Stamp> loadedStamp_;
    ChangeJournal journal_;
    // The path the journal's changes were made to.
    QString journalPath_;
};
