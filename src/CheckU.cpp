// TCheck: the check window and its model of findings grouped by kind.
//
// The file's divisions:
//   - small helpers: quoting a name, an item or a line
//   - the findings: CheckResultModel, its groups and their rows
//   - the window: the check run off the window's thread with its progress,
//     the session followed, the back links added, a finding opened
#include "CheckU.h"

#include "DelayedProgress.h"

#include "DictionarySession.h"
#include "ErrorReport.h"
#include "Prompts.h"
#include "store/Entries.h"
#include "ui_CheckU.h"

#include <QHeaderView>
#include <QKeyEvent>

// Milliseconds given to showDelayedProgress() on each tick; static, so one value serves every
// check window.
int TCheck::progressDelayMs = 500;
// When set, it runs on the pool's thread, not the window's, just before the check. It must not
// throw, since the call stands outside the try block.
std::function<void()> TCheck::beforeCheck;

namespace
{

using dictcheck::Finding;
using dictcheck::Kind;
using dictcheck::List;

// A name, an item or a line is quoted by its first characters; one more is
// read to tell whether it goes on.
constexpr qsizetype kLongest = 80;
constexpr qsizetype kRead = kLongest + 1;

// A text of 80 characters is quoted whole; one of 81, as read with kRead, comes out as its first
// 80 and an ellipsis.
QString quoted(const QString &text)
{
    if (text.size() > kLongest)
        return QStringLiteral("«%1»").arg(text.first(kLongest) + QChar(0x2026));
    return QStringLiteral("«%1»").arg(text);
}

} // namespace

// ---------------------------------------------------------------------------
// The findings

void CheckResultModel::reset(std::shared_ptr<const DictSnapshot> snapshot,
                             std::shared_ptr<const dictcheck::Report> report)
{
    // Snapshot and report change inside one reset because findings are positions in that snapshot:
    // a view must never read one against the other. Two null pointers empty the model.
    beginResetModel();
    snapshot_ = std::move(snapshot);
    report_ = std::move(report);
    endResetModel();
}

QString CheckResultModel::groupTitle(Kind kind)
{
    // Indexed by the number of the kind, so the titles must stand in the order of the enumeration,
    // and a new kind needs its title at the same place.
    static const char *const titles[] = {
        "Синонимы и антонимы, которых нет в словаре",
        "Односторонние связи",
        "Противоречивые связи",
        "И синоним, и антоним одного слова",
        "Слово среди своих синонимов или антонимов",
        "Строки «…Desc», «…Sin», «…Ant» без слова",
        "Строки без «=»",
        "Повторные имена, до которых не доходит поиск",
        "Строки с пустым именем",
        "Пустые слова",
        "Выражения без разъяснения",
    };
    return QString::fromUtf8(titles[int(kind)]);
}

const Finding *CheckResultModel::finding(const QModelIndex &index) const
{
    // An id of 0 marks a group heading, which has no finding of its own.
    if (!index.isValid() || index.internalId() == 0 || !report_)
        return nullptr;
    const auto &group = report_->found[std::size_t(index.internalId() - 1)];
    return index.row() < int(group.size()) ? &group[std::size_t(index.row())] : nullptr;
}

QModelIndex CheckResultModel::groupIndex(Kind kind) const
{
    return index(int(kind), 0);
}

// Two levels share one id scheme: a group row carries id 0, a finding carries the row of its group
// plus one. The findings of group 2 therefore all have id 3, and finding(), parent() and data()
// subtract the one again.
QModelIndex CheckResultModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!report_ || row < 0 || column < 0 || column > 1)
        return {};
    if (!parent.isValid())
        return row < dictcheck::kKinds ? createIndex(row, column, quintptr(0)) : QModelIndex();
    // A finding has nothing below it.
    if (parent.internalId() != 0)
        return {};
    return createIndex(row, column, quintptr(parent.row() + 1));
}

QModelIndex CheckResultModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    // Undoes the shift made in index(): id 3 leads back to group row 2. The parent is given in
    // column 0, the only column that has children.
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int CheckResultModel::rowCount(const QModelIndex &parent) const
{
    if (!report_)
        return 0;
    if (!parent.isValid())
        return dictcheck::kKinds;
    // Only a group heading in column 0 has rows; findings and the second column answer none, as
    // tree views expect.
    if (parent.internalId() != 0 || parent.column() != 0)
        return 0;
    return int(report_->found[std::size_t(parent.row())].size());
}

int CheckResultModel::columnCount(const QModelIndex &) const
{
    return 2;
}

QVariant CheckResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? QStringLiteral("Запись") : QStringLiteral("Замечание");
}

QString CheckResultModel::entryText(Kind kind, const Finding &f) const
{
    if (f.entry == DictSnapshot::kNone)
        return QStringLiteral("строка %1").arg(qulonglong(f.line) + 1);
    return dictcheck::entryText(*snapshot_, kind, f);
}

QString CheckResultModel::detailText(Kind kind, const Finding &f) const
{
    // The item and the line are fetched before the kind is looked at, so itemText() and lineText()
    // are called even for kinds that show neither, such as EmptyWord.
    const QString item = quoted(dictcheck::itemText(*snapshot_, f, kRead));
    const bool synonyms = f.list == List::Synonyms;
    const QString line = quoted(dictcheck::lineText(*snapshot_, f.line, kRead));
    switch (kind) {
    case Kind::MissingWord:
        return QStringLiteral("%1 %2: такого слова в словаре нет")
            .arg(synonyms ? QStringLiteral("синоним") : QStringLiteral("антоним"), item);
    case Kind::OneSided:
        // All four texts go into one arg() call, which fills the places in a single pass: a "%1"
        // inside a dictionary name stays as it is. %2, the other word, is used twice.
        return QStringLiteral("%1 %2, но у слова %2 нет %3 %4")
            .arg(synonyms ? QStringLiteral("синоним") : QStringLiteral("антоним"),
                 quoted(dictcheck::nameText(*snapshot_, f.other, kRead)),
                 synonyms ? QStringLiteral("синонима") : QStringLiteral("антонима"),
                 quoted(dictcheck::nameText(*snapshot_, f.entry, kRead)));
    case Kind::Contradiction:
        // The second list is the opposite of the first: with "b" among the synonyms of "a" and "a"
        // among the antonyms of "b", the text calls "b" a synonym and then "a" an antonym.
        return QStringLiteral("%1 %2, но у слова %2 %3 %4")
            .arg(synonyms ? QStringLiteral("синоним") : QStringLiteral("антоним"),
                 quoted(dictcheck::nameText(*snapshot_, f.other, kRead)),
                 synonyms ? QStringLiteral("антоним") : QStringLiteral("синоним"),
                 quoted(dictcheck::nameText(*snapshot_, f.entry, kRead)));
    case Kind::SynonymAndAntonym:
        return QStringLiteral("%1 — и синоним, и антоним").arg(item);
    case Kind::ListsItself:
        return synonyms ? QStringLiteral("слово указано среди своих синонимов")
                        : QStringLiteral("слово указано среди своих антонимов");
    case Kind::OrphanList:
        return QStringLiteral("строка %1 %2: слова, которому она принадлежит, нет")
            .arg(qulonglong(f.line) + 1)
            .arg(line);
    case Kind::NoEquals:
        return QStringLiteral("строка %1 %2 без «=»").arg(qulonglong(f.line) + 1).arg(line);
    case Kind::DuplicateName:
        // Here f.other is a line number, shown from 1 like f.line; in the two kinds of links above
        // it is an entry whose name is looked up.
        return QStringLiteral("строка %1 %2: это имя уже есть в строке %3")
            .arg(qulonglong(f.line) + 1)
            .arg(line)
            .arg(qulonglong(f.other) + 1);
    case Kind::EmptyName:
        return QStringLiteral("строка %1 %2 с пустым именем").arg(qulonglong(f.line) + 1).arg(line);
    case Kind::EmptyWord:
        return QStringLiteral("нет ни значения, ни синонимов, ни антонимов");
    case Kind::EmptyExpression:
        return QStringLiteral("разъяснение пусто");
    }
    // Reached only by a value outside the enumeration. The switch has no default, so compilers can
    // warn when a new kind is left out.
    return {};
}

QVariant CheckResultModel::data(const QModelIndex &index, int role) const
{
    // The tooltip and the accessible text repeat the displayed text, so a row cut off by a narrow
    // column can still be read in full.
    if (!index.isValid() || !report_ ||
        (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole))
        return {};
    if (index.internalId() == 0) {
        // The title and count stand in column 0 alone; finish() stretches that cell over both
        // columns.
        if (index.column() != 0)
            return {};
        const auto kind = Kind(index.row());
        return QStringLiteral("%1: %2").arg(groupTitle(kind)).arg(report_->of(kind).size());
    }
    const Finding *f = finding(index);
    if (!f)
        return {};
    const auto kind = Kind(index.internalId() - 1);
    if (index.column() == 1)
        return detailText(kind, *f);
    return entryText(kind, *f);
}

// ---------------------------------------------------------------------------
// The window

TCheck::TCheck(DictionarySession &session, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TCheck>()), session_(session)
{
    ui->setupUi(this);
    setModal(false);
    model_ = new CheckResultModel(this);
    ui->ResultTree->setModel(model_);
    ui->ResultTree->setColumnWidth(0, 180);
    ui->ResultTree->header()->setStretchLastSection(true);
    ui->ProgressBar->hide();
    ui->CancelBtn->hide();
    ui->FixBtn->setEnabled(false);
    // A new check starts while the cancelled one may still be on its way out; the second thread
    // lets it begin without waiting for that.
    pool_.setMaxThreadCount(2);
    ticker_.setInterval(100);

    connect(ui->RecheckBtn, &QPushButton::clicked, this, &TCheck::RecheckBtnClick);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &TCheck::CancelBtnClick);
    connect(ui->FixBtn, &QPushButton::clicked, this, &TCheck::FixBtnClick);
    connect(ui->CloseBtn, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->ResultTree, &QTreeView::doubleClicked, this, &TCheck::ResultTreeOpen);
    connect(&ticker_, &QTimer::timeout, this, &TCheck::tick);
    connect(&session_, &DictionarySession::changed, this, &TCheck::sessionChanged);
    // The tree's key presses pass through eventFilter(), which opens a finding on Enter.
    ui->ResultTree->installEventFilter(this);
}

TCheck::~TCheck()
{
    // The running check holds a pointer to this window, so it is told to stop and then waited for
    // before any member goes. Earlier checks had their flag set when a newer one replaced them.
    if (progress_)
        progress_->cancel = true;
    pool_.waitForDone();
}

void TCheck::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A check still under way, started before the window was closed, is left to finish.
    if (checking())
        return;
    // A report kept from an earlier showing is shown again only while it is
    // of the dictionary as it is now: while the window was closed the user,
    // an undo or another program may have changed it.
    session_.catchUp();
    // There is no report on the first showing or after a cancelled check; the version tells
    // whether a kept one still fits.
    if (!model_->report() || checkedVersion_ != session_.version())
        RecheckBtnClick();
}

void TCheck::RecheckBtnClick()
{
    if (progress_)
        progress_->cancel = true;
    // Each check carries its own number, and finish() drops a result whose number is no longer the
    // latest. Without it a late result of a replaced check could overwrite the newer one.
    ++generation_;
    QString failure;
    // Catching up comes first, so that the version noted and the snapshot taken below are both of
    // the lines just read. The recheck that a change here would queue then finds the version
    // already noted and does nothing.
    session_.catchUp(&failure);
    checkedVersion_ = session_.version();
    auto snapshot = session_.snapshot();
    // Shared with the worker, which keeps its own hold on it: the next check can replace progress_
    // while the old one still reads its cancel flag.
    auto progress = std::make_shared<dictcheck::Progress>();
    progress_ = progress;
    model_->reset(nullptr, nullptr);
    ui->FixBtn->setEnabled(false);
    ui->StatusLabel->setText(failure.isEmpty() ? QStringLiteral("Идёт проверка…") : failure);
    ui->ProgressBar->setValue(0);
    started_.start();
    ticker_.start();
    pool_.start([this, generation = generation_, snapshot, progress] {
        std::shared_ptr<const dictcheck::Report> report;
        if (beforeCheck)
            beforeCheck();
        try {
            report = std::make_shared<const dictcheck::Report>(
                dictcheck::check(*snapshot, progress.get()));
        } catch (...) {
            // Cancelled, or out of memory: shown as a check that did not end.
        }
        // finish() touches widgets and the model, so it is queued to the window's thread. It is
        // called for a failed check too, with a null report, or the progress bar would never go
        // away.
        QMetaObject::invokeMethod(
            this, [this, generation, snapshot, report] { finish(generation, snapshot, report); },
            Qt::QueuedConnection);
    });
}

void TCheck::CancelBtnClick()
{
    // Only raises the flag; the window returns to rest when the check has stopped and finish()
    // gets no report.
    if (progress_)
        progress_->cancel = true;
}

void TCheck::tick()
{
    if (!progress_)
        return;
    // The counter is only drawn and guards no other data, so a relaxed read is enough.
    showDelayedProgress(ui->ProgressBar, ui->CancelBtn, started_, progressDelayMs,
                        progress_->permille.load(std::memory_order_relaxed));
}

void TCheck::finish(quint64 generation, std::shared_ptr<const DictSnapshot> snapshot,
                    std::shared_ptr<const dictcheck::Report> report)
{
    // A newer check owns the progress, the timer and the labels by now, so nothing may be touched.
    if (generation != generation_)
        return;
    progress_.reset();
    ticker_.stop();
    ui->ProgressBar->hide();
    ui->CancelBtn->hide();
    if (!report) {
        model_->reset(nullptr, nullptr);
        ui->StatusLabel->setText(QStringLiteral("Проверка прервана"));
        emit checkFinished();
        return;
    }
    model_->reset(snapshot, report);
    std::size_t total = 0;
    for (int k = 0; k < dictcheck::kKinds; ++k) {
        total += report->found[std::size_t(k)].size();
        // The model's reset makes the view forget spanned and expanded rows, so both are set again
        // after each check.
        ui->ResultTree->setFirstColumnSpanned(k, QModelIndex(), true);
        // A short group is open at once; a long one waits to be opened; an
        // empty one stays shut, or a screen reader calls it open.
        const std::size_t size = report->found[std::size_t(k)].size();
        if (size > 0 && size <= 20)
            ui->ResultTree->expand(model_->index(k, 0));
    }
    // Enabled only when the report yields at least one link to add; other kinds of findings have
    // no automatic remedy here.
    ui->FixBtn->setEnabled(!dictcheck::backLinks(*snapshot, *report).empty());
    ui->StatusLabel->setText(
        QStringLiteral("Проверено строк: %1. Замечаний: %2.").arg(snapshot->count()).arg(total));
    // The findings must be those of the file now: another program may have
    // written it meanwhile, and catching up checks again.
    QString failure;
    // A failed read replaces the totals in the status line, while the findings stay in the tree.
    session_.catchUp(&failure);
    if (!failure.isEmpty())
        ui->StatusLabel->setText(failure);
    // If catching up has led to a newer check, the signal is left to that one.
    if (generation == generation_)
        emit checkFinished();
}

void TCheck::sessionChanged()
{
    // A closed window checks again when it is shown (see showEvent).
    if (isVisible())
        recheckLater();
}

void TCheck::recheckLater()
{
    // Not at once: the change may come from this window's own catch-up, in
    // the middle of starting a check of the lines as they are now.
    QTimer::singleShot(0, this, [this] {
        // Asked again when the timer fires: of several changes queued together, the first starts
        // the check and notes the version, and the rest find nothing to do.
        if (isVisible() && checkedVersion_ != session_.version())
            RecheckBtnClick();
    });
}

void TCheck::FixBtnClick()
{
    guarded(this, [&] {
        const DictSnapshot *snapshot = model_->snapshot();
        const dictcheck::Report *report = model_->report();
        if (!snapshot || !report)
            return;
        // The question is asked about the file as it is now, and only from
        // a report of it.
        QString failure;
        // A change, a failed read or an outdated report each end the attempt before the question
        // is asked. recheckLater() starts a check only if the version differs, so after a mere
        // read failure the report stays.
        if (session_.catchUp(&failure) || !failure.isEmpty() ||
            checkedVersion_ != session_.version()) {
            ui->StatusLabel->setText(failure.isEmpty()
                                         ? QStringLiteral("Словарь изменился: проверка повторена")
                                         : failure);
            recheckLater();
            return;
        }
        const std::vector<dictcheck::BackLink> links = dictcheck::backLinks(*snapshot, *report);
        if (links.empty())
            return;
        // The number in the question is of words whose lists change, not of links.
        if (!prompts::confirm(
                this, QStringLiteral("Дополнить обратные связи? Изменятся списки "
                                     "синонимов и антонимов у слов: %1.")
                          .arg(dictcheck::wordsChanged(links, session_.lines().encoding()))))
            return;
        writeAndShow(
            this,
            [&] {
                try {
                    entries::addBackLinks(session_.file(), links);
                } catch (...) {
                    // Publishing comes before the rethrow, so the windows that follow the session
                    // are brought up to date even when the save fails.
                    session_.publish(); // a failed save may still have read the file anew
                    throw;
                }
            },
            [&] { session_.publish(); });
    });
}

void TCheck::ResultTreeOpen(const QModelIndex &index)
{
    // A heading or an invalid index gives no finding, so a double click there opens nothing.
    const Finding *f = model_->finding(index);
    if (!f)
        return;
    const auto kind = Kind(index.internalId() - 1);
    const DictSnapshot &snapshot = *model_->snapshot();
    if (f->entry == DictSnapshot::kNone) {
        ui->StatusLabel->setText(QStringLiteral("Строка %1 не принадлежит ни одной записи")
                                     .arg(qulonglong(f->line) + 1));
        return;
    }
    const QString entry = dictcheck::entryText(snapshot, kind, *f);
    const bool expression = dictcheck::isAboutExpression(kind, *f);
    // Looked up in the session's present lines, not in the checked snapshot: the entry may have
    // been removed since the report was made.
    const bool held = expression ? entries::storedExpression(session_.lines(), entry).has_value()
                                 : entries::isWord(session_.lines(), entry);
    // An expression is passed on with its row as well as its text; the row is taken from the
    // checked snapshot, where f->entry has its meaning.
    if (held && expression)
        emit openExpression(entry, snapshot.expressionRow(f->entry));
    else if (held)
        emit openWord(entry);
    else
        ui->StatusLabel->setText(QStringLiteral("Записи «%1» в словаре больше нет")
                                     .arg(dictcheck::nameText(snapshot, f->entry)));
}

bool TCheck::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->ResultTree && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // With no current row the index is invalid, and ResultTreeOpen() ignores it.
            ResultTreeOpen(ui->ResultTree->currentIndex());
            // The key is used up here, since a dialog would otherwise take Enter as a press of its
            // default button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
