#pragma once

#include "store/DictCheck.h"
#include "store/DictSnapshot.h"

#include <QAbstractItemModel>
#include <QDialog>
#include <QElapsedTimer>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <memory>

class DictionarySession;

namespace Ui
{
class TCheck;
}

/// The findings of a check, one group a kind with its count, each finding a
/// row under it, decoded only when a view asks.
class CheckResultModel : public QAbstractItemModel
{
    Q_OBJECT
  public:
    using QAbstractItemModel::QAbstractItemModel;

    void reset(std::shared_ptr<const DictSnapshot> snapshot,
               std::shared_ptr<const dictcheck::Report> report);
    const DictSnapshot *snapshot() const { return snapshot_.get(); }
    const dictcheck::Report *report() const { return report_.get(); }
    /// The finding of \a index; null for a group's row.
    const dictcheck::Finding *finding(const QModelIndex &index) const;
    /// The group row of \a kind.
    QModelIndex groupIndex(dictcheck::Kind kind) const;
    /// The title of \a kind's group, without its count.
    static QString groupTitle(dictcheck::Kind kind);

    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    QString entryText(dictcheck::Kind kind, const dictcheck::Finding &f) const;
    QString detailText(dictcheck::Kind kind, const dictcheck::Finding &f) const;

    std::shared_ptr<const DictSnapshot> snapshot_;
    std::shared_ptr<const dictcheck::Report> report_;
};

/// "Проверка словаря": a window beside the main window that lists what is
/// wrong with the dictionary, by kind, and adds the missing half of one-sided
/// synonym and antonym pairs. The check runs on a worker thread over a
/// snapshot of the lines; past half a second the window shows its progress
/// and a button to stop it. The report follows every change of the session's
/// lines while the window shows; opening a finding's entry is asked of
/// whoever shows entries (openWord, openExpression).
class TCheck : public QDialog
{
    Q_OBJECT

  public:
    explicit TCheck(DictionarySession &session, QWidget *parent = nullptr);
    ~TCheck() override;

    std::unique_ptr<Ui::TCheck> ui;
    CheckResultModel *resultModel() const noexcept { return model_; }

    /// Checks the dictionary as it is now (catching up with the file first).
    void RecheckBtnClick();
    void CancelBtnClick();
    /// "Дополнить обратные связи".
    void FixBtnClick();
    /// Asks for the entry of the finding at \a index to be shown; says in
    /// the window when the dictionary no longer holds it.
    void ResultTreeOpen(const QModelIndex &index);
    bool checking() const noexcept { return progress_ != nullptr; }

    /// How long a check may run before the window shows its progress.
    static int progressDelayMs;
    /// For tests: called on the worker thread as each check starts, before
    /// it reads a line; a test holds a check there as long as it wishes.
    static std::function<void()> beforeCheck;

  signals:
    /// A check has ended (completed or cancelled) and the window shows it.
    void checkFinished();
    /// The user opened a finding about word \a word, which the lines hold.
    void openWord(const QString &word);
    /// The user opened a finding about expression \a expression, which the
    /// lines hold; \a row is its row in the list of expressions when the
    /// list was built from the lines checked.
    void openExpression(const QString &expression, qsizetype row);

  protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void finish(quint64 generation, std::shared_ptr<const DictSnapshot> snapshot,
                std::shared_ptr<const dictcheck::Report> report);
    void tick();
    void sessionChanged();
    /// Checks again, once the handler now running is done, unless the check
    /// shown or running is of the lines as they are then.
    void recheckLater();

    DictionarySession &session_;
    CheckResultModel *model_ = nullptr;
    QThreadPool pool_;
    std::shared_ptr<dictcheck::Progress> progress_;
    quint64 generation_ = 0;
    QElapsedTimer started_;
    QTimer ticker_;
    // The state of the lines that the check shown or running is of.
    quint64 checkedVersion_ = 0;
};
