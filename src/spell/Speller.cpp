#include "Speller.h"

#include "SpellCodec.h"
#include "SpellLanguages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSaveFile>

#include <hunspell.hxx>

#include <mutex>

namespace spell
{

/// One Hunspell dictionary, loaded, with the codec of its SET.
class LoadedLanguage
{
  public:
    LoadedLanguage(const Language &language, SpellCodec codec)
        : codec_(codec), hunspell_(pathArgument(language.affPath).constData(),
                                   pathArgument(language.dicPath).constData())
    {
    }

    bool spell(QStringView word)
    {
        const std::optional<std::string> bytes = codec_.encode(word);
        // A word this language cannot even write is not one of its words.
        return bytes && hunspell_.spell(*bytes);
    }

    QStringList suggest(QStringView word)
    {
        QStringList out;
        const std::optional<std::string> bytes = codec_.encode(word);
        if (!bytes)
            return out;
        for (const std::string &s : hunspell_.suggest(*bytes))
            out += codec_.decode(s);
        return out;
    }

  private:
    // Hunspell opens its files by a narrow name. Built with MSVC it takes a
    // UTF-8 path behind the long-path prefix and opens it by its wide name;
    // otherwise on Windows the name is in the ANSI code page, which holds the
    // program's own folder, where the dictionaries are installed.
    static QByteArray pathArgument(const QString &path)
    {
#if defined(Q_OS_WIN) && defined(_MSC_VER)
        return "\\\\?\\" + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toUtf8();
#elif defined(Q_OS_WIN)
        return QDir::toNativeSeparators(path).toLocal8Bit();
#else
        return QFile::encodeName(path);
#endif
    }

    SpellCodec codec_;
    Hunspell hunspell_;
};

namespace
{

std::mutex gateMutex;
std::function<void()> &loadGate()
{
    static std::function<void()> gate;
    return gate;
}

bool isStressMark(QChar c)
{
    return c.unicode() == 0x0301 || c.unicode() == 0x0300;
}

} // namespace

Speller::Speller()
{
    // One language at a time: each is read once, and two at once would only
    // share the same disk and memory bandwidth.
    loader_.setMaxThreadCount(1);
}

Speller::~Speller()
{
    loader_.waitForDone();
}

Speller &Speller::shared()
{
    static Speller speller;
    return speller;
}

void Speller::useLanguages(const QStringList &codes)
{
    if (codes != chosen_) {
        chosen_ = codes;
        forgetVerdicts();
        emit changed();
    }
    for (const QString &code : codes) {
        if (languages_.find(code) == languages_.end() && !loading_.contains(code))
            startLoading(code);
    }
}

bool Speller::isReady() const
{
    for (const QString &code : chosen_) {
        if (languages_.find(code) == languages_.end())
            return false;
    }
    return true;
}

void Speller::startLoading(const QString &code)
{
    const QList<Language> installed = installedLanguages();
    const auto found = std::find_if(installed.begin(), installed.end(),
                                    [&](const Language &l) { return l.code == code; });
    if (found == installed.end()) {
        languages_[code] = nullptr;
        return;
    }
    const Language language = *found;
    const std::optional<SpellCodec> codec = SpellCodec::forSet(language.encoding);
    if (!codec) {
        languages_[code] = nullptr;
        return;
    }
    loading_.insert(code);
    loader_.start([this, language, codec = *codec, generation = generation_] {
        std::function<void()> gate;
        {
            std::lock_guard lock(gateMutex);
            gate = loadGate();
        }
        if (gate)
            gate();
        auto loaded = std::make_shared<LoadedLanguage>(language, codec);
        // The speller waits for this thread before it goes, so it is there
        // when the call arrives.
        QMetaObject::invokeMethod(
            this,
            [this, code = language.code, loaded, generation] {
                if (generation == generation_)
                    this->loaded(code, loaded);
            },
            Qt::QueuedConnection);
    });
}

void Speller::loaded(const QString &code, std::shared_ptr<LoadedLanguage> language)
{
    if (!loading_.remove(code))
        return; // forgotten by reset() meanwhile
    languages_[code] = std::move(language);
    if (chosen_.contains(code)) {
        forgetVerdicts();
        emit changed();
    }
}

void Speller::forgetVerdicts()
{
    verdicts_.clear();
}

QString Speller::checkForm(QStringView word)
{
    // Without a combining mark there is nothing to compose or drop (the
    // Hangul jamo aside, which no dictionary here spells).
    if (std::none_of(word.begin(), word.end(), [](QChar c) { return c.isMark(); }))
        return word.toString();
    QString form = word.toString().normalized(QString::NormalizationForm_C);
    form.removeIf(isStressMark);
    return form;
}

Speller::Verdict Speller::check(QStringView word) const
{
    if (chosen_.isEmpty())
        return Verdict::Correct;
    const QString form = checkForm(word);
    if (form.isEmpty())
        return Verdict::Correct;
    if (const auto known = verdicts_.constFind(form); known != verdicts_.cend())
        return *known ? Verdict::Correct : Verdict::Misspelled;
    if (!isReady())
        return Verdict::NotYet;
    bool correct = personal_.contains(form) || skipped_.contains(form) ||
                   personal_.contains(form.toLower()) || skipped_.contains(form.toLower());
    for (qsizetype i = 0; i < chosen_.size() && !correct; ++i) {
        const auto found = languages_.find(chosen_.at(i));
        if (found != languages_.end() && found->second)
            correct = found->second->spell(form);
    }
    verdicts_.insert(form, correct);
    return correct ? Verdict::Correct : Verdict::Misspelled;
}

QStringList Speller::suggestions(QStringView word, int max) const
{
    const QString form = checkForm(word);
    QStringList out;
    for (const QString &code : chosen_) {
        const auto found = languages_.find(code);
        if (found == languages_.end() || !found->second)
            continue;
        for (const QString &s : found->second->suggest(form)) {
            if (out.size() >= max)
                return out;
            if (!out.contains(s))
                out += s;
        }
    }
    return out;
}

void Speller::usePersonalList(const QString &path)
{
    if (path == personalPath_)
        return;
    personalPath_ = path;
    personal_.clear();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (const QByteArray &line : lines) {
            const QString word = QString::fromUtf8(line).trimmed();
            if (!word.isEmpty())
                personal_.insert(checkForm(word));
        }
    }
    forgetVerdicts();
    emit changed();
}

QString Speller::addToPersonalList(const QString &word)
{
    const QString form = checkForm(word);
    personal_.insert(form);
    forgetVerdicts();
    emit changed();

    const auto failure = [&](const QString &reason) {
        return QStringLiteral("Не удалось записать словарь проверки «%1»: %2")
            .arg(QDir::toNativeSeparators(personalPath_), reason);
    };
    if (personalPath_.isEmpty())
        return failure(QStringLiteral("папка данных пользователя не известна"));
    QDir().mkpath(QFileInfo(personalPath_).absolutePath());
    QStringList words(personal_.begin(), personal_.end());
    words.sort();
    QSaveFile file(personalPath_);
    if (!file.open(QIODevice::WriteOnly))
        return failure(file.errorString());
    const QByteArray bytes = (words.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    if (file.write(bytes) != bytes.size() || !file.flush())
        return failure(file.errorString());
    if (!file.commit())
        return failure(file.errorString());
    return {};
}

void Speller::skip(const QString &word)
{
    skipped_.insert(checkForm(word));
    forgetVerdicts();
    emit changed();
}

void Speller::reset()
{
    loader_.waitForDone();
    // The loads just done may still have their calls queued; they belong to
    // the generation before and are dropped.
    ++generation_;
    loading_.clear();
    languages_.clear();
    chosen_.clear();
    personalPath_.clear();
    personal_.clear();
    skipped_.clear();
    forgetVerdicts();
}

void Speller::setLoadGate(std::function<void()> gate)
{
    std::lock_guard lock(gateMutex);
    loadGate() = std::move(gate);
}

} // namespace spell
