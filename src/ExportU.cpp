// TExport: the export window. The format list and the target, the export on
// a worker thread with its progress, and what it says when it ends.

#include "ExportU.h"

#include "DelayedProgress.h"

#include "DictionarySession.h"
#include "ErrorReport.h"
#include "Prompts.h"
#include "ui_ExportU.h"

#include "store/Messages.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

// In milliseconds, shared by every export window and read at each tick, so a change also reaches
// an export already running.
int TExport::progressDelayMs = 500;
// The worker thread reads this without a lock, so it has to be set before the export starts. Empty
// means no call.
std::function<void()> TExport::beforeExport;

namespace
{

// How many of the entries left out the notice after an export names.
constexpr int kLeftOutShown = 20;

} // namespace

// What the worker hands to finish(). The worker fills it and lets go once the call is queued, so
// it needs no lock. Cancelled, failure and output exclude one another: output counts only when the
// other two are unset.
struct TExport::Result {
    exchange::Output output;
    std::exception_ptr failure;
    bool cancelled = false;
    QString target;
    TextEncoding encoding = TextEncoding::Windows1251;
};

// The format list is filled before suggestedTarget(), which reads the selected row, and the
// signals are connected last, so that filling the list does not call FormatBoxChange() before
// there is a suggestion.
TExport::TExport(DictionarySession &session, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TExport>()), session_(session)
{
    ui->setupUi(this);
    for (const exportformats::Format &format : exportformats::all())
        ui->FormatBox->addItem(format.caption, format.id);
    ui->ProgressBar->hide();
    ui->CancelBtn->hide();
    // One thread, so that exports cannot overlap and waitForDone() waits for a single worker at
    // most.
    pool_.setMaxThreadCount(1);
    ticker_.setInterval(100);
    suggested_ = suggestedTarget();
    ui->TargetEdit->setText(suggested_);

    connect(ui->FormatBox, &QComboBox::currentIndexChanged, this, &TExport::FormatBoxChange);
    connect(ui->BrowseBtn, &QPushButton::clicked, this, &TExport::BrowseBtnClick);
    connect(ui->ExportBtn, &QPushButton::clicked, this, &TExport::ExportBtnClick);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &TExport::CancelBtnClick);
    connect(ui->CloseBtn, &QPushButton::clicked, this, &TExport::reject);
    connect(&ticker_, &QTimer::timeout, this, &TExport::tick);
}

// The worker uses this window to queue finish(), so it must have ended before the members go.
// Setting the flag first keeps the wait short; a finish() still queued is dropped by Qt along with
// the window.
TExport::~TExport()
{
    if (progress_)
        progress_->cancel = true;
    pool_.waitForDone();
}

const exportformats::Format &TExport::format() const
{
    const exportformats::Format *f = exportformats::find(ui->FormatBox->currentData().toString());
    return f ? *f : exportformats::all().front();
}

// An unknown id leaves the choice as it was. A row other than the current one also triggers
// FormatBoxChange(), so a suggested target follows.
void TExport::selectFormat(const QString &id)
{
    const int row = ui->FormatBox->findData(id);
    if (row >= 0)
        ui->FormatBox->setCurrentIndex(row);
}

// For "words.v2.dic" the csv format gives "words.v2.csv" and stardict gives the folder
// "words.v2-stardict", both beside the dictionary; the id in the name keeps the folder formats
// apart. With no dictionary path the name is "словарь" in the home folder.
QString TExport::suggestedTarget() const
{
    const QString dictionary = session_.file().path();
    const QFileInfo info(dictionary.isEmpty() ? QDir::home().filePath(QStringLiteral("словарь"))
                                              : dictionary);
    const exportformats::Format &f = format();
    const QString name = f.toFolder() ? info.completeBaseName() + QLatin1Char('-') + f.id
                                      : info.completeBaseName() + f.extension();
    return QDir::cleanPath(info.dir().filePath(name));
}

void TExport::FormatBoxChange()
{
    // A target the user typed stays; the one we suggested follows the format.
    if (ui->TargetEdit->text() == suggested_) {
        // The comparison above needs the old suggestion, so it is replaced only now.
        suggested_ = suggestedTarget();
        ui->TargetEdit->setText(suggested_);
    } else {
        // Kept up to date even while the user's own target stands, so that the next comparison is
        // made against the current format's suggestion.
        suggested_ = suggestedTarget();
    }
}

void TExport::BrowseBtnClick()
{
    const exportformats::Format &f = format();
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("ExportDialog"));
    // Qt's own dialog: the same on every desktop, and tests can answer it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const QFileInfo current(ui->TargetEdit->text());
    if (f.toFolder()) {
        dialog.setWindowTitle(QStringLiteral("Папка для экспорта"));
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setDirectory(current.absolutePath());
        dialog.selectFile(current.fileName());
    } else {
        dialog.setWindowTitle(QStringLiteral("Файл для экспорта"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilters({f.fileFilter, QStringLiteral("Все файлы (*)")});
        // The suffix goes in without its dot, ".csv" as "csv"; a name typed without an extension
        // then gets it.
        dialog.setDefaultSuffix(f.extension().mid(1));
        dialog.setDirectory(current.absolutePath());
        dialog.selectFile(current.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // A target picked here that differs from suggested_ counts as typed by the user, and a change
    // of format leaves it alone.
    ui->TargetEdit->setText(QDir::cleanPath(dialog.selectedFiles().constFirst()));
}

// Every check that can turn the export down comes before progress_ is set and the window goes
// busy, so an early return has nothing to undo.
void TExport::ExportBtnClick()
{
    if (exporting())
        return;
    const exportformats::Format &f = format();
    const QString typed = ui->TargetEdit->text().trimmed();
    if (typed.isEmpty()) {
        showErrorBox(this, QStringLiteral("Укажите, куда записать экспорт"));
        return;
    }
    // A relative path is resolved against the program's working directory here, so the checks, the
    // worker and the closing message all speak of the same place.
    const QString target = QDir::cleanPath(QFileInfo(typed).absoluteFilePath());
    const QFileInfo info(target);
    if (!f.toFolder() && info.isDir()) {
        showErrorBox(this, QStringLiteral("«%1» — папка, а этот формат пишет один файл")
                               .arg(QDir::toNativeSeparators(target)));
        return;
    }
    if (f.toFolder() && info.exists() && !info.isDir()) {
        showErrorBox(this, QStringLiteral("«%1» — файл, а этот формат пишет в папку")
                               .arg(QDir::toNativeSeparators(target)));
        return;
    }
    // Only a format that writes one file asks; an existing folder is accepted without a question.
    if (!f.toFolder() && info.exists() &&
        !prompts::confirm(this, QStringLiteral("Файл «%1» уже есть. Заменить его?")
                                    .arg(QDir::toNativeSeparators(target))))
        return;

    // The lines as they are on disk now: another program may have written
    // the file since the window last caught up.
    QString failure;
    session_.catchUp(&failure);
    if (!failure.isEmpty()) {
        showErrorBox(this, failure);
        return;
    }
    // A copy, since the session's lines may change on this thread while the worker reads.
    const LineList lines = session_.lines();
    const QString dictionary = session_.file().path();
    const QString title =
        dictionary.isEmpty() ? QStringLiteral("словарь") : QFileInfo(dictionary).completeBaseName();

    // Shared with the worker, which keeps its own reference: finish() may drop the window's one
    // while the worker's function is still being torn down.
    auto progress = std::make_shared<exchange::Progress>();
    progress_ = progress;
    setBusy(true);
    ui->StatusLabel->setText(QStringLiteral("Идёт экспорт…"));
    ui->ProgressBar->setValue(0);
    started_.start();
    ticker_.start();
    // The format is captured by reference because it is a row of the static table; the lines,
    // names and progress go by value, as this function returns long before the worker ends.
    pool_.start([this, &f, lines, title, target, progress] {
        auto result = std::make_shared<Result>();
        result->target = target;
        result->encoding = lines.encoding();
        if (beforeExport)
            beforeExport();
        try {
            result->output = exportformats::run(f, lines, title, target, progress.get());
        } catch (const exchange::Cancelled &) {
            result->cancelled = true;
        } catch (...) {
            // Carried to finish() as a pointer, because an exception leaving a pool thread would
            // end the program.
            result->failure = std::current_exception();
        }
        // Queued to the window's own thread, as widgets may be touched only there.
        QMetaObject::invokeMethod(
            this, [this, result] { finish(result); }, Qt::QueuedConnection);
    });
}

// Only asks: the window stays busy until finish() runs, and an export past its last check still
// completes.
void TExport::CancelBtnClick()
{
    if (progress_)
        progress_->cancel = true;
}

void TExport::reject()
{
    // Closing the window stops the export; nothing of it is written then.
    if (progress_) {
        // The wait blocks the window's thread, so the worker's queued finish() cannot run during
        // it; progress_ is therefore still set when the dialog closes, and finish() follows once
        // events are handled again.
        progress_->cancel = true;
        pool_.waitForDone();
    }
    QDialog::reject();
}

void TExport::tick()
{
    if (!progress_)
        return;
    // Relaxed order is enough: the number only moves the bar, and no other data is read on the
    // strength of it.
    showDelayedProgress(ui->ProgressBar, ui->CancelBtn, started_, progressDelayMs,
                        progress_->permille.load(std::memory_order_relaxed));
}

void TExport::setBusy(bool busy)
{
    ui->FormatBox->setEnabled(!busy);
    ui->TargetEdit->setEnabled(!busy);
    ui->BrowseBtn->setEnabled(!busy);
    ui->ExportBtn->setEnabled(!busy);
    // Going busy does not show the bar or the cancel button; that is left to tick(), so a quick
    // export does not flash them.
    if (!busy) {
        ui->ProgressBar->hide();
        ui->CancelBtn->hide();
    }
}

// Runs on the window's thread. The progress, the ticker and the controls are reset before any box
// opens, because a box runs its own event loop and the window must already count as idle there.
void TExport::finish(std::shared_ptr<Result> result)
{
    progress_.reset();
    ticker_.stop();
    setBusy(false);
    if (result->cancelled) {
        ui->StatusLabel->setText(QStringLiteral("Экспорт прерван; ничего не записано"));
    } else if (result->failure) {
        ui->StatusLabel->setText(QStringLiteral("Экспорт не удался"));
        bool written = false;
        try {
            // Thrown again here only to sort it by type on the thread that may show boxes.
            std::rethrow_exception(result->failure);
        } catch (const StoreError &e) {
            // The files stand; only their way to the disk is unconfirmed.
            written = e.kind() == StoreError::Kind::WrittenUnconfirmed;
            if (written)
                showWarningBox(this, e.message());
            else
                showErrorBox(this, e.message());
        } catch (...) {
            reportCurrentException(this);
        }
        // Replaces the failure text set above, since the export did reach its target.
        if (written)
            ui->StatusLabel->setText(QStringLiteral("Экспорт записан в «%1»")
                                         .arg(QDir::toNativeSeparators(result->target)));
    } else {
        // The path is put in last, so a "%1" inside a file name is not taken for a placeholder.
        QString status = QStringLiteral("Статей записано: %1, в «%2».")
                             .arg(result->output.entries)
                             .arg(QDir::toNativeSeparators(result->target));
        const std::vector<exchange::LeftOut> &left = result->output.leftOut;
        if (!left.empty()) {
            status += QStringLiteral(" Не вошло: %1.").arg(left.size());
            QStringList lines;
            // With 23 entries left out, 20 are named and the line after them says 3 more.
            for (std::size_t k = 0; k < left.size() && k < std::size_t(kLeftOutShown); ++k)
                lines << messages::leftOutText(left[k], result->encoding);
            if (left.size() > std::size_t(kLeftOutShown))
                lines << QStringLiteral("…и ещё %1").arg(left.size() - kLeftOutShown);
            // Set before the box as well, so the window behind it already shows the result.
            ui->StatusLabel->setText(status);
            prompts::inform(this, QStringLiteral("Экспорт записан, но формат вместил не всё:\n\n") +
                                      lines.join(QLatin1Char('\n')));
        }
        ui->StatusLabel->setText(status);
    }
    // Sent for every outcome, and only after any box has been closed.
    emit exportFinished();
}
