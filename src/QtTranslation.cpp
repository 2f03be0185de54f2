/*
 * Makes Qt's own texts and formats Russian: one function installs a translation catalogue, the
 * other sets the default locale.
 */
#include "QtTranslation.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

bool installQtTranslation()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    const QString programDir = QCoreApplication::applicationDirPath();
    const QStringList folders = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                 QDir(programDir).filePath(QStringLiteral("translations")),
                                 programDir};
    // "qtbase" is the catalogue of the standard dialogs; a deployed program
    // may carry them merged into one "qt" file instead.
    const QStringList catalogues = {QStringLiteral("qtbase"), QStringLiteral("qt")};
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    // The folder counts before the catalogue's name: "qt" in the first folder wins over "qtbase"
    // in the second.
    for (const QString &folder : folders) {
        for (const QString &catalogue : catalogues) {
            auto translator = std::make_unique<QTranslator>();
            if (!translator->load(russian, catalogue, QStringLiteral("_"), folder))
                continue;
            // A translator that fails to load or install is still held by the unique_ptr and is
            // deleted before the next try.
            if (!QCoreApplication::installTranslator(translator.get()))
                continue;
            translator.release()->setParent(app); // the application owns it now
            return true;
        }
    }
    return false;
}

void useRussianLocale()
{
    // This reaches QLocale objects that are default-constructed afterwards, so call it before
    // anything is formatted.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}
