#pragma once

#include "store/NameList.h"

#include <QAbstractListModel>
#include <QByteArrayView>

#include <cstdint>
#include <vector>

/// A read-only list model over a NameList: the word list (sorted) and the
/// expression list (in file order) of the main window. Rows are decoded from
/// the dictionary's encoding only when a view asks for them, so a million
/// entries cost no more than their bytes.
class NameListModel : public QAbstractListModel
{
    Q_OBJECT
  public:
    /// \a rowHeight is the height of every row, in pixels.
    explicit NameListModel(int rowHeight, QObject *parent = nullptr);

    /// Replaces all entries.
    void setNames(NameList names);
    void clear() { setNames(NameList()); }

    /// Replaces all entries with \a names, a list in file order, sorted as
    /// NameList::sortInPlace() sorts. Only the first rows are put in order at
    /// once; the rest are sorted when anything asks
    /// for a row further down or for names(), and otherwise in the event
    /// loop's next turn after a view first shows the rows.
    void setNamesSortedLater(NameList names);

    const NameList &names() const
    {
        finishSort();
        return names_;
    }
    /// The bytes of entry \a row as they stand in the dictionary.
    QByteArrayView bytesAt(int row) const;
    /// Entry \a row as the list shows it.
    QString textAt(int row) const;
    /// Whether the rows past the first few still wait to be sorted.
    bool sortPending() const noexcept { return sortPending_; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    /// As the model's own for every search but a view's typed one (a prefix
    /// without regard to case) in a UTF-8 dictionary, which also passes over
    /// stress marks, as the word field's search does.
    QModelIndexList match(const QModelIndex &start, int role, const QVariant &value, int hits,
                          Qt::MatchFlags flags) const override;

  private:
    void finishSort() const;

    // While the sort waits, names_ is in line order and head_ holds the
    // first rows in their final order.
    mutable NameList names_;
    mutable NameList head_;
    mutable bool sortPending_ = false;
    mutable bool sortQueued_ = false;
    int rowHeight_;
};
