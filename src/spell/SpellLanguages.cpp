/*
 * Finds the Hunspell dictionaries in the search folders and keeps, in the user's settings, which
 * of them check a given dictionary file. installedLanguages scans the disk anew on each call and
 * drops what SpellCodec cannot convert. languagesFor sets the stored codes against that list, or
 * falls back to defaultLanguages when nothing is stored. The settings are opened under the
 * application's organization and name, so both should be set before the first use.
 */
#include "SpellLanguages.h"

#include "SpellCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace spell
{

namespace
{

// An unset optional means the system's folders. It lives inside the function, so it is constructed
// on first use, whatever the order of static initialization.
std::optional<QStringList> &searchOverride()
{
    static std::optional<QStringList> folders;
    return folders;
}

const QString kGroup = QStringLiteral("SpellLanguages");

// A settings key is a path of its own ("/" makes groups, and the registry
// takes "\\" the same way), so the dictionary's path goes in percent-encoded.
QString settingsKey(const QString &dictPath)
{
    // The absolute path gives a file the same key whether it was named relative or in full.
    // "/home/a/d.dsl" becomes "SpellLanguages/%2Fhome%2Fa%2Fd.dsl", a single key within one group.
    const QString absolute = QFileInfo(dictPath).absoluteFilePath();
    return kGroup + QLatin1Char('/') +
           QString::fromLatin1(QUrl::toPercentEncoding(QDir::fromNativeSeparators(absolute)));
}

QSettings userSettings()
{
    return QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
}

} // namespace

QString Language::caption() const
{
    // A code that QLocale does not know gives the C locale, and the caption is then the bare code.
    const QLocale locale(code);
    QString name = locale.language() == QLocale::C ? QString() : locale.nativeLanguageName();
    // QLocale fills in a likely territory even for a plain "ru", so the territory is named only
    // when the code has an underscore.
    if (!name.isEmpty() && locale.territory() != QLocale::AnyTerritory &&
        code.contains(QLatin1Char('_')))
        name += QStringLiteral(" (%1)").arg(locale.nativeTerritoryName());
    return name.isEmpty() ? code : QStringLiteral("%1 — %2").arg(name, code);
}

QStringList searchPath()
{
    if (searchOverride())
        return *searchOverride();
#ifdef Q_OS_WIN
    return {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("hunspell"))};
#else
    return {QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/local/share/hunspell")};
#endif
}

void setSearchPath(const QStringList &folders)
{
    if (folders.isEmpty())
        searchOverride().reset();
    else
        searchOverride() = folders;
}

QString affEncoding(const QString &affPath)
{
    QFile aff(affPath);
    if (aff.open(QIODevice::ReadOnly)) {
        while (!aff.atEnd()) {
            // Trimming also removes the carriage return of a file with Windows line ends. For "SET
            // UTF-8" the character at 3 is the space and mid(4) gives "UTF-8"; the size check
            // keeps at(3) within the line.
            const QByteArray line = aff.readLine().trimmed();
            if (line.startsWith("SET") && line.size() > 3 &&
                (line.at(3) == ' ' || line.at(3) == '\t'))
                return QString::fromLatin1(line.mid(4).trimmed());
        }
    }
    // Reached also when the file cannot be opened, so a failed read looks the same as a file
    // without SET.
    return QStringLiteral("ISO8859-1");
}

QList<Language> installedLanguages()
{
    QList<Language> found;
    for (const QString &folder : searchPath()) {
        const QDir dir(folder);
        const QStringList affs = dir.entryList({QStringLiteral("*.aff")}, QDir::Files, QDir::Name);
        for (const QString &aff : affs) {
            Language language;
            // Only the last suffix is cut off, so a name with dots of its own keeps them in the
            // code.
            language.code = QFileInfo(aff).completeBaseName();
            language.affPath = dir.filePath(aff);
            language.dicPath = dir.filePath(language.code + QStringLiteral(".dic"));
            // This check comes before the one for duplicates, so an .aff without its .dic does not
            // hide a complete pair of the same code in a later folder. The encoding check below
            // works the same way, since a language enters the list only after passing it.
            if (!QFileInfo(language.dicPath).isFile())
                continue;
            if (std::any_of(found.begin(), found.end(),
                            [&](const Language &l) { return l.code == language.code; }))
                continue;
            language.encoding = affEncoding(language.affPath);
            if (!SpellCodec::forSet(language.encoding))
                continue;
            found += language;
        }
    }
    std::sort(found.begin(), found.end(),
              [](const Language &a, const Language &b) { return a.code < b.code; });
    return found;
}

QStringList defaultLanguages(const QList<Language> &installed)
{
    QStringList chosen;
    for (const QString &prefix : {QStringLiteral("ru"), QStringLiteral("en")}) {
        const QString preferred =
            prefix == QLatin1String("ru") ? QStringLiteral("ru_RU") : QStringLiteral("en_US");
        const auto exact = std::find_if(installed.begin(), installed.end(),
                                        [&](const Language &l) { return l.code == preferred; });
        if (exact != installed.end()) {
            chosen += exact->code;
            continue;
        }
        // Takes the first match in the order of the list, which installedLanguages sorts by code:
        // with en_GB and en_ZA but no en_US, en_GB is chosen. The underscore after the prefix
        // keeps out longer language codes that merely begin with the same letters.
        const auto any = std::find_if(installed.begin(), installed.end(), [&](const Language &l) {
            return l.code == prefix || l.code.startsWith(prefix + QLatin1Char('_'));
        });
        if (any != installed.end())
            chosen += any->code;
    }
    return chosen;
}

QString noLanguagesReason()
{
    QStringList folders;
    for (const QString &folder : searchPath())
        folders += QStringLiteral("«%1»").arg(QDir::toNativeSeparators(folder));
    return QStringLiteral("Орфография не проверяется: не установлен ни один словарь Hunspell "
                          "(файлы .aff и .dic не найдены в папке %1).")
        .arg(folders.join(QStringLiteral(", ")));
}

QStringList languagesFor(const QString &dictPath)
{
    const QList<Language> installed = installedLanguages();
    const QVariant stored =
        dictPath.isEmpty() ? QVariant() : userSettings().value(settingsKey(dictPath));
    // An invalid value means that no choice was ever stored. A stored empty string is valid and
    // yields an empty list below, so a user who turned all languages off does not get the defaults
    // back.
    if (!stored.isValid())
        return defaultLanguages(installed);
    QStringList chosen;
    const QStringList codes = stored.toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Keeps the stored order and leaves the setting itself alone: "ru_RU,de_DE" with only ru_RU
    // installed gives ru_RU, and de_DE counts again once it is installed.
    for (const QString &code : codes) {
        if (std::any_of(installed.begin(), installed.end(),
                        [&](const Language &l) { return l.code == code; }))
            chosen += code;
    }
    return chosen;
}

// The codes are joined with commas, where languagesFor splits them, so a code must not contain
// one.
void setLanguagesFor(const QString &dictPath, const QStringList &codes)
{
    // One string, so that "none chosen" stays a value and not a missing key.
    userSettings().setValue(settingsKey(dictPath), codes.join(QLatin1Char(',')));
}

} // namespace spell
