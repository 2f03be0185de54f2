#pragma once

#include "store/DictSnapshot.h"
#include "store/FullTextSearch.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class DictionarySession;

namespace Ui
{
class TFind;
}

/// The results of a search in every field: one row a hit, read from the
/// snapshot searched, decoded only when a view asks.
class FindResultModel : public QAbstractTableModel
{
    Q_OBJECT
  public:
    /// Where the found text stands in the "Найдено" column: start and length.
    static constexpr int MatchRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    /// Empties the model for a search of \a needle in \a snapshot.
    void reset(std::shared_ptr<const DictSnapshot> snapshot,
               std::shared_ptr<const fulltext::Needle> needle);
    /// Takes \a hits over as the rows after these, without copying them.
    void append(fulltext::Hits hits);
    const fulltext::Hit &hit(int row) const { return hits_[std::size_t(row)]; }
    const DictSnapshot *snapshot() const { return snapshot_.get(); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    std::shared_ptr<const DictSnapshot> snapshot_;
    fulltext::Hits hits_;
    std::shared_ptr<const fulltext::Needle> needle_;
};

/// "Найти в тексте": a window beside the main window, with one field and the
/// entries that hold its text in any field. The search runs on a worker
/// thread over a snapshot of the dictionary's lines; each keystroke starts a
/// new search, which makes the one before it stop and its results go unseen.
/// The results follow every change of the session's lines; opening one is
/// asked of whoever shows entries (openWord, openExpression).
class TFind : public QDialog
{
    Q_OBJECT

  public:
    explicit TFind(DictionarySession &session, QWidget *parent = nullptr);
    ~TFind() override;

    std::unique_ptr<Ui::TFind> ui;
    FindResultModel *resultModel() const noexcept { return model_; }

    /// Puts the keyboard focus into the search field, its text selected, so
    /// that typing replaces it.
    void focusSearchField();
    /// Searches for the text of the field now.
    void FindEditChange();
    /// Asks for the entry of result \a row to be shown; says in the window
    /// when the dictionary no longer holds it.
    void ResultListOpen(int row);
    /// Whether a search is running.
    bool searching() const noexcept { return running_; }

    /// For tests: called on the worker thread after each part of a search
    /// has been searched, before it is shown.
    static std::function<void()> afterEachPart;
    /// Lines searched in one part; tests make it small.
    static qsizetype linesPerPart;

  signals:
    /// A search has ended and all its results are shown.
    void searchFinished();
    /// The user opened a result of word \a word, which the lines hold.
    void openWord(const QString &word);
    /// The user opened a result of expression \a expression, which the
    /// lines hold; \a row is its row in the list of expressions when the
    /// list was built from the lines searched.
    void openExpression(const QString &expression, qsizetype row);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    struct Search;
    void run(const std::shared_ptr<Search> &search);
    void showPart(quint64 generation, fulltext::Hits hits, bool last);
    void sessionChanged();
    void showStatus();

    DictionarySession &session_;
    FindResultModel *model_ = nullptr;
    QThreadPool pool_;
    std::shared_ptr<Search> current_;
    quint64 generation_ = 0;
    bool running_ = false;
    // The state of the lines that the results are of.
    quint64 searchedVersion_ = 0;
    QString problem_;
};
