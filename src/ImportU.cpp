#include "ImportU.h"

#include "DictionarySession.h"
#include "ErrorReport.h"
#include "ui_ImportU.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <exception>
#include <limits>
#include <optional>

int TImport::progressDelayMs = 500;
int TImport::writeProgressDelayMs = 500;

namespace
{

QString formatName(exchange::ImportFormat format)
{
    switch (format) {
    case exchange::ImportFormat::Csv:
        return QStringLiteral("CSV");
    case exchange::ImportFormat::Tsv:
        return QStringLiteral("TSV");
    case exchange::ImportFormat::Dic:
        return QStringLiteral("словарь ") + QCoreApplication::applicationName();
    }
    return {};
}

// Runs \a work on another thread while the window's thread shows its
// progress, a bar with «Отмена» once it has taken progressDelayMs; what
// \a work throws is thrown here. \a work reads only what is handed to it.
template <class Result, class Work> Result withProgress(QWidget *parent, Work &&work)
{
    std::atomic<int> permille{0};
    std::atomic<bool> cancelled{false};
    std::optional<Result> result;
    std::exception_ptr failure;
    const exchange::ImportProgress progress = [&](int done) {
        permille.store(done, std::memory_order_relaxed);
        return !cancelled.load(std::memory_order_relaxed);
    };
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            result.emplace(work(progress));
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QProgressDialog bar(QStringLiteral("Чтение файла…"), QStringLiteral("Отмена"), 0, 1000, parent);
    bar.setObjectName(QStringLiteral("ImportProgress"));
    bar.setWindowTitle(QStringLiteral("Импорт"));
    bar.setWindowModality(Qt::WindowModal);
    bar.setMinimumDuration(TImport::progressDelayMs);
    bar.setAutoReset(false);
    bar.setAutoClose(false);
    bar.setValue(0);
    QObject::connect(&bar, &QProgressDialog::canceled, [&] { cancelled = true; });
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { bar.setValue(permille.load()); });
    tick.start(50);
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    thread->wait();
    tick.stop();
    bar.close();
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

struct Read {
    exchange::ImportSource source;
    exchange::ImportPlan plan;
};

// Writes \a plan into \a file on this thread (the lock's wait and its box
// belong to it), with a bar and «Отмена» once the write has taken
// TImport::writeProgressDelayMs. The bar holds every window while it runs, so
// that nothing else changes the dictionary meanwhile. «Отмена» counts until
// the save begins; the save itself runs to its end. Throws ImportCancelled
// when the user stopped it, with the file as it was.
void writeWithProgress(QWidget *parent, DictionaryFile &file, const exchange::ImportPlan &plan,
                       exchange::OnConflict choice)
{
    QProgressDialog bar(QStringLiteral("Запись словаря…"), QStringLiteral("Отмена"), 0, 1000,
                        parent);
    bar.setObjectName(QStringLiteral("ImportWriteProgress"));
    bar.setWindowTitle(QStringLiteral("Импорт"));
    bar.setWindowModality(Qt::ApplicationModal);
    // Shown here, not by the bar's own timer: only while the work asks.
    bar.setMinimumDuration(std::numeric_limits<int>::max());
    bar.setAutoReset(false);
    bar.setAutoClose(false);
    QElapsedTimer started;
    started.start();
    exchange::importInto(file, plan, choice, [&](int permille) {
        if (bar.isHidden() && started.elapsed() >= TImport::writeProgressDelayMs)
            bar.show();
        bar.setValue(permille);
        if (bar.isVisible())
            QCoreApplication::processEvents();
        return !bar.wasCanceled();
    });
}

} // namespace

TImport::TImport(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TImport>())
{
    ui->setupUi(this);
    ui->Buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Импортировать"));
    ui->Buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    connect(ui->Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TImport::~TImport() = default;

void TImport::showPlan(const exchange::ImportSource &source, const exchange::ImportPlan &plan)
{
    ui->FileLabel->setText(QDir::toNativeSeparators(source.path));
    ui->LayoutLabel->setText(
        source.format == exchange::ImportFormat::Dic
            ? formatName(source.format)
            : QStringLiteral("%1, %2").arg(formatName(source.format), source.layout));
    ui->EncodingLabel->setText(source.encoding);
    const bool table = source.format != exchange::ImportFormat::Dic;
    ui->DelimiterCaption->setVisible(table);
    ui->DelimiterLabel->setVisible(table);
    ui->DelimiterLabel->setText(source.delimiter);
    ui->NewLabel->setText(QString::number(plan.fresh));
    ui->DifferLabel->setText(QString::number(plan.differing));
    ui->SameLabel->setText(QString::number(plan.same));
    // The choice matters only when some entry differs.
    ui->ChoiceBox->setEnabled(plan.differing > 0);
    ui->Buttons->button(QDialogButtonBox::Ok)->setEnabled(plan.fresh + plan.differing > 0);
}

exchange::OnConflict TImport::choice() const
{
    if (ui->TakeRadio->isChecked())
        return exchange::OnConflict::Take;
    if (ui->JoinRadio->isChecked())
        return exchange::OnConflict::Join;
    return exchange::OnConflict::Keep;
}

bool TImport::importFile(QWidget *parent, DictionarySession &session, const QString &path)
{
    bool changed = false;
    guarded(parent, [&] {
        if (session.file().path().isEmpty())
            throw StoreError(failure::CannotOpen{QString()}); // as the entry dialogs say it
        // A copy of the lines (their bytes are shared) for the reading thread,
        // which a catch-up meanwhile must not change under it.
        const LineList lines = session.lines();
        const quint64 linesVersion = session.version();
        const QString source = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        Read read;
        try {
            read = withProgress<Read>(parent, [&](const exchange::ImportProgress &progress) {
                Read r;
                r.source = exchange::readImportSource(
                    exchange::importFormatOfFile(source), source,
                    [&](int permille) { return progress(permille * 6 / 10); });
                r.plan = exchange::planImport(lines, r.source, [&](int permille) {
                    return progress(600 + permille * 4 / 10);
                });
                return r;
            });
        } catch (const exchange::ImportCancelled &) {
            return; // the user asked for it: nothing to say
        }
        read.plan.linesVersion = linesVersion;
        TImport preview(parent);
        preview.showPlan(read.source, read.plan);
        if (preview.exec() != QDialog::Accepted)
            return;
        const exchange::OnConflict choice = preview.choice();
        // The file's text is not needed past the preview: a big import would
        // hold it twice through the write.
        read.source = {};
        const quint64 version = session.version();
        writeAndShow(
            parent,
            [&] {
                try {
                    writeWithProgress(parent, session.file(), read.plan, choice);
                } catch (const exchange::ImportCancelled &) {
                    // The user asked for it: nothing to say, the file as it was.
                }
            },
            // A stopped write has read the file's lines again.
            [&] { changed = session.version() != version; });
    });
    return changed;
}
