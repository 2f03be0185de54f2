#include "ProgramName.h"
#include "QtTranslation.h"
#include "SpellLanguages.h"
#include "TestSupport.h"

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    programname::setNames();
    // As the program does, so that every box is tested in the language it shows.
    useRussianLocale();
    installQtTranslation();

    // Never the real user's settings: test mode for the standard folders, and
    // the settings themselves in a folder of this run (tests that look at the
    // settings point them at their own folder).
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settingsDir;
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, settingsDir.path());

    // Nor the system's Hunspell dictionaries: a test that checks spelling
    // makes its own (see Sandbox::hunspellDir).
    QTemporaryDir noHunspell;
    spell::setSearchPath({noHunspell.path()});

    // On Windows the settings are the registry: this run gets a key of its own.
    const testsupport::PrivateUserRegistry registry;

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
