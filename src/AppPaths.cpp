#include "AppPaths.h"

#include "store/FileSystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cstring>
#include <optional>

// The build names where the install puts the sample, relative to the program.
#ifndef LEXOMIR_SAMPLE_FROM_PROGRAM
#define LEXOMIR_SAMPLE_FROM_PROGRAM "../share/lexomir/Dict/main.dic"
#endif

namespace
{

const QString kDict = QStringLiteral("Dict");
const QString kMainDic = QStringLiteral("main.dic");
// The second sample, in UTF-8: words of several languages with stress marks
// and transcriptions. It is seeded with the first, once.
const QString kLanguagesDic = QStringLiteral("languages.dic");

struct Overrides {
    QString programDir;
    QString userDataDir;
    std::optional<QString> chosenDictDir;
    QString notice;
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

QString copySample(const QString &sample, const QString &folder, const QString &targetName)
{
    const QString target = QDir(folder).filePath(targetName);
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
    QTemporaryFile part(QDir(folder).filePath(targetName + QStringLiteral(".XXXXXX")));
    if (!part.open())
        return failure(part.errorString());
    if (part.write(bytes) != bytes.size() || !part.flush())
        return failure(part.errorString());
    // Durable before it takes the dictionary's name, as a save makes it.
    if (const int error = filesys::syncOpenFile(part);
        error != 0 && !filesys::isSyncUnsupported(error))
        return failure(QString::fromLocal8Bit(std::strerror(error)));
    // The temporary file is private to its owner; the dictionary is an ordinary
    // file of the user's, whatever the installed sample's own mode.
    part.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    part.close();
    if (part.error() != QFileDevice::NoError)
        return failure(part.errorString());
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
    if (const int error = filesys::syncFolder(folder); error != 0)
        return failure(QString::fromLocal8Bit(std::strerror(error)));
    return {};
}

// A portable copy whose "Dict" cannot be written (a CD, a locked stick, a
// folder of another user) would otherwise start empty: its dictionaries are
// copied into the user's folder, each only when the user has none of that
// name. Sets the notice when anything was copied.
QString copyPortableDictionaries(const QString &portable, const QString &folder)
{
    QStringList copied;
    QString problem;
    const QStringList names = QDir(portable).entryList({QStringLiteral("*.dic")},
                                                       QDir::Files | QDir::Readable, QDir::Name);
    for (const QString &name : names) {
        const QFileInfo target(QDir(folder).filePath(name));
        if (target.exists() || target.isSymLink())
            continue;
        problem = copySample(QDir(portable).filePath(name), folder, name);
        if (!problem.isEmpty())
            break;
        copied.append(name);
    }
    if (!copied.isEmpty()) {
        overrides().notice =
            QStringLiteral("Словари рядом с программой, в папке «%1», доступны только для "
                           "чтения. Их копии (%2) сохранены в вашей папке словарей «%3», и "
                           "изменения записываются туда.")
                .arg(QDir::toNativeSeparators(portable), copied.join(QStringLiteral(", ")),
                     QDir::toNativeSeparators(folder));
    }
    return problem;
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

QString userDataDir()
{
    const QString data = overrides().userDataDir;
    return data.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                          : data;
}

QString userDictDir()
{
    const QString data = userDataDir();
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
    overrides().notice.clear();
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
    const QString portable = portableDictDir();
    if (QFileInfo(portable).isDir()) {
        if (const QString problem = copyPortableDictionaries(portable, folder); !problem.isEmpty())
            return problem;
    }
    const QFileInfo target(QDir(folder).filePath(kMainDic));
    const QString sample = installedSample();
    if (target.exists() || target.isSymLink() || !QFileInfo(sample).isFile())
        return {};
    if (const QString problem = copySample(sample, folder, kMainDic); !problem.isEmpty())
        return problem;
    // Only on the start that seeds main.dic: a user who deletes this one is
    // not given it back at every start.
    const QString second = QFileInfo(sample).dir().filePath(kLanguagesDic);
    const QFileInfo secondTarget(QDir(folder).filePath(kLanguagesDic));
    if (!QFileInfo(second).isFile() || secondTarget.exists() || secondTarget.isSymLink())
        return {};
    return copySample(second, folder, kLanguagesDic);
}

QString seedNotice()
{
    return overrides().notice;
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
