#pragma once

// Shared by the dialog tests: a scratch dictionary in a temporary folder, the
// main window and both entry dialogs as the program creates them, and an
// answering machine for the error box.

#include "AddU.h"
#include "AddVirU.h"
#include "AppPaths.h"
#include "MainU.h"
#include "store/DictLock.h"
#include "support/TestKit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace dialogtest
{

using testkit::cp;
using testkit::readFile;
using testkit::visible;
using testkit::writeFile;

/// Answers every error box that appears while it lives (the program shows
/// them modally) and keeps their texts.
class ErrorBoxes
{
  public:
    ErrorBoxes()
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                texts.append(box->text());
                box->defaultButton()->click();
            }
        });
        timer_.start();
    }

    QStringList texts;

  private:
    QTimer timer_;
};

/// A scratch dictionary "test.dic" that the main window has open, with the
/// program's windows created as at start-up and every setting kept in the
/// temporary folder.
class DialogTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           dir_.filePath("settings"));
        appPaths::setProgramDir(dir_.filePath("program"));
        appPaths::setUserDataDir(dir_.filePath("userdata"));
        main_ = std::make_unique<TMain>();
        add_ = std::make_unique<TAdd>();
        addVir_ = std::make_unique<TAddVir>();
        path_ = dir_.filePath("test.dic");
        Main->DictFile = path_;
    }

    void TearDown() override
    {
        addVir_.reset();
        add_.reset();
        main_.reset();
        appPaths::setProgramDir(QString());
        appPaths::setUserDataDir(QString());
    }

    /// Opens the scratch dictionary in the main window as a start-up does.
    void openInMain()
    {
        QSettings(QStringLiteral("Veltrano"), QStringLiteral("Lexomir"))
            .setValue(QStringLiteral("LastDict"), path_);
        main_->FormCreate();
        ASSERT_EQ(Main->DictFile, path_);
    }

    /// Shows \a dialog as a user would meet it: visible, laid out, active.
    static void showActive(QDialog *dialog)
    {
        dialog->show();
        QApplication::setActiveWindow(dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    }

    /// Presses \a addButton and returns the texts of the error boxes it showed.
    static QStringList press(QAbstractButton *addButton)
    {
        ErrorBoxes boxes;
        addButton->click();
        return boxes.texts;
    }

    /// Presses \a addButton of \a dialog expecting one error box containing
    /// every one of \a needles, and checks that the file, the fields (as
    /// \a fields reads them), the dialog and the lock file stayed as they were
    /// (a press never leaves a lock of its own behind).
    void expectRefusedBy(QDialog *dialog, QAbstractButton *addButton,
                         const std::function<QStringList()> &fields, const QStringList &needles)
    {
        const auto before = readFile(path_);
        const QStringList typed = fields();
        const bool lockedBefore = QFileInfo::exists(DictLock::lockPathFor(path_));
        const QStringList boxes = press(addButton);
        ASSERT_EQ(boxes.size(), 1) << boxes.join(" | ").toStdString();
        for (const QString &needle : needles)
            EXPECT_TRUE(boxes.front().contains(needle))
                << boxes.front().toStdString() << " lacks " << needle.toStdString();
        EXPECT_EQ(visible(readFile(path_)), visible(before));
        EXPECT_EQ(fields(), typed);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(QFileInfo::exists(DictLock::lockPathFor(path_)), lockedBefore);
    }

    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<TMain> main_;
    std::unique_ptr<TAdd> add_;
    std::unique_ptr<TAddVir> addVir_;
};

} // namespace dialogtest
