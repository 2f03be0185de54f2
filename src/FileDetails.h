#pragma once

// FileDetails: the sizes and dates of Qt's own file dialog in the program's
// language rather than the system's.

#include <QIdentityProxyModel>

class QFileDialog;

/// Qt's file dialog formats a file's size and date by the system's locale,
/// whatever the program's default; this proxy formats them by QLocale() so
/// that a Russian window does not show «82 bytes» and «3 Jan 2027».
class FileDetails : public QIdentityProxyModel
{
    Q_OBJECT
  public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    /// A file size as the dialog's size column shows it: whole bytes with the
    /// Russian plural, larger sizes as QLocale::formattedDataSize gives them.
    static QString sizeText(qint64 bytes);
};

/// Puts a FileDetails between \a dialog and its file system model.
void showFileDetailsInDefaultLocale(QFileDialog *dialog);
