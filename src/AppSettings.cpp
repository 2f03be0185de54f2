#include "AppSettings.h"

#include "AppPaths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace appSettings
{

QString portableIniIn(const QString &programDir)
{
    if (programDir.isEmpty())
        return {};
    const QString ini = QDir(programDir).filePath(kIniName);
    if (!QFileInfo(ini).isFile())
        return {};
    // Asked of the file itself: its read-only flag, the access list and a
    // read-only medium all answer here. Opening for writing changes nothing.
    QFile probe(ini);
    if (!probe.open(QIODevice::ReadWrite))
        return {};
    return ini;
}

std::unique_ptr<QSettings> open()
{
    if (const QString ini = portableIniIn(appPaths::programDir()); !ini.isEmpty())
        return std::make_unique<QSettings>(ini, QSettings::IniFormat);
    return std::make_unique<QSettings>(QCoreApplication::organizationName(),
                                       QCoreApplication::applicationName());
}

QString storedPath(const QString &path, QChar separator)
{
    if (separator == u'/')
        return path;
    QString stored = path;
    return stored.replace(u'/', separator);
}

QString loadedPath(const QString &stored, QChar separator)
{
    if (separator == u'/')
        return stored;
    QString path = stored;
    return path.replace(separator, u'/');
}

} // namespace appSettings
