// TFind: the search window, its result model and the delegate that draws the
// match in bold.
//
// The file's divisions:
//   - small helpers: a field's name, MatchDelegate
//   - the results: FindResultModel, decoding only the rows drawn
//   - the window: the search run in parts off the window's thread, the
//     parts shown as they come, the session followed, a result opened
#include "FindU.h"

#include "DictionarySession.h"
#include "store/Entries.h"
#include "ui_FindU.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

#include "store/Messages.h"

std::function<void()> TFind::afterEachPart;
// The first part's size, 32768 lines. It must be above zero, or run() would not advance.
qsizetype TFind::linesPerPart = qsizetype(1) << 15;

namespace
{

// The field a result was found in, in the column's lower case: a name, or
// a list by the caption the entry dialogs give it.
QString fieldName(fulltext::Field field)
{
    switch (field) {
    case fulltext::Field::Word:
    case fulltext::Field::Expression:
        return QStringLiteral("название");
    case fulltext::Field::Meaning:
        return messages::fieldCaption(dict::Field::Meaning).toLower();
    case fulltext::Field::Synonyms:
        return messages::fieldCaption(dict::Field::Synonyms).toLower();
    case fulltext::Field::Antonyms:
        return messages::fieldCaption(dict::Field::Antonyms).toLower();
    case fulltext::Field::Explanation:
        return messages::fieldCaption(dict::Field::Explanation).toLower();
    }
    return {};
}

// Draws the found text of a result with the match in bold on the highlight
// colour of the palette.
class MatchDelegate : public QStyledItemDelegate
{
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const QVariant match = index.data(FindResultModel::MatchRole);
        if (!match.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // With its text emptied, the item is drawn by the style as background, selection and focus
        // only; the text follows below in three pieces.
        opt.text.clear();
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        const QRect rect =
            style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget).adjusted(2, 0, -2, 0);
        // The point carries the match's start in x and its length in y. For "большой дом" with (8,
        // 3) the pieces are "большой ", "дом" and an empty one.
        const QPoint range = match.toPoint();
        const QString parts[] = {text.left(range.x()), text.mid(range.x(), range.y()),
                                 text.mid(range.x() + range.y())};
        QFont bold = opt.font;
        bold.setBold(true);
        painter->save();
        painter->setClipRect(rect);
        const bool selected = opt.state & QStyle::State_Selected;
        painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        int x = rect.left();
        for (int k = 0; k < 3; ++k) {
            const QFont &font = k == 1 ? bold : opt.font;
            painter->setFont(font);
            const int width = QFontMetrics(font).horizontalAdvance(parts[k]);
            const QRect box(x, rect.top(), width, rect.height());
            if (k == 1 && !selected) {
                painter->fillRect(box, opt.palette.color(QPalette::Highlight).lighter(170));
            }
            painter->drawText(box, Qt::AlignVCenter | Qt::AlignLeft, parts[k]);
            x += width;
        }
        painter->restore();
    }
};

} // namespace

// ---------------------------------------------------------------------------
// The results

void FindResultModel::reset(std::shared_ptr<const DictSnapshot> snapshot,
                            std::shared_ptr<const fulltext::Needle> needle)
{
    beginResetModel();
    snapshot_ = std::move(snapshot);
    hits_.clear();
    needle_ = std::move(needle);
    endResetModel();
}

void FindResultModel::append(fulltext::Hits hits)
{
    // Qt needs a last row no lower than the first, which an empty batch would break. With 100 rows
    // shown, 50 new hits take rows 100 to 149.
    if (hits.empty())
        return;
    beginInsertRows(QModelIndex(), int(hits_.size()), int(hits_.size() + hits.size() - 1));
    hits_.append(std::move(hits));
    endInsertRows();
}

int FindResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(hits_.size());
}

int FindResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant FindResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char *const titles[] = {"Запись", "Вид", "Поле", "Найдено"};
    return section >= 0 && section < 4 ? QString::fromUtf8(titles[section]) : QVariant();
}

QVariant FindResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(hits_.size()) || !snapshot_ || !needle_)
        return {};
    const fulltext::Hit &hit = hits_[std::size_t(index.row())];
    if (role == Qt::AccessibleTextRole && index.column() == 0) {
        // The list shows a screen reader one item a row, this column's:
        // it reads the whole row.
        auto cell = [&](int column, int cellRole) {
            return data(index.siblingAtColumn(column), cellRole).toString();
        };
        return QStringLiteral("%1, %2, %3: %4")
            .arg(cell(0, Qt::DisplayRole), cell(1, Qt::DisplayRole), cell(2, Qt::DisplayRole),
                 cell(3, Qt::AccessibleTextRole));
    }
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::AccessibleTextRole) {
        switch (index.column()) {
        case 0:
            return fulltext::entryNameText(*snapshot_, hit);
        case 1:
            return fulltext::isExpressionField(hit.field) ? QStringLiteral("выражение")
                                                          : QStringLiteral("слово");
        case 2:
            return fieldName(hit.field);
        default: {
            const fulltext::ShownText shown = fulltext::shownTextOf(*snapshot_, hit, *needle_);
            const QString &text = shown.text;
            if (role == Qt::DisplayRole)
                return text;
            // Read aloud and in the tooltip, the match is set off in brackets.
            return text.left(shown.at) + QLatin1Char('[') + text.mid(shown.at, shown.length) +
                   QLatin1Char(']') + text.mid(shown.at + shown.length);
        }
        }
    }
    if (role == MatchRole && index.column() == 3) {
        // In a UTF-8 dictionary the match's length varies with the marks
        // on its letters: each row's own.
        const fulltext::ShownText shown = fulltext::shownTextOf(*snapshot_, hit, *needle_);
        return QPoint(int(shown.at), int(shown.length));
    }
    return {};
}

// ---------------------------------------------------------------------------
// The window

struct TFind::Search {
    // Held by both the window and the worker, so it lives until the later of them lets go. Once
    // the search has started, cancel is the only member that changes.
    Search(quint64 generation, std::shared_ptr<const DictSnapshot> snapshot,
           fulltext::Needle needle)
        : generation(generation), snapshot(std::move(snapshot)), needle(std::move(needle))
    {
    }
    quint64 generation;
    std::shared_ptr<const DictSnapshot> snapshot;
    fulltext::Needle needle;
    std::atomic<bool> cancel{false};
};

TFind::TFind(DictionarySession &session, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFind>()), session_(session)
{
    ui->setupUi(this);
    setModal(false);
    model_ = new FindResultModel(this);
    ui->ResultList->setModel(model_);
    ui->ResultList->setItemDelegateForColumn(3, new MatchDelegate(ui->ResultList));
    ui->ResultList->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->ResultList->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->ResultList->header()->setStretchLastSection(true);
    ui->ResultList->setColumnWidth(0, 150);
    ui->ResultList->setColumnWidth(1, 80);
    ui->ResultList->setColumnWidth(2, 90);
    // A search of the last one's kind may still wind down while the next
    // starts; no more than that.
    pool_.setMaxThreadCount(2);

    connect(ui->FindEdit, &QLineEdit::textChanged, this, &TFind::FindEditChange);
    connect(ui->ResultList, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { ResultListOpen(index.row()); });
    ui->FindEdit->installEventFilter(this);
    ui->ResultList->installEventFilter(this);
    connect(&session_, &DictionarySession::changed, this, &TFind::sessionChanged);
}

TFind::~TFind()
{
    // run() uses this window to post its batches, so the destructor has to wait for it; cancelling
    // first keeps the wait short.
    if (current_)
        current_->cancel = true;
    pool_.waitForDone();
}

void TFind::focusSearchField()
{
    ui->FindEdit->setFocus(Qt::ShortcutFocusReason);
    ui->FindEdit->selectAll();
}

void TFind::FindEditChange()
{
    if (current_)
        current_->cancel = true;
    current_.reset();
    ++generation_;
    running_ = false;
    problem_.clear();
    const QString text = ui->FindEdit->text();
    qsizetype bad = -1;
    // The text in the dictionary's own encoding: a UTF-8 dictionary may hold
    // any character, so only a Windows-1251 one has a character to refuse.
    const TextEncoding encoding = session_.lines().encoding();
    const std::optional<fulltext::Needle> needle = fulltext::Needle::fromText(encoding, text, &bad);
    if (!needle) {
        model_->reset(nullptr, nullptr);
        if (bad >= 0 && encoding == TextEncoding::Windows1251) {
            const QString character =
                text.mid(bad, text.at(bad).isHighSurrogate() && bad + 1 < text.size() ? 2 : 1);
            problem_ = QStringLiteral("Знака «%1» нет в кодовой странице словаря (Windows-1251): "
                                      "такой текст в словаре быть не может, ничего не найдено.")
                           .arg(character);
        }
        showStatus();
        return;
    }
    // The results are those of the file as it is now: catch up with another
    // program's change before searching.
    QString failure;
    session_.catchUp(&failure);
    searchedVersion_ = session_.version();
    if (session_.lines().encoding() != encoding) {
        // The catch-up loaded the file in the other encoding: the text
        // must be read again for it.
        FindEditChange();
        return;
    }
    auto search = std::make_shared<Search>(generation_, session_.snapshot(), *needle);
    model_->reset(search->snapshot, std::make_shared<const fulltext::Needle>(*needle));
    if (!failure.isEmpty())
        problem_ = failure;
    current_ = search;
    running_ = true;
    showStatus();
    pool_.start([this, search] { run(search); });
}

void TFind::run(const std::shared_ptr<Search> &search)
{
    try {
        search->snapshot->prepare(&search->cancel);
    } catch (const DictSnapshot::Cancelled &) {
        return;
    }
    const qsizetype n = search->snapshot->count();
    fulltext::Hits part;
    QElapsedTimer sinceShown;
    sinceShown.start();
    bool shownAny = false;
    // The first part is small, so that its results come at once; the parts
    // after it grow, up to a size that two threads share, and on a big
    // dictionary up to an eighth of it: each thread's hits of a part then
    // fill a block large enough for large pages, where millions of hits in
    // small blocks cost a page fault every 4 KiB. A newer search stops this
    // one within a part all the same, as the scan itself looks for it.
    const qsizetype largest = std::max(linesPerPart * 8, n / 8);
    // At the default part size, a million lines give a limit of 262144, as an eighth is only
    // 125000; eight million lines give a million.
    qsizetype size = linesPerPart;
    // from moves by the old size before size doubles, so the parts start at 0, 32768, 98304 and
    // 229376, without a gap or an overlap.
    for (qsizetype from = 0; from < n; from += size, size = std::min(size * 2, largest)) {
        if (search->cancel.load(std::memory_order_relaxed))
            return;
        fulltext::findIn(*search->snapshot, search->needle, from, std::min(n, from + size), part,
                         &search->cancel);
        // Looked at again because a scan told to stop may have covered only some of its part.
        if (search->cancel.load(std::memory_order_relaxed))
            return;
        if (afterEachPart)
            afterEachPart();
        // The first results go at once; then a batch at most every 50 ms, so
        // the window draws rather than inserts.
        if (!part.empty() && (!shownAny || sinceShown.elapsed() >= 50)) {
            // Queued to the window's thread, since the model and the widgets may be used only
            // there. part is emptied only after a batch is posted, so hits held back by the time
            // limit wait in it for a later one.
            QMetaObject::invokeMethod(
                this,
                [this, generation = search->generation, hits = std::move(part)]() mutable {
                    showPart(generation, std::move(hits), false);
                },
                Qt::QueuedConnection);
            part = {};
            shownAny = true;
            sinceShown.restart();
        }
    }
    // Sent even with no hits left, as the last flag is what ends the running state and leads to
    // searchFinished().
    QMetaObject::invokeMethod(
        this,
        [this, generation = search->generation, hits = std::move(part)]() mutable {
            showPart(generation, std::move(hits), true);
        },
        Qt::QueuedConnection);
}

void TFind::showPart(quint64 generation, fulltext::Hits hits, bool last)
{
    if (generation != generation_)
        return; // a newer search replaced it
    const bool first = model_->rowCount() == 0;
    model_->append(std::move(hits));
    if (first && model_->rowCount() > 0 && !ui->ResultList->currentIndex().isValid())
        ui->ResultList->setCurrentIndex(model_->index(0, 0));
    if (!last) {
        showStatus();
        return;
    }
    running_ = false;
    current_.reset();
    showStatus();
    // Another program may have written the file while the search ran: the
    // results must be those of the file now, so catch up, which starts the
    // search again when it loaded anything.
    QString failure;
    session_.catchUp(&failure);
    if (generation == generation_) {
        if (!failure.isEmpty()) {
            problem_ = failure;
            showStatus();
        }
        emit searchFinished();
    }
}

void TFind::sessionChanged()
{
    if (ui->FindEdit->text().isEmpty())
        return;
    // Later, not now: the change may come from this window's own catch-up,
    // in the middle of starting a search of the lines as they are now.
    QTimer::singleShot(0, this, [this] {
        if (searchedVersion_ != session_.version() && !ui->FindEdit->text().isEmpty())
            FindEditChange();
    });
}

void TFind::showStatus()
{
    QString text;
    const int rows = model_->rowCount();
    // A problem outranks the count, so a failed catch-up stays visible while results come in,
    // until FindEditChange() clears it.
    if (!problem_.isEmpty())
        text = problem_;
    else if (ui->FindEdit->text().isEmpty())
        text.clear();
    else if (running_)
        text = QStringLiteral("Идёт поиск… найдено: %1").arg(rows);
    else if (rows == 0)
        text = QStringLiteral("Ничего не найдено");
    else
        text = QStringLiteral("Найдено: %1").arg(rows);
    ui->StatusLabel->setText(text);
}

void TFind::ResultListOpen(int row)
{
    if (row < 0 || row >= model_->rowCount())
        return;
    const fulltext::Hit hit = model_->hit(row);
    const DictSnapshot &snapshot = *model_->snapshot();
    const QString name = fulltext::entryNameText(snapshot, hit);
    const bool expression = fulltext::isExpressionField(hit.field);
    const bool held = expression ? entries::storedExpression(session_.lines(), name).has_value()
                                 : entries::isWord(session_.lines(), name);
    if (held && expression)
        emit openExpression(name, snapshot.expressionRow(hit.entry));
    else if (held)
        emit openWord(name);
    else {
        problem_ = QStringLiteral("Записи «%1» в словаре больше нет").arg(name);
        showStatus();
    }
}

bool TFind::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == ui->ResultList && enter) {
        ResultListOpen(ui->ResultList->currentIndex().row());
        return true;
    }
    if (watched == ui->FindEdit) {
        if (enter) {
            // Enter in the field opens the current result, never closes the window.
            ResultListOpen(ui->ResultList->currentIndex().row());
            return true;
        }
        // Down moves into the list and is used up by that, so the current row stays where it is
        // and the next press moves on from it.
        if (key->key() == Qt::Key_Down && model_->rowCount() > 0) {
            ui->ResultList->setFocus();
            if (!ui->ResultList->currentIndex().isValid())
                ui->ResultList->setCurrentIndex(model_->index(0, 0));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
