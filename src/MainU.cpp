// TMain: the main window, its lists and tabs, and the commands of its menus.
//
// The file's divisions:
//   - small helpers: a field's items as lines, the name in a row, a menu
//     item's text
//   - construction: the form, the lists' models, the menus' keys, the
//     open-file dialog made when first wanted
//   - start-up and close
//   - loading, saving and the lists: filling them, following the session
//   - word tab
//   - links and the history of words shown
//   - undo and redo
//   - expressions tab
//   - entry dialogs
//   - dictionary files: New and Open
//   - search and check
//   - keys
#include "MainU.h"

#include "AboutU.h"
#include "AddU.h"
#include "AddVirU.h"
#include "AppPaths.h"
#include "AppSettings.h"
#include "CheckU.h"
#include "ErrorReport.h"
#include "ExportU.h"
#include "FileDetails.h"
#include "FindU.h"
#include "ImportU.h"
#include "LinkDelegate.h"
#include "ListKeys.h"
#include "LockWaitBox.h"
#include "MenuBarKeys.h"
#include "MenuKeys.h"
#include "NameListModel.h"
#include "Prompts.h"
#include "RowsAccessible.h"
#include "SideWindow.h"
#include "SpellLangsU.h"
#include "SpellLanguages.h"
#include "StatusPanels.h"
#include "TextRowDelegate.h"
#include "Version.h"
#include "print/DictionaryPages.h"
#include "store/Codec.h"
#include "store/DictLock.h"
#include "store/Entries.h"
#include "store/Messages.h"
#include "store/NameList.h"
#include "store/StoreError.h"
#include "ui_MainU.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>

#include <optional>
#include <utility>

TMain *Main = nullptr;

namespace
{

const QString kLastDict = QStringLiteral("LastDict");

constexpr int kRowHeight = 13;
constexpr int kClientWidth = 415;
constexpr int kClientHeight = 425;
// Long enough to read a sentence, short enough not to stand in for the counts.
constexpr int kGoneMessageMs = 6000;

// The items as the lines of a multi-line field, one item a line.
QString joinLines(const QStringList &items)
{
    return items.join(QLatin1Char('\n'));
}

void fillList(QListWidget *list, const QStringList &items)
{
    list->clear();
    list->addItems(items);
}

// The name in \a row of a word or expression list, as the list shows it.
QString nameAt(const NameListModel *model, int row)
{
    return model->textAt(row);
}

// A menu item's text with the name of a change in it: an "&" there is no
// access letter.
QString menuText(const QString &command, const QString &what)
{
    if (what.isEmpty())
        return command;
    QString shown = what;
    return command + QStringLiteral(": ") + shown.replace(u'&', QStringLiteral("&&"));
}

} // namespace

TMain::TMain(QWidget *parent, const QString &startFile)
    : QMainWindow(parent), ui(std::make_unique<Ui::TMain>()),
      lockWait_(std::make_unique<LockWaitBox>()), startFile_(startFile)
{
    Main = this;
    previousWaiter_ = DictLock::setWaiter(lockWait_.get());
    ui->setupUi(this);
    // The form holds the caption's wording, the build its version.
    setWindowTitle(windowTitle().arg(QStringLiteral(LEXOMIR_VERSION)));
    // The close box only: no minimize, no maximize; the border still sizes.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    wordModel_ = new NameListModel(kRowHeight, this);
    virModel_ = new NameListModel(kRowHeight, this);
    ui->WordList->setModel(wordModel_);
    ui->VirList->setModel(virModel_);
    // A key that moves the list a page away draws every row of it anew.
    for (QListView *list : {ui->WordList, ui->VirList})
        list->setItemDelegate(new TextRowDelegate(list));
    for (QListWidget *list : {ui->SinList, ui->AntList, ui->ObList})
        list->setUniformItemSizes(true);
    for (QListWidget *list : {ui->SinList, ui->AntList}) {
        list->setItemDelegate(new LinkDelegate(list));
        // A link is an item a screen reader can press to follow it.
        rowsaccessible::describeByRows(list, rowsaccessible::Press::FollowsLinks);
        connect(list, &QListWidget::itemDoubleClicked, this, &TMain::LinkActivate);
    }

    statusPanels_ = new StatusPanels(ui->StatusBar, kClientWidth);
    // Client area 415 by 425 below the menu bar, at the stated screen place.
    resize(kClientWidth, ui->MainMenu1->sizeHint().height() + kClientHeight);
    move(292, 180);

    connect(ui->WordEdit, &QLineEdit::textChanged, this, &TMain::WordEditChange);
    connect(ui->WordList, &QListView::clicked, this, &TMain::WordListClick);
    connect(ui->VirList, &QListView::clicked, this, &TMain::VirListClick);
    connect(ui->N2, &QAction::triggered, this, &TMain::N2Click);
    connect(ui->N3, &QAction::triggered, this, &TMain::N3Click);
    connect(ui->N5, &QAction::triggered, this, &TMain::N5Click);
    connect(ui->N7, &QAction::triggered, this, &TMain::N7Click);
    connect(ui->N8, &QAction::triggered, this, &TMain::N8Click);
    connect(ui->N9, &QAction::triggered, this, &TMain::N9Click);
    connect(ui->N12, &QAction::triggered, this, &TMain::N12Click);
    connect(ui->N13, &QAction::triggered, this, &TMain::N13Click);
    connect(ui->N15, &QAction::triggered, this, &TMain::N15Click);
    connect(ui->ImportItem, &QAction::triggered, this, &TMain::ImportItemClick);
    connect(ui->PrintItem, &QAction::triggered, this, &TMain::PrintItemClick);
    connect(ui->N21, &QAction::triggered, this, &TMain::N21Click);
    connect(ui->N22, &QAction::triggered, this, &TMain::N22Click);
    connect(ui->N23, &QAction::triggered, this, &TMain::N23Click);
    connect(ui->ExportItem, &QAction::triggered, this, &TMain::ExportItemClick);
    connect(ui->UndoItem, &QAction::triggered, this, &TMain::UndoItemClick);
    connect(ui->RedoItem, &QAction::triggered, this, &TMain::RedoItemClick);
    connect(ui->BackItem, &QAction::triggered, this, &TMain::BackItemClick);
    connect(ui->ForwardItem, &QAction::triggered, this, &TMain::ForwardItemClick);
    connect(ui->EditMenu, &QMenu::aboutToShow, this, &TMain::updateEditMenu);
    // One of the two is checked: the encoding the dictionary has.
    auto *encodings = new QActionGroup(this);
    encodings->addAction(ui->EncodingCp1251Item);
    encodings->addAction(ui->EncodingUtf8Item);
    connect(ui->EncodingCp1251Item, &QAction::triggered, this,
            [this] { EncodingItemClick(TextEncoding::Windows1251); });
    connect(ui->EncodingUtf8Item, &QAction::triggered, this,
            [this] { EncodingItemClick(TextEncoding::Utf8); });
    connect(ui->EncodingMenu, &QMenu::aboutToShow, this, &TMain::updateEncodingMenu);
    connect(&session_, &DictionarySession::changed, this, &TMain::sessionChanged);

    // F10 and Alt alone lead into the menu in any keyboard layout.
    menubarkeys::install(ui->MainMenu1);
    // Also the filter for Enter in WordEdit and the keys that move in the lists.
    setupMenuKeys();
    // The mouse's back and forward buttons, wherever in the window they are
    // pressed: the lists would otherwise take them as clicks.
    for (QWidget *child : findChildren<QWidget *>()) {
        if (child->window() == this)
            child->installEventFilter(this);
    }

    FormCreate();
    // The tab strip, first in tab order, has the focus when the window opens.
    ui->PageCnt->setFocus(Qt::OtherFocusReason);
}

TMain::~TMain()
{
    // The side windows share the session, which goes before the children.
    delete Find;
    delete Check;
    if (Main == this)
        Main = nullptr;
    DictLock::setWaiter(previousWaiter_);
}

void TMain::setupMenuKeys()
{
    menukeys::applyTo(this);
    menuKeys_.collect(this);
    // The menu's shortcuts come before a control's own use of the same keys
    // (see ListKeys.h).
    for (QWidget *child : findChildren<QWidget *>()) {
        if (child->focusPolicy() != Qt::NoFocus && child->window() == this)
            child->installEventFilter(this);
    }
}

// The open-file dialog is made when first wanted: making it reads the
// dictionary folder and builds a dozen controls, which the window's first
// frame need not wait for.
QFileDialog *TMain::openDialog()
{
    if (OpenDialog1)
        return OpenDialog1;
    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    showFileDetailsInDefaultLocale(OpenDialog1);
    // Qt's own dialog: the same on every desktop, and tests can answer it.
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setFileMode(QFileDialog::AnyFile); // the file need not exist
    OpenDialog1->setNameFilters(
        {QStringLiteral("Словари (*.dic)"), QStringLiteral("Все файлы (*.*)")});
    OpenDialog1->selectNameFilter(OpenDialog1->nameFilters().constFirst());
    OpenDialog1->setDefaultSuffix(QStringLiteral("dic"));
    OpenDialog1->setDirectory(appPaths::dictDir());
    return OpenDialog1;
}

QString TMain::panelText(int panel) const
{
    return statusPanels_->text(panel);
}

int TMain::selectedRow(const QListView *list)
{
    return listkeys::selectedRow(list);
}

// ---------------------------------------------------------------------------
// Start-up and close

void TMain::FormCreate()
{
    // A dictionary named on the command line opens as if chosen in Open, and
    // then is the one remembered; one that cannot be opened is reported as
    // Open reports it, and the start-up goes on as it would have without it.
    if (!startFile_.isEmpty()) {
        const QString file = std::exchange(startFile_, QString());
        if (mayOpen(file) && guarded(this, [&] { openDictionary(file); })) {
            lastOpenName_ = file;
            updateEditMenu();
            ui->PageCnt->setCurrentWidget(ui->TabSheet1);
            return;
        }
    }
    {
        const auto settings = appSettings::open();
        const QVariant last = settings->value(kLastDict);
        // A value of another type than a string counts as absent.
        DictFile = last.typeId() == QMetaType::QString ? appSettings::loadedPath(last.toString())
                                                       : QString();
    }
    if (DictFile.isEmpty() || !QFileInfo(DictFile).isFile()) {
        const QString fallback = appPaths::defaultDictionary();
        if (QFileInfo(fallback).isFile())
            DictFile = fallback;
    }
    // A remembered file that the user declines goes as a missing one would:
    // the default dictionary, else none.
    if (!DictFile.isEmpty() && !mayOpen(DictFile)) {
        const QString fallback = appPaths::defaultDictionary();
        DictFile = fallback != DictFile && QFileInfo(fallback).isFile() && mayOpen(fallback)
                       ? fallback
                       : QString();
    }

    Dictionary.clear();
    forgetHistory();
    if (!DictFile.isEmpty()) {
        guarded(this, [&] {
            Dictionary.load();
            fillLists(true);
            showDictName();
        });
    }
    updateEditMenu();
    ui->PageCnt->setCurrentWidget(ui->TabSheet1);
}

void TMain::FormClose()
{
    // Kept as the user would type it: with the system's own separators.
    const auto settings = appSettings::open();
    settings->setValue(kLastDict, appSettings::storedPath(DictFile));
    // A setting that cannot be written is not worth keeping the window open:
    // the next start merely falls back to the default dictionary.
    settings->sync();
}

void TMain::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}

void TMain::N5Click()
{
    close();
}

void TMain::N7Click()
{
    if (About)
        About->exec();
}

// ---------------------------------------------------------------------------
// Loading, saving and the lists

void TMain::showDictName()
{
    statusPanels_->setText(0, QStringLiteral("Словарь: ") + QFileInfo(DictFile).fileName());
}

void TMain::FillWordList()
{
    showWords(NameList::words(DictLines, NameList::Order::InFileOrder));
    session_.publish();
}

void TMain::FillVirList()
{
    showExpressions(NameList::expressions(DictLines));
    session_.publish();
}

void TMain::fillLists(bool /*loaded*/)
{
    NameList::Both lists = NameList::wordsAndExpressions(DictLines, NameList::Order::InFileOrder);
    showWords(std::move(lists.words));
    showExpressions(std::move(lists.expressions));
    session_.publish();
}

void TMain::sessionChanged()
{
    // A change this window made has its lists built already.
    if (listsVersion_ == session_.version())
        return;
    // The expression chosen stays chosen, and its explanation follows the
    // file, as the typed word does (see followWordEdit).
    const int virRow = selectedRow(ui->VirList);
    const QString expression = virRow >= 0 ? nameAt(virModel_, virRow) : QString();
    fillLists();
    if (virRow < 0)
        return;
    int found = -1;
    if (virRow < virModel_->rowCount() && nameAt(virModel_, virRow) == expression)
        found = virRow;
    for (int r = 0; r < virModel_->rowCount() && found < 0; ++r) {
        if (nameAt(virModel_, r) == expression)
            found = r;
    }
    if (found < 0) {
        ui->ObList->clear();
        return;
    }
    const QModelIndex index = virModel_->index(found);
    ui->VirList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    ui->VirList->scrollTo(index);
    VirListClick();
}

void TMain::showWords(NameList words)
{
    listsVersion_ = session_.version();
    wordModel_->setNamesSortedLater(std::move(words));
    statusPanels_->setText(1, QStringLiteral("Слов: %1").arg(wordModel_->rowCount()));
    // Told from the file's bytes at this load, as the list's names are.
    statusPanels_->setText(3, codec::nameOf(DictLines.encoding()));
    updateEncodingMenu();
    // A non-empty list always has a selected entry; choosing it here shows
    // nothing, so WordListClick is not called. The first entry is in view at
    // the top: scrolling there needs no layout of a million rows now.
    if (wordModel_->rowCount() > 0) {
        ui->WordList->selectionModel()->setCurrentIndex(wordModel_->index(0),
                                                        QItemSelectionModel::ClearAndSelect);
        ui->WordList->scrollToTop();
    }
    followWordEdit();
    updateEditMenu();
}

void TMain::followWordEdit()
{
    // After a rebuild the selection follows the typed text as typing would,
    // and the right-hand side shows that word as it is now, or nothing once
    // it is gone: never an entry the list no longer agrees with.
    const QString typed = ui->WordEdit->text();
    if (typed.isEmpty())
        return;
    WordEditChange();
    const int row = selectedRow(ui->WordList);
    if (row >= 0 && nameAt(wordModel_, row) == typed)
        showWordEntry(row);
    else
        showWordEntry(-1);
}

void TMain::showExpressions(NameList expressions)
{
    listsVersion_ = session_.version();
    virModel_->setNames(std::move(expressions));
    statusPanels_->setText(2, QStringLiteral("Выражений: %1").arg(virModel_->rowCount()));
    updateEditMenu();
}

void TMain::selectWordRow(int row)
{
    const QModelIndex index = wordModel_->index(row);
    ui->WordList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    ui->WordList->scrollTo(index);
}

// ---------------------------------------------------------------------------
// Word tab

void TMain::WordEditChange()
{
    if (wordModel_->rowCount() == 0)
        return;
    const qsizetype row = entries::findPrefix(wordModel_->names(), ui->WordEdit->text());
    if (row >= 0)
        selectWordRow(int(row));
}

bool TMain::WordEditKeyPress(const QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    WordListClick();
    rememberShownWord();
    // The focus stays in the field, so nothing would tell a screen reader
    // what Enter showed: the field's description does, which a reader
    // speaks for the control that has the focus. Emptied first, so the same
    // word shown again is told again.
    ui->WordEdit->setAccessibleDescription(QString());
    if (selectedRow(ui->WordList) >= 0)
        ui->WordEdit->setAccessibleDescription(
            QStringLiteral("Показано слово «%1»").arg(ui->WordEdit->text()));
    return true;
}

void TMain::WordListClick()
{
    const int clicked = selectedRow(ui->WordList);
    if (clicked < 0)
        return;
    const QString chosen = nameAt(wordModel_, clicked);
    // Raises WordEditChange when the text differs, which may move the
    // selection to an identical entry above.
    if (ui->WordEdit->text() != chosen)
        ui->WordEdit->setText(chosen);
    showWordEntry(selectedRow(ui->WordList));
}

void TMain::showWordEntry(int row)
{
    ui->DescMemo->clear();
    ui->SinList->clear();
    ui->AntList->clear();
    if (row < 0)
        return;
    const entries::Fields entry = entries::wordFields(DictLines, nameAt(wordModel_, row));
    ui->DescMemo->setPlainText(joinLines(entry[0]));
    fillLinkList(ui->SinList, entry[1]);
    fillLinkList(ui->AntList, entry[2]);
}

void TMain::fillLinkList(QListWidget *list, const QStringList &items)
{
    fillList(list, items);
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem *item = list->item(row);
        // The word as the file spells it, which the list can select.
        // A screen reader knows the two kinds apart by the description alone:
        // it reads neither the colour nor the tooltip of a list's item.
        if (const std::optional<QString> word = entries::wordAsSpelled(DictLines, items[row])) {
            item->setData(LinkDelegate::LinkRole, *word);
            item->setData(Qt::AccessibleDescriptionRole, QStringLiteral("ссылка на слово"));
        } else {
            item->setToolTip(QStringLiteral("Такого слова в словаре нет"));
            item->setData(Qt::AccessibleDescriptionRole,
                          QStringLiteral("Такого слова в словаре нет"));
        }
    }
}

// ---------------------------------------------------------------------------
// Links and the history of words shown

bool TMain::LinkActivate(const QListWidgetItem *item)
{
    if (!item)
        return false;
    const QVariant word = item->data(LinkDelegate::LinkRole);
    if (!word.isValid())
        return false;
    // Read out first: showing the word refills the list, this item and all.
    typeAndShow(word.toString());
    rememberShownWord();
    return true;
}

void TMain::typeAndShow(const QString &word)
{
    // Typing raises WordEditChange even when the field already holds the word.
    if (ui->WordEdit->text() != word)
        ui->WordEdit->setText(word);
    else
        WordEditChange();
    WordListClick();
}

void TMain::rememberShownWord()
{
    if (selectedRow(ui->WordList) >= 0)
        history_.visit(ui->WordEdit->text());
    updateHistoryItems();
}

void TMain::BackItemClick()
{
    walkHistory(true);
}

void TMain::ForwardItemClick()
{
    walkHistory(false);
}

bool TMain::listsWord(const QString &word) const
{
    // As Enter would find it: the first entry that the typed word begins, and
    // that entry the word itself, not a longer one.
    const qsizetype row = entries::findPrefix(wordModel_->names(), word);
    return row >= 0 && nameAt(wordModel_, int(row)) == word;
}

void TMain::walkHistory(bool back)
{
    if (back ? !history_.canGoBack() : !history_.canGoForward())
        return;
    const auto listed = [this](const QString &word) { return listsWord(word); };
    QStringList gone;
    const std::optional<QString> word =
        back ? history_.back(listed, &gone) : history_.forward(listed, &gone);
    // The word tab shows the word, whichever tab the key was pressed on: a
    // step on a hidden tab would change nothing the user can see.
    if (word) {
        ui->PageCnt->setCurrentWidget(ui->TabSheet1);
        typeAndShow(*word);
    }
    if (gone.isEmpty()) {
        ui->StatusBar->clearMessage();
    } else {
        QStringList quoted;
        for (const QString &name : std::as_const(gone))
            quoted.append(QStringLiteral("«%1»").arg(name));
        ui->StatusBar->showMessage(
            gone.size() == 1
                ? QStringLiteral("Слова %1 в словаре больше нет: оно пропущено").arg(quoted[0])
                : QStringLiteral("Слов %1 в словаре больше нет: они пропущены")
                      .arg(quoted.join(QStringLiteral(", "))),
            kGoneMessageMs);
    }
    updateHistoryItems();
}

void TMain::updateHistoryItems()
{
    ui->BackItem->setEnabled(history_.canGoBack());
    ui->ForwardItem->setEnabled(history_.canGoForward());
}

void TMain::forgetHistory()
{
    history_.clear();
    updateHistoryItems();
}

// ---------------------------------------------------------------------------
// Undo and redo

void TMain::updateEditMenu()
{
    const ChangeJournal &journal = Dictionary.journal();
    ui->UndoItem->setText(menuText(QStringLiteral("&Отменить"), journal.undoWhat()));
    ui->UndoItem->setEnabled(journal.canUndo());
    ui->RedoItem->setText(menuText(QStringLiteral("&Вернуть"), journal.redoWhat()));
    ui->RedoItem->setEnabled(journal.canRedo());
}

void TMain::updateEncodingMenu()
{
    const bool utf8 = DictLines.encoding() == TextEncoding::Utf8;
    ui->EncodingUtf8Item->setChecked(utf8);
    ui->EncodingCp1251Item->setChecked(!utf8);
}

void TMain::EncodingItemClick(TextEncoding encoding)
{
    guarded(this, [&] {
        // Nothing to ask about: the load a conversion starts with would fail so.
        if (DictFile.isEmpty())
            throw StoreError(failure::CannotOpen{DictFile});
        // Asked of the file as it is now: another program may have written it.
        if (Dictionary.linesArePathsLines()) {
            Dictionary.catchUp();
            session_.publish();
        }
        if (Dictionary.linesArePathsLines() && DictLines.encoding() == encoding)
            return;
        const QString from = codec::nameOf(DictLines.encoding());
        const QString to = codec::nameOf(encoding);
        const QString question =
            QStringLiteral("Перевести словарь «%1» из кодировки %2 в %3? Файл будет переписан "
                           "целиком: текст каждой строки останется тем же, изменятся только его "
                           "байты. Вернуть прежнюю кодировку можно командой «Правка → "
                           "Отменить».")
                .arg(QFileInfo(DictFile).fileName(), from, to);
        if (!prompts::confirm(this, question))
            return;
        writeAndShow(
            this,
            [&] {
                Dictionary.convertTo(encoding, messages::changeName(messages::Change::Convert, to));
            },
            [&] { fillLists(); });
    });
    updateEncodingMenu();
    updateEditMenu();
}

void TMain::UndoItemClick()
{
    undoOrRedo(true);
}

void TMain::RedoItemClick()
{
    undoOrRedo(false);
}

void TMain::undoOrRedo(bool undo)
{
    const ChangeJournal &journal = Dictionary.journal();
    if (undo ? !journal.canUndo() : !journal.canRedo())
        return;
    // Whether it went through or was refused after catching up with another
    // program's change, the lists show the file as it is now.
    bool shown = false;
    const auto showFile = [&] {
        shown = true;
        fillLists();
        ui->ObList->clear();
        updateEditMenu();
    };
    QString refusal;
    guarded(this, [&] {
        try {
            writeAndShow(
                this, [&] { undo ? Dictionary.undo() : Dictionary.redo(); }, showFile);
        } catch (const StoreError &e) {
            if (e.kind() != StoreError::Kind::ChangedMeanwhile)
                throw;
            refusal = e.message();
        }
    });
    if (!shown)
        showFile();
    if (!refusal.isEmpty())
        offerToDrop(undo, refusal);
}

void TMain::offerToDrop(bool undo, const QString &refusal)
{
    // A refused change would stay next in line and be refused at every
    // press, barring every change before it: the user may let it go, never
    // without being asked.
    const ChangeJournal &journal = Dictionary.journal();
    const bool last = undo ? journal.undoable() == 1 : journal.redoable() == 1;
    const QString question =
        undo ? QStringLiteral("Убрать это изменение из списка отмены? Его строки останутся в "
                              "словаре такими, какими их оставила другая программа, и %1")
                   .arg(last ? QStringLiteral("отменять больше будет нечего.")
                             : QStringLiteral("«Отменить» предложит предыдущее изменение."))
             : QStringLiteral("Убрать это изменение из списка возврата? Строки, которые оно "
                              "заменило, останутся в словаре такими, какими их оставила другая "
                              "программа, и %1")
                   .arg(last ? QStringLiteral("возвращать больше будет нечего.")
                             : QStringLiteral("«Вернуть» предложит следующее изменение."));
    if (prompts::refusedAsk(this, refusal, question, QStringLiteral("&Убрать из списка"),
                            QStringLiteral("&Оставить"))) {
        undo ? Dictionary.dropUndo() : Dictionary.dropRedo();
    }
    updateEditMenu();
}

void TMain::N9Click()
{
    guarded(this, [&] {
        // The word in the edit box, not the list's selection: after a search
        // that stopped at a longer word this is the typed prefix.
        const QString word = ui->WordEdit->text();
        // A word that is not there is said at once, as of the file as it is
        // now: the question would lead nowhere. Lines of another file than
        // the current one (after a failed open) are the store's to refuse.
        if (Dictionary.linesArePathsLines()) {
            Dictionary.catchUp();
            session_.publish(); // the lists follow what the catch-up loaded
            entries::requireWord(DictLines, word);
        }
        if (!prompts::confirm(this, QStringLiteral("Вы уверены что хотите удалить это слово?")))
            return;
        writeAndShow(
            this, [&] { entries::deleteWord(Dictionary, word); }, [&] { FillWordList(); });
    });
}

// ---------------------------------------------------------------------------
// Expressions tab

void TMain::VirListClick()
{
    ui->ObList->clear();
    const int row = selectedRow(ui->VirList);
    if (row < 0)
        return;
    fillList(ui->ObList, entries::explanation(DictLines, nameAt(virModel_, row)));
}

void TMain::N13Click()
{
    guarded(this, [&] {
        // The question would lead nowhere: say what is missing instead.
        const int row = selectedRow(ui->VirList);
        if (row < 0) {
            showErrorBox(this, QStringLiteral("Выражение не выбрано: выберите его в списке "
                                              "выражений и повторите"));
            return;
        }
        if (!prompts::confirm(this, QStringLiteral("Вы уверены что хотите удалить это выражение?")))
            return;
        writeAndShow(
            this, [&] { entries::deleteExpression(Dictionary, nameAt(virModel_, row)); },
            [&] {
                FillVirList();
                ui->ObList->clear();
            });
    });
}

// ---------------------------------------------------------------------------
// Entry dialogs

void TMain::showEntryDialog(QDialog *dialog, void (TMain::*refill)())
{
    // The dialog wrote straight into the file, and the loaded lines followed
    // each of its saves; another program may have written since.
    const TextEncoding before = DictLines.encoding();
    dialog->exec();
    if (!DictFile.isEmpty()) {
        Dictionary.catchUp();
        // A dictionary converted from the dialog changed every line: both
        // lists follow it.
        if (DictLines.encoding() != before)
            fillLists();
        else
            (this->*refill)();
    }
}

void TMain::N3Click()
{
    guarded(this, [&] {
        Add->ClearBtnClick();
        showEntryDialog(Add, &TMain::FillWordList);
    });
}

void TMain::N12Click()
{
    guarded(this, [&] {
        AddVir->Button1Click();
        showEntryDialog(AddVir, &TMain::FillVirList);
    });
}

void TMain::N15Click()
{
    guarded(this, [&] {
        // The dialog shows the entry as the file holds it now: another program
        // may have changed it, and "Добавить" would otherwise undo that.
        if (ui->PageCnt->currentWidget() == ui->TabSheet1 && selectedRow(ui->WordList) >= 0) {
            const QString word = nameAt(wordModel_, selectedRow(ui->WordList));
            Dictionary.catchUp();
            const std::optional<entries::Shown> stored = entries::storedWord(DictLines, word);
            if (!stored) {
                FillWordList();
                throw StoreError(failure::NoSuchEntry{dict::Field::Word, word, true});
            }
            Add->ClearBtnClick();
            Add->showEntry(*stored);
            showEntryDialog(Add, &TMain::FillWordList);
        } else if (ui->PageCnt->currentWidget() == ui->TabSheet2 && selectedRow(ui->VirList) >= 0) {
            const QString expression = nameAt(virModel_, selectedRow(ui->VirList));
            Dictionary.catchUp();
            const std::optional<entries::Shown> stored =
                entries::storedExpression(DictLines, expression);
            if (!stored) {
                FillVirList();
                throw StoreError(failure::NoSuchEntry{dict::Field::Expression, expression, true});
            }
            AddVir->Button1Click();
            AddVir->showEntry(*stored);
            showEntryDialog(AddVir, &TMain::FillVirList);
        }
    });
}

// ---------------------------------------------------------------------------
// Dictionary files

void TMain::N8Click()
{
    const QString before = DictFile;
    guarded(this, [&] {
        const QString answer = prompts::inputBox(this, QStringLiteral("Ввод названия словаря"),
                                                 QStringLiteral("Имя нового файла:"), 255);
        // An empty answer or a name already taken does nothing at all.
        if (!Dictionary.createNew(appPaths::dictDir(), answer))
            return;
        forgetHistory();

        ui->DescMemo->clear();
        ui->SinList->clear();
        ui->AntList->clear();
        wordModel_->clear();
        ui->WordEdit->clear();
        fillLists();
        showDictName();
    });
    // A new path is current even when creating its file failed.
    if (DictFile != before)
        forgetHistory();
    updateEditMenu();
}

void TMain::N2Click()
{
    guarded(this, [&] {
        openDialog();
        if (!lastOpenName_.isEmpty())
            OpenDialog1->selectFile(lastOpenName_);
        const int result = OpenDialog1->exec();
        // Enter in the name field accepts the dialog while the field's list of
        // completions is still open, and that list outlives the dialog: left
        // on screen it would swallow the next click in the main window.
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->windowType() == Qt::Popup && window->isVisible())
                window->hide();
        }
        if (result != QDialog::Accepted)
            return;
        const QStringList chosen = OpenDialog1->selectedFiles();
        if (chosen.isEmpty())
            return;
        lastOpenName_ = chosen.constFirst();
        if (!mayOpen(chosen.constFirst()))
            return;
        openDictionary(chosen.constFirst());
    });
    updateEditMenu();
}

void TMain::openDictionary(const QString &path)
{
    forgetHistory();
    Dictionary.open(QDir::cleanPath(path));
    fillLists(true);
    showDictName();
}

bool TMain::mayOpen(const QString &path)
{
    // A spelling word list or a plain text would open as an empty dictionary
    // and become the remembered one without a word; the user decides.
    const std::optional<qsizetype> lines = DictionaryFile::linesWithoutDictionaryLine(path);
    if (!lines)
        return true;
    const QString file = QDir::toNativeSeparators(QDir::cleanPath(path));
    QString none;
    if (*lines == 1) {
        none = QStringLiteral("его единственная строка не строка словаря: в ней нет «=»");
    } else {
        // "из 21 строки", "из 5 строк".
        const bool one = *lines % 10 == 1 && *lines % 100 != 11;
        none = QStringLiteral("ни одна из его %1 %2 не строка словаря: ни в одной нет «=»")
                   .arg(*lines)
                   .arg(one ? QStringLiteral("строки") : QStringLiteral("строк"));
    }
    return prompts::confirm(
        this, QStringLiteral("Файл «%1» не похож на словарь: %2. Всё равно открыть его?")
                  .arg(file, none));
}

// ---------------------------------------------------------------------------
// Search and check

void TMain::refreshLists()
{
    fillLists();
}

bool TMain::goToWord(const QString &word)
{
    if (!entries::isWord(DictLines, word))
        return false;
    ui->PageCnt->setCurrentWidget(ui->TabSheet1);
    // As a link goes to its word: shown and remembered for Back.
    typeAndShow(word);
    rememberShownWord();
    comeForward();
    return true;
}

bool TMain::goToExpression(const QString &expression, qsizetype row)
{
    int found = -1;
    if (row >= 0 && row < virModel_->rowCount() && nameAt(virModel_, int(row)) == expression) {
        found = int(row);
    } else {
        for (int r = 0; r < virModel_->rowCount() && found < 0; ++r) {
            if (nameAt(virModel_, r) == expression)
                found = r;
        }
    }
    if (found < 0)
        return false;
    ui->PageCnt->setCurrentWidget(ui->TabSheet2);
    const QModelIndex index = virModel_->index(found);
    ui->VirList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    ui->VirList->scrollTo(index);
    VirListClick();
    comeForward();
    return true;
}

void TMain::comeForward()
{
    // The entry asked for from a side window is read here: this window takes
    // the keyboard and stands before the others.
    raise();
    activateWindow();
}

void TMain::ImportItemClick()
{
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("ImportDialog"));
    dialog.setWindowTitle(QStringLiteral("Импорт"));
    showFileDetailsInDefaultLocale(&dialog);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Таблицы и словари (*.csv *.tsv *.txt *.dic)"),
                           QStringLiteral("Все файлы (*.*)")});
    if (!lastImportName_.isEmpty())
        dialog.selectFile(lastImportName_);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    lastImportName_ = dialog.selectedFiles().constFirst();
    if (TImport::importFile(this, session_, lastImportName_))
        refreshLists();
    updateEditMenu();
}

QString TMain::shownEntry(bool *isExpression) const
{
    *isExpression = ui->PageCnt->currentWidget() == ui->TabSheet2;
    if (*isExpression) {
        const int row = selectedRow(ui->VirList);
        return row >= 0 ? nameAt(virModel_, row) : QString();
    }
    const QString word = ui->WordEdit->text();
    return entries::isWord(DictLines, word) ? word : QString();
}

void TMain::PrintItemClick()
{
    guarded(this, [&] {
        bool isExpression = false;
        const QString entry = shownEntry(&isExpression);
        bool wholeDictionary = true;
        if (!entry.isEmpty()) {
            QMessageBox ask(
                QMessageBox::Question, QStringLiteral("Печать"),
                QStringLiteral("Напечатать весь словарь или только %1 «%2»?")
                    .arg(isExpression ? QStringLiteral("выражение") : QStringLiteral("слово"),
                         entry),
                QMessageBox::NoButton, this);
            QPushButton *all =
                ask.addButton(QStringLiteral("Весь словарь"), QMessageBox::AcceptRole);
            QPushButton *one = ask.addButton(isExpression ? QStringLiteral("Это выражение")
                                                          : QStringLiteral("Это слово"),
                                             QMessageBox::AcceptRole);
            ask.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
            ask.setDefaultButton(all);
            ask.exec();
            if (ask.clickedButton() != all && ask.clickedButton() != one)
                return;
            wholeDictionary = ask.clickedButton() == all;
        }
        const QString title = QFileInfo(DictFile).completeBaseName();
        exchange::ExportSource source(
            wholeDictionary ? DictLines : printing::entryLines(DictLines, entry, isExpression),
            wholeDictionary ? title : QString());
        source.collect();
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(title);
        QPrintPreviewDialog preview(&printer, this);
        preview.setObjectName(QStringLiteral("PrintPreview"));
        preview.setWindowTitle(QStringLiteral("Печать"));
        connect(&preview, &QPrintPreviewDialog::paintRequested, this,
                [&](QPrinter *to) { guarded(this, [&] { printing::paintEntries(*to, source); }); });
        preview.exec();
    });
}

void TMain::N21Click()
{
    if (!Find) {
        Find = new TFind(session_, this);
        connect(Find, &TFind::openWord, this, &TMain::goToWord);
        connect(Find, &TFind::openExpression, this, &TMain::goToExpression);
    }
    if (!Find->isVisible())
        sidewindow::placeBeside(Find, this);
    Find->show();
    Find->raise();
    Find->activateWindow();
    Find->focusSearchField();
}

void TMain::N22Click()
{
    if (!Check) {
        Check = new TCheck(session_, this);
        connect(Check, &TCheck::openWord, this, &TMain::goToWord);
        connect(Check, &TCheck::openExpression, this, &TMain::goToExpression);
    }
    const bool wasVisible = Check->isVisible();
    if (!wasVisible)
        sidewindow::placeBeside(Check, this);
    Check->show();
    Check->raise();
    Check->activateWindow();
    if (wasVisible)
        Check->RecheckBtnClick();
}

void TMain::ExportItemClick()
{
    TExport exportWindow(session_, this);
    exportWindow.exec();
}

void TMain::N23Click()
{
    const QString path = session_.file().path();
    if (path.isEmpty()) {
        prompts::inform(this, QStringLiteral("Словарь не открыт: языки проверки орфографии "
                                             "выбираются для открытого словаря."));
        return;
    }
    TSpellLangs dialog(spell::languagesFor(path), this);
    if (dialog.exec() != QDialog::Accepted || !dialog.offersLanguages())
        return;
    spell::setLanguagesFor(path, dialog.chosen());
}

// ---------------------------------------------------------------------------
// Keys (the lists' own rules are in ListKeys)

bool TMain::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
        type == QEvent::MouseButtonDblClick) {
        const Qt::MouseButton button = static_cast<QMouseEvent *>(event)->button();
        if (button != Qt::BackButton && button != Qt::ForwardButton)
            return false;
        if (type == QEvent::MouseButtonPress)
            (button == Qt::BackButton ? ui->BackItem : ui->ForwardItem)->trigger();
        return true;
    }
    if (menuKeys_.filter(event))
        return true;
    if (event->type() != QEvent::KeyPress)
        return false;

    auto *key = static_cast<QKeyEvent *>(event);
    if (watched == ui->WordEdit)
        return WordEditKeyPress(key);
    if ((watched == ui->SinList || watched == ui->AntList) &&
        (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter))
        return LinkActivate(static_cast<QListWidget *>(watched)->currentItem());
    if (watched == ui->WordList) {
        if (listkeys::keyMovedIn(ui->WordList, key))
            WordListClick();
        return true;
    }
    if (watched == ui->VirList) {
        if (listkeys::keyMovedIn(ui->VirList, key))
            VirListClick();
        return true;
    }
    return false;
}
