#pragma once

#include "BrowseHistory.h"
#include "DictionarySession.h"
#include "ListKeys.h"
#include "store/DictionaryFile.h"

#include <QMainWindow>
#include <QString>

#include <memory>

class LockWaitBox;
class LockWaiter;
class LineList;
class TCheck;
class TFind;

class NameList;
class QCloseEvent;
class QDialog;
class QFileDialog;
class QKeyEvent;
class QListView;
class QListWidget;
class QListWidgetItem;
class NameListModel;
class StatusPanels;

namespace Ui
{
class TMain;
}

/// The main window: the word tab and the expressions tab over the current
/// dictionary, the menu with every command, and the status bar. It owns the
/// dictionary's path and its lines as last loaded.
class TMain : public QMainWindow
{
    Q_OBJECT

  public:
    /// \a startFile, when not empty, is opened at start-up as "Открыть
    /// словарь" would open it; when it cannot be, the error box says so and
    /// the start-up goes on as without it.
    explicit TMain(QWidget *parent = nullptr, const QString &startFile = {});
    ~TMain() override;

    std::unique_ptr<Ui::TMain> ui;
    /// The open-file dialog of "Открыть словарь"; it keeps the last name and
    /// filter between showings. Null until openDialog() first makes it.
    QFileDialog *OpenDialog1 = nullptr;
    /// OpenDialog1, made now unless it exists.
    QFileDialog *openDialog();

    /// The dictionary as every window shares it; the side windows and the
    /// entry dialogs are handed it.
    DictionarySession &session() noexcept { return session_; }

  private:
    DictionarySession session_;

  public:
    /// The current dictionary: its file, the lines loaded from it, and the
    /// only way to change either.
    DictionaryFile &Dictionary = session_.file();
    /// Full path of the current dictionary; empty when none is open.
    QString &DictFile = Dictionary.path();
    /// The dictionary's lines as last loaded; changed only through Dictionary.
    const LineList &DictLines = Dictionary.lines();

    /// Picks the dictionary (the remembered one, else the default), loads it
    /// and fills both lists. Runs once, from the constructor.
    void FormCreate();
    /// Remembers the current dictionary for the next start.
    void FormClose();

    /// Rebuilds the sorted word list from DictLines and selects its first
    /// entry without showing it.
    void FillWordList();
    /// Rebuilds the expression list from DictLines, in file order, with
    /// nothing selected.
    void FillVirList();

    void WordEditChange();
    /// Enter shows the selected word and is swallowed (returns true); every
    /// other key passes.
    bool WordEditKeyPress(const QKeyEvent *event);
    void WordListClick();
    void VirListClick();

    void N2Click();         ///< Открыть словарь
    void N3Click();         ///< Добавить слово
    void N5Click();         ///< Выход
    void N7Click();         ///< О программе
    void N8Click();         ///< Новый словарь
    void N9Click();         ///< Удалить слово
    void N12Click();        ///< Добавить выражение
    void N13Click();        ///< Удалить выражение
    void N15Click();        ///< Редактировать
    void N21Click();        ///< Найти в тексте
    void N22Click();        ///< Проверить словарь
    void N23Click();        ///< Языки проверки орфографии
    void ExportItemClick(); ///< Экспорт…

    void ImportItemClick(); ///< Импорт…
    /// Печать…: the whole dictionary, or the entry shown when the user so
    /// chooses, in Qt's print preview.
    void PrintItemClick();
    /// What Печать… would print besides the whole dictionary: the word shown
    /// on the word tab, or the expression chosen on the expressions tab;
    /// empty when none is.
    QString shownEntry(bool *isExpression) const;
    /// Файл → Кодировка словаря → Windows-1251 or UTF-8: converts the
    /// dictionary into \a encoding after a question; nothing for the one it has.
    void EncodingItemClick(TextEncoding encoding);

    void UndoItemClick();    ///< Правка → Отменить
    void RedoItemClick();    ///< Правка → Вернуть
    void BackItemClick();    ///< Правка → Назад
    void ForwardItemClick(); ///< Правка → Вперёд

    /// Goes to the word that \a item of SinList or AntList names, as typing
    /// that word into WordEdit and pressing Enter would. Returns false, doing
    /// nothing, for an item that names no word.
    bool LinkActivate(const QListWidgetItem *item);
    /// The words shown by Enter in WordEdit or by a link, for Back and Forward.
    const BrowseHistory &history() const noexcept { return history_; }

    /// The search window and the check window; null until first shown.
    TFind *Find = nullptr;
    TCheck *Check = nullptr;

    /// Rebuilds both lists from the lines, keeping the typed word shown.
    void refreshLists();
    /// Shows word \a word on the word tab, as typing it into WordEdit and
    /// pressing Enter would, and makes this the active window. False, and
    /// nothing done, when there is no such word.
    bool goToWord(const QString &word);
    /// Shows expression \a expression on the expressions tab, selected, with
    /// its explanation: the entry in row \a row when it is that expression,
    /// else its first entry; this becomes the active window. False, and
    /// nothing done, when there is none.
    bool goToExpression(const QString &expression, qsizetype row);

    /// The text of status bar panel \a panel (0 to 3).
    QString panelText(int panel) const;
    /// The row selected in \a list, or -1.
    static int selectedRow(const QListView *list);
    NameListModel *wordListModel() const noexcept { return wordModel_; }
    NameListModel *virListModel() const noexcept { return virModel_; }
    /// How writes wait for another program's lock (see LockWaitBox).
    LockWaitBox *lockWait() const noexcept { return lockWait_.get(); }

  protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void setupMenuKeys();
    void selectWordRow(int row);
    /// Shows word \a row's entry on the right-hand side; -1 empties it.
    void showWordEntry(int row);
    /// FillWordList and FillVirList at once, from one pass over the lines.
    void fillLists(bool loaded = false);
    /// Follows a change of the lines that another window or the watch on
    /// the file caught up with: both lists rebuilt, the typed word and the
    /// selected expression kept.
    void sessionChanged();
    /// Puts \a words, in file order, in the word list, as FillWordList says.
    void showWords(NameList words);
    /// Puts \a expressions in the expression list, as FillVirList says.
    void showExpressions(NameList expressions);
    /// Moves the selection to the typed word after a rebuild and shows that
    /// word as it is now, or nothing when it is gone.
    void followWordEdit();
    /// Shows an entry dialog modally, then catches up with the file and
    /// refills one list.
    void showEntryDialog(QDialog *dialog, void (TMain::*refill)());
    void showDictName();
    /// What "Открыть словарь" does with the chosen file.
    void openDictionary(const QString &path);
    /// Whether to open \a path: a file that holds no dictionary line at all
    /// is opened only when the user says so; any other at once.
    bool mayOpen(const QString &path);
    /// Fills SinList or AntList, marking the items that name a word as links.
    void fillLinkList(QListWidget *list, const QStringList &items);
    /// Puts \a word into WordEdit as typing it would, and shows the word
    /// that the list then selects, as Enter would.
    void typeAndShow(const QString &word);
    /// Adds the word shown now to the history.
    void rememberShownWord();
    /// Raises this window and makes it the active one.
    void comeForward();
    void updateHistoryItems();
    /// Back (\a back) or Forward: the nearest word of the history that the
    /// word list still holds, on the word tab; the words passed over as gone
    /// are named on the status bar and leave the history.
    void walkHistory(bool back);
    /// Whether the word list holds \a word itself, as Enter would show it.
    bool listsWord(const QString &word) const;
    /// Names the change that Отменить and Вернуть would act on, or greys them.
    void updateEditMenu();
    /// Checks the dictionary's encoding in Файл → Кодировка словаря.
    void updateEncodingMenu();
    void undoOrRedo(bool undo);
    /// After an undo (or redo) refused with \a refusal: says so and offers to
    /// drop the refused change from the journal.
    void offerToDrop(bool undo, const QString &refusal);
    /// Forgets the history of the dictionary that was current.
    void forgetHistory();

    NameListModel *wordModel_ = nullptr;
    NameListModel *virModel_ = nullptr;
    StatusPanels *statusPanels_ = nullptr;
    listkeys::MenuShortcuts menuKeys_;
    QString lastOpenName_;
    QString lastImportName_;
    BrowseHistory history_;
    // How every write waits for another program's lock while this window lives.
    std::unique_ptr<LockWaitBox> lockWait_;
    LockWaiter *previousWaiter_ = nullptr;
    // The state of the lines that the lists were last built from.
    quint64 listsVersion_ = 0;
    QString startFile_;
};

extern TMain *Main;
