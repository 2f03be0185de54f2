// ChangeJournal: noting changes and taking them back or making them again
// edit by edit, only where the lines still hold what the change left.
#include "ChangeJournal.h"

#include "Messages.h"
#include "StoreError.h"

#include <algorithm>
#include <iterator>

namespace
{

// The first line named as \a line, or -1; a line without "=" has no name.
qsizetype firstNamesake(const LineList &lines, QByteArrayView line)
{
    const qsizetype eq = line.indexOf('=');
    return eq < 0 ? -1 : lines.indexOfName(line.first(eq));
}

// The line holding exactly \a bytes nearest to \a expected, or -1. Another
// program's change above moves a line without changing it: it is found by
// its bytes wherever it now stands, and first where it was expected.
qsizetype nearest(const LineList &lines, qsizetype expected, QByteArrayView bytes)
{
    const qsizetype n = lines.count();
    if (n == 0)
        return -1;
    expected = std::clamp<qsizetype>(expected, 0, n - 1);
    for (qsizetype d = 0; expected - d >= 0 || expected + d < n; ++d) {
        if (expected - d >= 0 && lines.line(expected - d) == bytes)
            return expected - d;
        if (d > 0 && expected + d < n && lines.line(expected + d) == bytes)
            return expected + d;
    }
    return -1;
}

// Where to put back \a line, taken out (or put in) at \a e.at between the
// lines \a e.above and \a e.below, now that other lines may have moved:
// where they now stand, else where the lines' shift puts it. -1 when
// putting it there would change which line of its name a lookup finds,
// compared with the list as the change left it (another program wrote that
// name meanwhile).
qsizetype placeBack(const LineList &lines, const LineList::Edit &e, const QByteArray &line,
                    qsizetype shift)
{
    const qsizetype n = lines.count();
    qsizetype at = std::clamp<qsizetype>(e.at + shift, 0, n);
    const auto aboveAt = [&](qsizetype i) { return i > 0 && lines.line(i - 1) == *e.above; };
    const auto belowAt = [&](qsizetype i) { return i < n && lines.line(i) == *e.below; };
    if (!e.above) {
        at = 0;
    } else if (aboveAt(at) || (e.below && belowAt(at))) {
        // Where it was expected.
    } else if (const qsizetype above = nearest(lines, e.at - 1 + shift, *e.above); above >= 0) {
        at = above + 1;
    } else if (!e.below) {
        at = n;
    } else if (const qsizetype below = nearest(lines, e.at + shift, *e.below); below >= 0) {
        at = below;
    }
    const qsizetype now = firstNamesake(lines, line);
    const bool wasFirst = e.namesake < 0 || e.namesake >= e.at;
    const bool isFirst = now < 0 || now >= at;
    if ((e.namesake < 0) != (now < 0) || wasFirst != isFirst)
        return -1;
    return at;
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
                              std::move(edits), std::nullopt});
    cursor_ = changes_.size();
}

void ChangeJournal::addRecoding(const QString &what, recode::Form before, recode::Form after)
{
    if (before == after)
        return;
    changes_.resize(cursor_);
    changes_.push_back(Change{what, {}, std::pair(before, after)});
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

namespace
{

// Runs \a steps on \a lines in place, noting each edit: a refusal half-way
// takes back what was done, so that \a lines are as they were, and the
// edits go on to whoever was noting the lines' changes before. A copy of
// the lines to work on instead would copy the line starts and the name
// index of a big dictionary, tens of megabytes, on every undo.
template <class Steps> void inPlace(LineList &lines, Steps &&steps)
{
    std::vector<LineList::Edit> *const outer = lines.recording();
    std::vector<LineList::Edit> done;
    lines.recordInto(&done);
    try {
        steps();
    } catch (...) {
        lines.recordInto(nullptr);
        lines.revert(done);
        lines.recordInto(outer);
        throw;
    }
    lines.recordInto(outer);
    if (outer)
        outer->insert(outer->end(), std::make_move_iterator(done.begin()),
                      std::make_move_iterator(done.end()));
}

} // namespace

void ChangeJournal::undoOn(LineList &lines) const
{
    if (!canUndo())
        return;
    const Change &change = changes_[cursor_ - 1];
    if (change.recoding) {
        // Worked on a copy, so that a refusal half-way leaves the lines whole.
        LineList work = lines;
        recode::recode(work, change.recoding->first);
        lines = std::move(work);
        return;
    }
    inPlace(lines, [&] {
        // How far another program's changes moved the lines, as last seen.
        qsizetype shift = 0;
        for (auto e = change.edits.rbegin(); e != change.edits.rend(); ++e) {
            const qsizetype at = e->after ? nearest(lines, e->at + shift, *e->after)
                                          : placeBack(lines, *e, *e->before, shift);
            if (at < 0)
                refuse(false, change.what);
            shift = at - e->at;
            if (e->after && e->before)
                lines.replace(at, *e->before);
            else if (e->after)
                lines.remove(at);
            else
                lines.insert(at, *e->before);
        }
    });
}

void ChangeJournal::redoOn(LineList &lines) const
{
    if (!canRedo())
        return;
    const Change &change = changes_[cursor_];
    if (change.recoding) {
        LineList work = lines;
        recode::recode(work, change.recoding->second);
        lines = std::move(work);
        return;
    }
    inPlace(lines, [&] {
        qsizetype shift = 0;
        for (const LineList::Edit &e : change.edits) {
            const qsizetype at = e.before ? nearest(lines, e.at + shift, *e.before)
                                          : placeBack(lines, e, *e.after, shift);
            if (at < 0)
                refuse(true, change.what);
            shift = at - e.at;
            if (e.after && e.before)
                lines.replace(at, *e.after);
            else if (e.before)
                lines.remove(at);
            else
                lines.insert(at, *e.after);
        }
    });
}

bool ChangeJournal::recodes(bool undo) const noexcept
{
    if (undo ? !canUndo() : !canRedo())
        return false;
    return changes_[undo ? cursor_ - 1 : cursor_].recoding.has_value();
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

void ChangeJournal::dropUndo()
{
    if (!canUndo())
        return;
    changes_.erase(changes_.begin() + std::ptrdiff_t(cursor_ - 1));
    --cursor_;
}

void ChangeJournal::dropRedo()
{
    if (canRedo())
        changes_.erase(changes_.begin() + std::ptrdiff_t(cursor_));
}
