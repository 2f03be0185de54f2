// ChangeJournal: noting changes and taking them back or making them again
// edit by edit, only where the lines still hold what the change left.
#include "ChangeJournal.h"

#include "Messages.h"
#include "StoreError.h"

#include <algorithm>

namespace
{

// The first line named as \a line, or -1; a line without "=" has no name.
qsizetype firstNamesake(const LineList &lines, QByteArrayView line)
{
    const qsizetype eq = line.indexOf('=');
    return eq < 0 ? -1 : lines.indexOfName(line.first(eq));
}

bool holds(const LineList &lines, qsizetype at, const QByteArray &line)
{
    return at >= 0 && at < lines.count() && lines.line(at) == line;
}

// Whether a line put in at \a at leaves every lookup as \a edit found it.
bool fitsBack(const LineList &lines, qsizetype at, const QByteArray &line, qsizetype namesake)
{
    return at >= 0 && at <= lines.count() && firstNamesake(lines, line) == namesake;
}

[[noreturn]] void refuse(bool redo, const QString &what)
{
    throw StoreError(failure::UndoRefused{redo, what});
}

} // namespace

void ChangeJournal::add(const QString &what, Edits edits)
{
    if (std::any_of(edits.begin(), edits.end(), [](const LineList::Edit &e) { return e.at < 0; })) {
        clear();
        return;
    }
    // A line written as it was is no change at all.
    edits.erase(std::remove_if(edits.begin(), edits.end(),
                               [](const LineList::Edit &e) {
                                   return e.before && e.after && *e.before == *e.after;
                               }),
                edits.end());
    if (edits.empty())
        return;
    changes_.resize(cursor_);
    changes_.push_back(Change{what.isEmpty() ? messages::changeName(messages::Change::Other) : what,
                              std::move(edits)});
    cursor_ = changes_.size();
}

void ChangeJournal::clear()
{
    changes_.clear();
    cursor_ = 0;
    openedBytes_.clear();
    openedNoted_ = false;
}

QString ChangeJournal::undoWhat() const
{
    return canUndo() ? changes_[cursor_ - 1].what : QString();
}

QString ChangeJournal::redoWhat() const
{
    return canRedo() ? changes_[cursor_].what : QString();
}

void ChangeJournal::undoOn(LineList &lines) const
{
    if (!canUndo())
        return;
    const Change &change = changes_[cursor_ - 1];
    // Worked on a copy, so that a refusal half-way leaves the lines whole.
    LineList work = lines;
    for (auto e = change.edits.rbegin(); e != change.edits.rend(); ++e) {
        const bool fits = e->after ? holds(work, e->at, *e->after)
                                   : fitsBack(work, e->at, *e->before, e->namesake);
        if (!fits)
            refuse(false, change.what);
        if (e->after && e->before)
            work.replace(e->at, *e->before);
        else if (e->after)
            work.remove(e->at);
        else
            work.insert(e->at, *e->before);
    }
    lines = std::move(work);
}

void ChangeJournal::redoOn(LineList &lines) const
{
    if (!canRedo())
        return;
    const Change &change = changes_[cursor_];
    LineList work = lines;
    for (const LineList::Edit &e : change.edits) {
        const bool fits =
            e.before ? holds(work, e.at, *e.before) : fitsBack(work, e.at, *e.after, e.namesake);
        if (!fits)
            refuse(true, change.what);
        if (e.after && e.before)
            work.replace(e.at, *e.after);
        else if (e.before)
            work.remove(e.at);
        else
            work.insert(e.at, *e.after);
    }
    lines = std::move(work);
}

void ChangeJournal::stepBack()
{
    if (cursor_ > 0)
        --cursor_;
}

void ChangeJournal::stepForward()
{
    if (cursor_ < changes_.size())
        ++cursor_;
}
