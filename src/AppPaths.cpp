#include "AppPaths.h"

#include "store/FileSystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <optional>

// The build names where the install puts the sample, relative to the program.
#ifndef LEXOMIR_SAMPLE_FROM_PROGRAM
#define LEXOMIR_SAMPLE_FROM_PROGRAM "../share/lexomir/Dict/main.dic"
#endif

namespace
{

const QString kDict = QStringLiteral("Dict");
const QString kMainDic = QStringLiteral("main.dic");

struct Overrides {
    QString programDir;
    QString userDataDir;
    std::optional<QString> chosenDictDir;
};

Overrides &overrides()
{
    static Overrides state;
    return state;
}

// Asking the folder itself is the one answer that holds everywhere: access
// bits say nothing of a read-only mount for root, nor of Windows' access lists.
bool canCreateFilesIn(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".lexomir-XXXXXX")));
    return probe.open();
}

QString copySample(const QString &sample, const QString &folder)
{
    const QString target = QDir(folder).filePath(kMainDic);
    const auto failure = [&](const QString &reason) {
        return QStringLiteral("Не удалось скопировать словарь-образец «%1» в папку словарей "
                              "«%2»: %3.")
            .arg(QDir::toNativeSeparators(sample), QDir::toNativeSeparators(folder), reason);
    };

    QFile source(sample);
    if (!source.open(QIODevice::ReadOnly))
        return failure(source.errorString());
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return failure(source.errorString());

    // Written under a temporary name and then renamed, so a copy cut short never
    // stands as the user's dictionary, which nothing would ever replace.
    QTemporaryFile part(QDir(folder).filePath(kMainDic + QStringLiteral(".XXXXXX")));
    if (!part.open())
        return failure(part.errorString());
    if (part.write(bytes) != bytes.size() || !part.flush())
        return failure(part.errorString());
    // The temporary file is private to its owner; the dictionary is an ordinary
    // file of the user's, whatever the installed sample's own mode.
    part.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    part.close();
    if (part.error() != QFileDevice::NoError)
        return failure(part.errorString());
    // On the disk before it gets its name, so that a power cut never leaves
    // an empty "main.dic" that nothing would ever fill.
    {
        filesys::File copy;
        if (filesys::openForUpdate(part.fileName(), copy) == 0) {
            int error = copy.sync();
            if (filesys::isSyncUnsupported(error))
                error = 0;
            if (copy.close() != 0 || error != 0)
                return failure(QStringLiteral("не удалось записать копию на диск"));
        }
    }
    // Renaming never replaces an existing file: a copy that another start of
    // the program finished first wins, and this one is dropped. The temporary
    // file's own rename, because a QTemporaryFile stays open after close()
    // and Windows renames no open file.
    const QString partName = part.fileName();
    part.setAutoRemove(false);
    if (!part.rename(target)) {
        QFile::remove(partName);
        if (!QFileInfo::exists(target))
            return failure(QStringLiteral("не удалось переименовать временный файл"));
    }
    filesys::syncFolder(folder);
    return {};
}

} // namespace

namespace appPaths
{

QString programDir()
{
    const QString &over = overrides().programDir;
    return over.isEmpty() ? QCoreApplication::applicationDirPath() : over;
}

QString portableDictDir()
{
    return QDir(programDir()).filePath(kDict);
}

QString userDictDir()
{
    QString data = overrides().userDataDir;
    if (data.isEmpty())
        data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return data.isEmpty() ? QString() : QDir(data).filePath(kDict);
}

QString installedSample()
{
    return QDir::cleanPath(
        QDir(programDir()).filePath(QString::fromUtf8(LEXOMIR_SAMPLE_FROM_PROGRAM)));
}

QString dictDir()
{
    std::optional<QString> &chosen = overrides().chosenDictDir;
    if (!chosen) {
        const QString portable = portableDictDir();
        chosen = canCreateFilesIn(portable) ? portable : userDictDir();
    }
    return *chosen;
}

QString defaultDictionary()
{
    const QString folder = dictDir();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(kMainDic);
}

QString prepareDictDir()
{
    const QString folder = dictDir();
    if (folder == portableDictDir())
        return {};
    if (folder.isEmpty()) {
        return QStringLiteral("Система не называет папку данных пользователя, поэтому папки "
                              "словарей нет. Словарь можно открыть командой «Открыть словарь».");
    }
    if (!QDir().mkpath(folder)) {
        return QStringLiteral("Не удалось создать папку словарей «%1». Словарь можно открыть "
                              "из другой папки командой «Открыть словарь».")
            .arg(QDir::toNativeSeparators(folder));
    }
    const QFileInfo target(QDir(folder).filePath(kMainDic));
    const QString sample = installedSample();
    if (target.exists() || target.isSymLink() || !QFileInfo(sample).isFile())
        return {};
    return copySample(sample, folder);
}

void setProgramDir(const QString &dir)
{
    overrides().programDir = dir;
    overrides().chosenDictDir.reset();
}

void setUserDataDir(const QString &dir)
{
    overrides().userDataDir = dir;
    overrides().chosenDictDir.reset();
}

} // namespace appPaths
