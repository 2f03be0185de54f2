#include "WordListModel.h"

#include "store/Cp1251.h"

#include <QSize>

WordListModel::WordListModel(int rowHeight, QObject *parent)
    : QAbstractListModel(parent), rowHeight_(rowHeight)
{
}

void WordListModel::setNames(NameList names)
{
    beginResetModel();
    names_ = std::move(names);
    endResetModel();
}

int WordListModel::rowCount(const QModelIndex &parent) const
{
    // A view's row numbers are int; a dictionary never comes near that.
    return parent.isValid() ? 0 : int(names_.count());
}

QVariant WordListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= names_.count())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return cp1251::toUnicode(names_.at(index.row()));
    case Qt::SizeHintRole:
        // Every row has the same height; with uniform item sizes the view asks
        // only once, whatever the number of rows.
        return QSize(1, rowHeight_);
    default:
        return {};
    }
}
