#pragma once

// Speller: the spelling check of the whole program, one for every field.
//
// The calling sequence:
//
//   shared()             the program's one speller;
//   useLanguages(codes)  which installed languages check from now on; each
//                        one not loaded yet starts loading on a thread of
//                        the speller's own and is loaded once per run;
//   usePersonalList(p)   the user's own word list, read when its path changes;
//   check(word)          Correct, Misspelled, or NotYet while a chosen
//                        language is still loading (nothing is underlined
//                        before every chosen language can say);
//   changed()            emitted when a language got ready or a word list
//                        changed, so that the highlighters check again.
//
// A word is correct when one chosen language takes it (a Russian–German
// dictionary checks against both), when it is in the personal list or was
// skipped in this run. The stress marks U+0301 and U+0300 are no part of the
// word for the check. Everything but the loading runs on the window's thread.

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <map>
#include <memory>

namespace spell
{

class LoadedLanguage;

class Speller : public QObject
{
    Q_OBJECT

  public:
    enum class Verdict { Correct, Misspelled, NotYet };

    Speller();
    ~Speller() override;

    static Speller &shared();

    /// Checks with the installed languages \a codes from now on (none: every
    /// word is correct); starts loading those not loaded yet.
    void useLanguages(const QStringList &codes);
    QStringList languages() const { return chosen_; }
    /// Whether every chosen language is loaded (or failed to load).
    bool isReady() const;

    /// Reads the personal word list from \a path (UTF-8, one word a line)
    /// when it is not the list read already; a missing file is an empty list.
    void usePersonalList(const QString &path);
    QString personalListPath() const { return personalPath_; }

    Verdict check(QStringView word) const;
    /// Up to \a max corrections for \a word from the chosen languages, the
    /// first language's first.
    QStringList suggestions(QStringView word, int max = 8) const;

    /// Adds \a word to the personal list and writes the list. Returns what
    /// went wrong, naming the file, or an empty string; after a failed write
    /// the word still counts as correct in this run.
    QString addToPersonalList(const QString &word);
    /// Takes \a word as correct until the program ends.
    void skip(const QString &word);

    /// The word as the check sees it: NFC, without stress marks.
    static QString checkForm(QStringView word);

    /// Forgets every loaded language and both word lists, after the loads
    /// under way are done. Meant for tests.
    void reset();
    /// Runs \a gate on the loading thread before each language loads (a
    /// test holds it there to type while a language loads).
    static void setLoadGate(std::function<void()> gate);

  signals:
    void changed();

  private:
    void startLoading(const QString &code);
    void loaded(const QString &code, std::shared_ptr<LoadedLanguage> language);
    void forgetVerdicts();

    QThreadPool loader_;
    QStringList chosen_;
    // Loaded (or failed: null) languages by code; a code being loaded is
    // in loading_.
    std::map<QString, std::shared_ptr<LoadedLanguage>> languages_;
    QSet<QString> loading_;
    // Which reset() a load was started after; an older one is dropped.
    quint64 generation_ = 0;
    QString personalPath_;
    QSet<QString> personal_;
    QSet<QString> skipped_;
    // The check asks Hunspell once per word form while the languages stay.
    mutable QHash<QString, bool> verdicts_;
};

} // namespace spell
