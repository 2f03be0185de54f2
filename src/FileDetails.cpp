/*
 * Rewrites the size and date columns of a file dialog in the default locale, passing every other
 * column and role through unchanged. showFileDetailsInDefaultLocale() puts the proxy between the
 * dialog and its file model; data() then asks that model for the raw size or time and formats it,
 * with sizeText() choosing the Russian word for small sizes.
 */
#include "FileDetails.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>

namespace
{

// The columns of QFileSystemModel.
constexpr int kSizeColumn = 1;
constexpr int kDateColumn = 3;

} // namespace

QString FileDetails::sizeText(qint64 bytes)
{
    const QLocale locale;
    if (bytes >= 1024 || bytes < 0 || locale.language() != QLocale::Russian)
        return locale.formattedDataSize(bytes);
    // Qt's own translation says «82 байты»; Russian counts bytes in three forms.
    const qint64 last = bytes % 10;
    // The last two digits rule out the teens: 2 and 22 take "байта", while 12 keeps "байт", as do
    // 5 and 21.
    const qint64 lastTwo = bytes % 100;
    const char *word = "байт";
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        word = "байта";
    return QStringLiteral("%1 %2").arg(locale.toString(bytes), QString::fromUtf8(word));
}

QVariant FileDetails::data(const QModelIndex &index, int role) const
{
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    if (role != Qt::DisplayRole || !files || !index.isValid() ||
        (index.column() != kSizeColumn && index.column() != kDateColumn))
        return QIdentityProxyModel::data(index, role);
    // The file model understands only its own indexes, not the proxy's.
    const QModelIndex source = mapToSource(index);
    if (index.column() == kSizeColumn) {
        // Folders have no size in the dialog; what it shows for them stays.
        if (files->isDir(source))
            return QIdentityProxyModel::data(index, role);
        return sizeText(files->size(source));
    }
    const QDateTime modified = files->lastModified(source);
    if (!modified.isValid())
        return QIdentityProxyModel::data(index, role);
    return QLocale().toString(modified, QLocale::ShortFormat);
}

void showFileDetailsInDefaultLocale(QFileDialog *dialog)
{
    // The dialog is the proxy's parent and so deletes it.
    dialog->setProxyModel(new FileDetails(dialog));
}
