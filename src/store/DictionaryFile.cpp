// DictionaryFile: load, the two ways of changing the file under its lock, and
// creating a new dictionary with its name rules.
#include "DictionaryFile.h"

#include "DictLock.h"
#include "FileNames.h"
#include "FileSystem.h"
#include "Messages.h"
#include "Recode.h"
#include "SafeFile.h"
#include "StoreError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <system_error>

namespace
{

// The message of a failed New depends on why the file could not be made.
void createEmptyFile(const QString &path)
{
    // The C library would end the name at a NUL and create a shorter one:
    // refuse it as the system refuses any name it cannot hold.
    if (path.contains(QChar(0)))
        throw StoreError(failure::CreateRefused{path, int(std::errc::invalid_argument), true});
    bool madeIt = false;
    if (const int error = filesys::createEmpty(path, madeIt)) {
        throw StoreError(
            failure::CreateRefused{path, error, madeIt || QFileInfo(path).absoluteDir().exists()});
    }
}

// Runs \a save; returns whether its new file stands though the system could
// not confirm that it reached the disk. That is a save made: the caller
// first lets the lines, the stamp and the journal follow the file, then
// warns. Every other failure is thrown on.
template <class Save> bool savedUnconfirmed(Save &&save)
{
    try {
        save();
        return false;
    } catch (const StoreError &e) {
        if (e.kind() != StoreError::Kind::WrittenUnconfirmed)
            throw;
        return true;
    }
}

// Counts a change under way for as long as it runs, however it ends.
class Changing
{
  public:
    explicit Changing(int &count) : count_(count) { ++count_; }
    ~Changing() { --count_; }
    Changing(const Changing &) = delete;
    Changing &operator=(const Changing &) = delete;

  private:
    int &count_;
};

} // namespace

DictionaryFile::Stamp DictionaryFile::stampOf(const QString &path)
{
    Stamp stamp;
    stamp.takenAt = QDateTime::currentDateTimeUtc();
    QFileInfo info(path);
    info.setCaching(false);
    if (path.isEmpty() || !info.exists())
        return stamp;
    stamp.exists = true;
    stamp.size = info.size();
    stamp.modified = info.fileTime(QFileDevice::FileModificationTime);
    stamp.changed = info.fileTime(QFileDevice::FileMetadataChangeTime);
    stamp.born = info.fileTime(QFileDevice::FileBirthTime);
    stamp.grainMs = filesys::writeTimeGrainMs(path);
    return stamp;
}

bool DictionaryFile::Stamp::provesSameFile() const
{
    return !exists || (modified.isValid() && takenAt.isValid() &&
                       modified.toUTC().msecsTo(takenAt) >= grainMs);
}

void DictionaryFile::clear()
{
    journal_.clear();
    lines_.clear();
    ++linesVersion_;
    loadedFrom_.clear();
    loadedStamp_.reset();
}

void DictionaryFile::open(const QString &path)
{
    path_ = path;
    journal_.clear();
    load();
}

void DictionaryFile::load()
{
    // Stamp first: a write that lands during the load then shows as a change
    // and costs one needless reload, never a lost update.
    const Stamp stamp = stampOf(path_);
    lines_.loadFromFile(path_);
    ++linesVersion_;
    loadedFrom_ = path_;
    loadedStamp_ = stamp;
    // What the load freed (the old lines, the split's plain starts) is given
    // back before the windows take their memory, when a big dictionary's
    // memory peaks. Only here: the heap a search or a check reuses is kept
    // between changes.
    platform::releaseFreedMemory();
}

bool DictionaryFile::catchUp()
{
    if (path_.isEmpty())
        return false;
    if (linesArePathsLines() && loadedStamp_ == stampOf(path_))
        return false;
    load();
    return true;
}

void DictionaryFile::catchUpBeforeWrite()
{
    // What is written here replaces the whole file, so a stamp that cannot
    // tell a write in its own grain of time is not trusted: the file is
    // read again, or another program's change of the same size made just
    // after ours would be written over. Read, not loaded: when it holds
    // exactly what the lines would save, they are its lines, and keep
    // their index.
    if (linesArePathsLines() && loadedStamp_) {
        const Stamp now = stampOf(path_);
        if (loadedStamp_ == now) {
            if (loadedStamp_->provesSameFile())
                return;
            if (lines_.sameAsFile(path_)) {
                loadedStamp_ = now; // taken before the reading, as load() takes it
                return;
            }
        }
    }
    load();
}

void DictionaryFile::requireLinesOfPath() const
{
    if (!linesArePathsLines()) {
        throw StoreError(failure::NotLoaded{path_});
    }
}

void DictionaryFile::recorded(LineList &lines, const Change &change, ChangeJournal::Edits &edits)
{
    if (journalPath_ != path_) {
        journal_.clear();
        journalPath_ = path_;
    }
    // The file as it stands before the first save, when a save would not
    // write it back as it was: undoing everything gives these bytes back.
    if (!journal_.openedNoted())
        journal_.noteOpened(lines.loadedBytesUnlikeSave());
    lines.recordInto(&edits);
    // A change that edited anything, even one that then threw, leaves other
    // lines than before.
    try {
        change(lines);
    } catch (...) {
        lines.recordInto(nullptr);
        if (!edits.empty())
            ++linesVersion_;
        throw;
    }
    lines.recordInto(nullptr);
    ++linesVersion_;
}

void DictionaryFile::changeLoaded(const Change &change, const QString &what)
{
    const Changing under(changing_);
    if (path_.isEmpty())
        throw StoreError(failure::CannotCreate{path_}); // what the save would say
    const DictLock lock(path_);
    requireLinesOfPath();
    catchUpBeforeWrite(); // another writer was here: keep what it wrote
    ChangeJournal::Edits edits;
    bool unconfirmed = false;
    try {
        recorded(lines_, change, edits);
        unconfirmed = savedUnconfirmed([&] { lines_.saveToFile(path_); });
    } catch (...) {
        loadedStamp_.reset();
        throw;
    }
    loadedStamp_ = stampOf(path_);
    journal_.add(what, std::move(edits));
    if (unconfirmed)
        throw StoreError(
            failure::WrittenUnconfirmed{path_, failure::WrittenUnconfirmed::What::Change, what});
}

void DictionaryFile::changeOnDisk(const Change &change, const QString &what)
{
    const Changing under(changing_);
    // The file on disk is the newest state: changed and saved while no
    // other program may write it, on the loaded lines only when they are
    // proved to be its lines (else it is loaded first).
    const DictLock lock(path_);
    catchUpBeforeWrite();
    ChangeJournal::Edits edits;
    bool unconfirmed = false;
    try {
        recorded(lines_, change, edits);
        unconfirmed = savedUnconfirmed([&] { lines_.saveToFile(path_); });
    } catch (...) {
        // A refusal changes nothing. Anything else left the lines with a
        // change the file lacks: they are the file's again, read anew, or
        // without a stamp when even that fails, so that the next change
        // or catch-up reads it.
        if (!edits.empty()) {
            try {
                load();
            } catch (...) {
                loadedStamp_.reset();
            }
        }
        throw;
    }
    loadedStamp_ = stampOf(path_);
    journal_.add(what, std::move(edits));
    if (unconfirmed)
        throw StoreError(
            failure::WrittenUnconfirmed{path_, failure::WrittenUnconfirmed::What::Change, what});
}

void DictionaryFile::convertTo(TextEncoding encoding, const QString &what)
{
    const Changing under(changing_);
    if (path_.isEmpty())
        throw StoreError(failure::CannotOpen{path_}); // what the load would say
    const DictLock lock(path_);
    catchUpBeforeWrite();
    if (lines_.encoding() == encoding)
        return;
    if (journalPath_ != path_) {
        journal_.clear();
        journalPath_ = path_;
    }
    if (!journal_.openedNoted())
        journal_.noteOpened(lines_.loadedBytesUnlikeSave());
    const recode::Form before = recode::formOf(lines_);
    const recode::Form after = recode::formFor(lines_, encoding);
    // Converted on a copy: a refusal or a failed save leaves the lines, like
    // the file, as they were.
    LineList work = lines_;
    recode::recode(work, after);
    const bool unconfirmed = savedUnconfirmed([&] { work.saveToFile(path_); });
    lines_ = std::move(work);
    ++linesVersion_;
    loadedFrom_ = path_;
    loadedStamp_ = stampOf(path_);
    journal_.addRecoding(what, before, after);
    if (unconfirmed)
        throw StoreError(
            failure::WrittenUnconfirmed{path_, failure::WrittenUnconfirmed::What::Change, what});
}

void DictionaryFile::undo()
{
    undoOrRedo(true);
}

void DictionaryFile::redo()
{
    undoOrRedo(false);
}

void DictionaryFile::dropUndo()
{
    if (journalPath_ == path_)
        journal_.dropUndo();
}

void DictionaryFile::dropRedo()
{
    if (journalPath_ == path_)
        journal_.dropRedo();
}

void DictionaryFile::undoOrRedo(bool undo)
{
    const Changing under(changing_);
    if (journalPath_ != path_)
        journal_.clear();
    if (undo ? !journal_.canUndo() : !journal_.canRedo())
        return;
    const DictLock lock(path_);
    requireLinesOfPath();
    catchUpBeforeWrite(); // what another program wrote stays, or the undo is refused
    // Worked on the lines themselves, each edit noted: whatever fails, it is
    // taken back, and the lines stay those of the file (a copy to work on
    // would copy a big dictionary's line starts and index on every undo).
    // A refusal takes itself back. A conversion of every line is worked on
    // a copy, kept until the save is done.
    std::optional<LineList> before;
    if (journal_.recodes(undo))
        before = lines_;
    std::vector<LineList::Edit> applied;
    lines_.recordInto(&applied);
    try {
        if (undo)
            journal_.undoOn(lines_);
        else
            journal_.redoOn(lines_);
    } catch (...) {
        lines_.recordInto(nullptr);
        throw;
    }
    lines_.recordInto(nullptr);
    const auto takeBack = [&] {
        if (before) {
            lines_ = std::move(*before);
            return;
        }
        try {
            lines_.revert(applied);
        } catch (...) {
            // Lines that may differ from the file: the next change reads it.
            loadedStamp_.reset();
        }
    };
    bool unconfirmed = false;
    try {
        LineList opened;
        bool backToOpened = false;
        if (undo && journal_.undoable() == 1 && !journal_.openedBytes().isEmpty()) {
            opened.setText(journal_.openedBytes());
            backToOpened = opened.sameLines(lines_);
        }
        if (backToOpened) {
            // Back to the file as it was opened: its own line ends, not a save's.
            unconfirmed = savedUnconfirmed([&] { opened.saveLoadedBytes(path_); });
            lines_ = std::move(opened);
        } else {
            unconfirmed = savedUnconfirmed([&] { lines_.saveToFile(path_); });
        }
    } catch (...) {
        takeBack();
        throw;
    }
    const QString what = undo ? journal_.undoWhat() : journal_.redoWhat();
    ++linesVersion_;
    loadedStamp_ = stampOf(path_);
    if (undo)
        journal_.stepBack();
    else
        journal_.stepForward();
    if (unconfirmed)
        throw StoreError(failure::WrittenUnconfirmed{path_,
                                                     undo ? failure::WrittenUnconfirmed::What::Undo
                                                          : failure::WrittenUnconfirmed::What::Redo,
                                                     what});
}

bool DictionaryFile::createNew(const QString &folder, const QString &name)
{
    if (name.isEmpty())
        return false;
    // The name is a file name inside the folder, never a way out of it, and
    // one that every system the dictionary may travel to can hold. Refused
    // before it becomes current, so that nothing later writes to it.
    if (const filenames::NameCheck why = filenames::whyNotPortable(name))
        throw StoreError(failure::InvalidName{name, why});
    const QString path = QDir(folder).filePath(name + QStringLiteral(".dic"));
    const QFileInfo existing(path);
    if (existing.exists() && !existing.isDir())
        return false;

    path_ = path;
    journal_.clear();
    createEmptyFile(path);
    lines_.clear();
    ++linesVersion_;
    loadedFrom_ = path;
    loadedStamp_ = stampOf(path);
    return true;
}

std::optional<qsizetype> DictionaryFile::linesWithoutDictionaryLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool empty = true;
    // A piece the size of a few lines of a dictionary would do; a word list
    // is read whole, so that one read in big pieces.
    QByteArray piece(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(piece.data(), piece.size());
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        empty = false;
        const QByteArrayView view(piece.constData(), got);
        if (view.contains('='))
            return std::nullopt;
    }
    if (empty)
        return std::nullopt;
    LineList lines;
    try {
        lines.loadFromFile(path);
    } catch (const StoreError &) {
        return std::nullopt;
    }
    if (lines.count() == 0)
        return std::nullopt;
    return lines.count();
}
