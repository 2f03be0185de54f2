#pragma once

// ChangeJournal: the changes made to one dictionary since it was opened, as
// the lines each one replaced, put in and took out, newest last, with a
// cursor between those that can be undone and those that can be redone.
//
// The calling sequence (DictionaryFile does this; see there):
//
//   add(what, edits)   after a change was saved: it becomes the newest, and
//                      whatever could be redone is dropped;
//   undoOn(lines)      takes the change before the cursor back on lines as
//                      the file holds them now; once those are saved,
//   stepBack()         moves the cursor over it;
//   redoOn(lines), stepForward()   the same the other way.
//   dropUndo(), dropRedo()   forget a change whose undo or redo was refused,
//                      when the user so chooses.
//
// A change is taken back edit by edit, newest first, each one only where
// the lines still hold what it wrote. Another program may have put in or
// taken out lines elsewhere meanwhile, which moves ours without changing
// them: a line the change wrote is found by its bytes wherever it now
// stands (the one nearest to where it was expected), and a line it took out
// goes back beneath the line that stood above it, only where it would not
// hide another line of its name that was not there after the change.
// A line the change wrote that no longer stands anywhere as it was written
// means another program changed it, and the undo is refused whole. Redo
// checks the same way against what the change replaced.
//
// Nothing here is kept between runs; the owner empties the journal when
// another dictionary becomes current.

#include "LineList.h"
#include "Recode.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

class ChangeJournal
{
  public:
    using Edits = std::vector<LineList::Edit>;

    /// Notes a change just saved as the newest, named by \a what (for
    /// instance «добавление слова «дом»»; empty gives «изменение словаря»),
    /// and drops every change that could have been redone. A change without
    /// edits, or one that replaced the whole list, is not noted; the latter
    /// empties the journal, as nothing before it can be taken back line by
    /// line.
    void add(const QString &what, Edits edits);
    /// Notes a conversion of the whole dictionary from \a before into
    /// \a after, just saved, as the newest change. It is kept as the two
    /// forms, not as lines: undo converts back, redo converts again, each
    /// over the lines as the file holds them then, and refused (as the
    /// conversion is) when a line holds what the other encoding lacks.
    void addRecoding(const QString &what, recode::Form before, recode::Form after);
    /// Forgets every change, and the opened file's bytes.
    void clear();

    bool canUndo() const noexcept { return cursor_ > 0; }
    bool canRedo() const noexcept { return cursor_ < changes_.size(); }
    /// How many changes can be undone.
    std::size_t undoable() const noexcept { return cursor_; }
    /// How many changes can be redone.
    std::size_t redoable() const noexcept { return changes_.size() - cursor_; }
    /// What the next undo would take back, or the next redo make again;
    /// empty when there is none.
    QString undoWhat() const;
    QString redoWhat() const;

    /// Takes the change before the cursor back on \a lines. Throws
    /// StoreError naming the change when \a lines no longer hold what it
    /// wrote; \a lines are then as they were.
    void undoOn(LineList &lines) const;
    /// Makes the change after the cursor again on \a lines. Throws StoreError
    /// naming it when \a lines no longer hold what it replaced; \a lines are
    /// then as they were.
    void redoOn(LineList &lines) const;
    /// Whether the next undo (\a undo) or redo converts the whole
    /// dictionary rather than changing some of its lines.
    bool recodes(bool undo) const noexcept;
    /// Moves the cursor once the undo or redo has been saved.
    void stepBack();
    void stepForward();
    /// Forgets the change that the next undo would take back (dropUndo) or
    /// the next redo make again (dropRedo), for one that is refused and would
    /// otherwise stand in the way of every other: its lines stay in the file
    /// as they are, and the change next to it becomes the next undo or redo.
    /// Nothing happens when there is none.
    void dropUndo();
    void dropRedo();

    /// The bytes of the file before the first save since the journal was
    /// emptied, kept only when a save writes the same lines otherwise (other
    /// line ends, no last CR LF), so that undoing everything can give back
    /// the file exactly as it was opened.
    const QByteArray &openedBytes() const noexcept { return openedBytes_; }
    /// Whether the bytes before the first save were noted.
    bool openedNoted() const noexcept { return openedNoted_; }
    /// Notes them (empty when a save writes them back as they are).
    void noteOpened(QByteArray bytes)
    {
        openedBytes_ = std::move(bytes);
        openedNoted_ = true;
    }

  private:
    struct Change {
        QString what;
        Edits edits;
        // A conversion: the forms before and after it, and no edits.
        std::optional<std::pair<recode::Form, recode::Form>> recoding;
    };
    std::vector<Change> changes_;
    std::size_t cursor_ = 0;
    QByteArray openedBytes_;
    bool openedNoted_ = false;
};
