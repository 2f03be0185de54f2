#include "NameListModel.h"

#include "store/Entries.h"

#include <QSize>

#include <algorithm>

namespace
{

// More rows than a screen shows. A list not much longer is sorted at once.
constexpr qsizetype kFirstRows = 256;
constexpr qsizetype kWorthWaiting = 16 * kFirstRows;

} // namespace

NameListModel::NameListModel(int rowHeight, QObject *parent)
    : QAbstractListModel(parent), rowHeight_(rowHeight)
{
}

void NameListModel::setNames(NameList names)
{
    beginResetModel();
    names_ = std::move(names);
    head_ = NameList();
    sortPending_ = false;
    endResetModel();
}

void NameListModel::setNamesSortedLater(NameList names)
{
    const qsizetype n = names.count();
    NameList head;
    if (n < kWorthWaiting)
        names.sortInPlace();
    else
        // Sorting a million names is a good part of the wait for the window,
        // which shows a few dozen of them.
        head = names.sortedHead(kFirstRows);
    beginResetModel();
    names_ = std::move(names);
    head_ = std::move(head);
    sortPending_ = n >= kWorthWaiting;
    sortQueued_ = false;
    endResetModel();
}

void NameListModel::finishSort() const
{
    if (!sortPending_)
        return;
    // The sort moves no bytes, and head_ stays until the next reset, so a
    // row's bytes handed out before stay valid as long as they always did.
    names_.sortInPlace();
    sortPending_ = false;
}

QByteArrayView NameListModel::bytesAt(int row) const
{
    if (sortPending_ && row < head_.count())
        return head_.at(row);
    finishSort();
    return names_.at(row);
}

QString NameListModel::textAt(int row) const
{
    if (sortPending_ && row < head_.count())
        return entries::nameAt(head_, row);
    finishSort();
    return entries::nameAt(names_, row);
}

int NameListModel::rowCount(const QModelIndex &parent) const
{
    // A view's row numbers are int; a dictionary never comes near that.
    return parent.isValid() ? 0 : int(names_.count());
}

QVariant NameListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= names_.count())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        if (sortPending_ && !sortQueued_) {
            // A view is drawing the first rows: sort the rest once this frame
            // is on the screen, before the user can ask for them.
            sortQueued_ = true;
            QMetaObject::invokeMethod(
                const_cast<NameListModel *>(this), [this] { finishSort(); }, Qt::QueuedConnection);
        }
        return textAt(index.row());
    case Qt::SizeHintRole:
        // Every row has the same height; with uniform item sizes the view asks
        // only once, whatever the number of rows.
        return QSize(1, rowHeight_);
    default:
        return {};
    }
}

QModelIndexList NameListModel::match(const QModelIndex &start, int role, const QVariant &value,
                                     int hits, Qt::MatchFlags flags) const
{
    const bool typed = role == Qt::DisplayRole &&
                       (flags & Qt::MatchTypeMask) == Qt::MatchStartsWith &&
                       !(flags & Qt::MatchCaseSensitive) && !(flags & Qt::MatchRecursive);
    if (!typed || names_.encoding() != TextEncoding::Utf8 || !start.isValid())
        return QAbstractListModel::match(start, role, value, hits, flags);
    finishSort();
    QModelIndexList found;
    const QString prefix = value.toString();
    const qsizetype n = names_.count();
    qsizetype from = start.row();
    qsizetype rows = flags & Qt::MatchWrap ? n : n - from;
    while (rows > 0 && (hits < 0 || found.size() < hits)) {
        const qsizetype row = entries::findPrefixFrom(names_, prefix, from, rows);
        if (row < 0)
            break;
        found.append(index(int(row)));
        rows -= (row >= from ? row - from : row + n - from) + 1;
        from = row + 1 == n ? 0 : row + 1;
    }
    return found;
}
