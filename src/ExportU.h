#pragma once

#include "ExportFormats.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QThreadPool>
#include <QTimer>

#include <exception>
#include <functional>
#include <memory>

class DictionarySession;

namespace Ui
{
class TExport;
}

/// "Экспорт словаря": the dictionary written out in another format, chosen
/// here with the file or folder it goes to. The export runs on a worker
/// thread over a copy of the lines as they are now; past half a second the
/// window shows its progress and a button to stop it, as the check window
/// does. A failure shows in the error box and leaves the target as it was.
class TExport : public QDialog
{
    Q_OBJECT

  public:
    explicit TExport(DictionarySession &session, QWidget *parent = nullptr);
    ~TExport() override;

    std::unique_ptr<Ui::TExport> ui;

    /// The format chosen in the list.
    const exportformats::Format &format() const;
    /// Selects the format named \a id on the command line ("csv").
    void selectFormat(const QString &id);

    void FormatBoxChange();
    void BrowseBtnClick();
    /// Starts the export to the format and target the window shows.
    void ExportBtnClick();
    void CancelBtnClick();
    bool exporting() const noexcept { return progress_ != nullptr; }

    /// How long an export may run before the window shows its progress.
    static int progressDelayMs;
    /// For tests: called on the worker thread as each export starts; a test
    /// holds an export there as long as it wishes.
    static std::function<void()> beforeExport;

  signals:
    /// An export has ended (done, failed or cancelled) and the window says so.
    void exportFinished();

  protected:
    void reject() override;

  private:
    struct Result;
    void finish(std::shared_ptr<Result> result);
    void tick();
    void setBusy(bool busy);
    /// Where the chosen format would go by default: beside the dictionary,
    /// named after it.
    QString suggestedTarget() const;

    DictionarySession &session_;
    QThreadPool pool_;
    std::shared_ptr<exchange::Progress> progress_;
    QElapsedTimer started_;
    QTimer ticker_;
    QString suggested_;
};
