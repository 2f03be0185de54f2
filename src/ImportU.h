#pragma once

// TImport: «Файл → Импорт…». The file is chosen, read off the window's
// thread (a progress bar with «Отмена» once it takes longer than a moment),
// previewed in this window (what the file is, how many of its entries are
// new, differ from the dictionary or are the same, and the choice for those
// that differ), then written in one change through the session's file, which
// one step of «Отменить» takes back; the write has its bar and «Отмена» too,
// which count until the save begins.

#include "store/import/Import.h"

#include <QDialog>
#include <QString>

#include <memory>

class DictionarySession;

namespace Ui
{
class TImport;
}

class TImport : public QDialog
{
    Q_OBJECT

  public:
    explicit TImport(QWidget *parent = nullptr);
    ~TImport() override;

    std::unique_ptr<Ui::TImport> ui;

    /// Shows what \a source is and how \a plan stands against the dictionary.
    void showPlan(const exchange::ImportSource &source, const exchange::ImportPlan &plan);
    /// The choice for the entries that differ.
    exchange::OnConflict choice() const;

    /// The whole command on the file \a path: read it (with the progress
    /// bar), preview it, and on «Импортировать» write it into the session's
    /// dictionary. Failures and refusals show in the error box and write
    /// nothing. Returns whether the dictionary was changed; the caller then
    /// shows the new lines.
    static bool importFile(QWidget *parent, DictionarySession &session, const QString &path);

    /// How long the reading goes before its progress bar shows.
    static int progressDelayMs;
    /// How long the writing goes before its progress bar shows.
    static int writeProgressDelayMs;
};
