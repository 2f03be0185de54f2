#include "ImportU.h"

#include "DictionarySession.h"
#include "ErrorReport.h"
#include "ui_ImportU.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <exception>
#include <optional>

int TImport::progressDelayMs = 500;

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
        const QString source = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        Read read;
        try {
            read = withProgress<Read>(parent, [&](const exchange::ImportProgress &progress) {
                Read r;
                r.source = exchange::readImportSource(exchange::importFormatOfFile(source), source,
                                                      progress);
                r.plan = exchange::planImport(lines, r.source);
                return r;
            });
        } catch (const exchange::ImportCancelled &) {
            return; // the user asked for it: nothing to say
        }
        TImport preview(parent);
        preview.showPlan(read.source, read.plan);
        if (preview.exec() != QDialog::Accepted)
            return;
        const exchange::OnConflict choice = preview.choice();
        writeAndShow(
            parent, [&] { exchange::importInto(session.file(), read.plan, choice); },
            [&] { changed = true; });
    });
    return changed;
}
