#pragma once

#include "store/NameList.h"

#include <QAbstractListModel>
#include <QByteArrayView>

/// A read-only list model over a NameList: the word list (sorted) and the
/// expression list (in file order) of the main window. Rows are decoded from
/// Windows-1251 only when a view asks for them, so a million entries cost no
/// more than their bytes.
class WordListModel : public QAbstractListModel
{
    Q_OBJECT
  public:
    /// \a rowHeight is the height of every row, in pixels.
    explicit WordListModel(int rowHeight, QObject *parent = nullptr);

    /// Replaces all entries.
    void setNames(NameList names);
    void clear() { setNames(NameList()); }

    const NameList &names() const noexcept { return names_; }
    /// The bytes of entry \a row as they stand in the dictionary.
    QByteArrayView bytesAt(int row) const noexcept { return names_.at(row); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

  private:
    NameList names_;
    int rowHeight_;
};
