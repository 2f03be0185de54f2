#include "AppPaths.h"

#include <QCoreApplication>
#include <QDir>

namespace
{
QString &programDirOverride()
{
    static QString dir;
    return dir;
}
} // namespace

namespace appPaths
{

QString programDir()
{
    const QString &over = programDirOverride();
    return over.isEmpty() ? QCoreApplication::applicationDirPath() : over;
}

QString dictDir()
{
    return QDir(programDir()).filePath(QStringLiteral("Dict"));
}

QString defaultDictionary()
{
    return QDir(dictDir()).filePath(QStringLiteral("main.dic"));
}

void setProgramDir(const QString &dir)
{
    programDirOverride() = dir;
}

} // namespace appPaths
