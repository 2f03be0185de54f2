#pragma once

// Shared by the dialog tests: the main-window fixture with a scratch
// dictionary that the entry dialogs write into.

#include "AddU.h"
#include "AddVirU.h"
#include "MainU.h"
#include "TestSupport.h"
#include "store/DictLock.h"
#include "support/TestKit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace dialogtest
{

using testkit::cp;
using testkit::readFile;
using testkit::visible;
using testkit::writeFile;
using testsupport::ModalScript;

/// Answers every message box with its default button while it lives and
/// keeps their texts: the old name of ModalScript(ModalScript::pressDefault()).
struct ErrorBoxes {
    QStringList texts;

  private:
    ModalScript script_{[this](QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            texts.append(box->text());
        ModalScript::pressDefault()(modal);
    }};
};

/// The program's windows as at a start-up with no dictionary, and a scratch
/// dictionary "test.dic" in the sandbox that the main window names as its
/// own; openInMain loads it.
class DialogTest : public testsupport::MainWindowTest
{
  protected:
    void SetUp() override
    {
        start();
        dictPath = box.path(QStringLiteral("test.dic"));
        main().DictFile = dictPath;
        path_ = dictPath;
        main_ = &main();
        add_ = &add();
        addVir_ = &addVir();
    }

    /// Opens the scratch dictionary in the main window as a start-up does.
    void openInMain()
    {
        box.setLastDict(dictPath);
        main().FormCreate();
        ASSERT_EQ(Main->DictFile, dictPath);
    }

    /// Shows \a dialog as a user would meet it: visible, laid out, active.
    static void showActive(QDialog *dialog) { ASSERT_TRUE(testsupport::showActive(*dialog)); }

    /// Presses \a addButton and returns the texts of the error boxes it
    /// showed, each answered with its default button.
    static QStringList press(QAbstractButton *addButton)
    {
        ModalScript boxes(ModalScript::pressDefault());
        addButton->click();
        return boxes.texts();
    }

    /// Presses \a addButton of \a dialog expecting one error box containing
    /// every one of \a needles, and checks that the file, the fields (as
    /// \a fields reads them), the dialog and the lock file stayed as they were
    /// (a press never leaves a lock of its own behind).
    void expectRefusedBy(QDialog *dialog, QAbstractButton *addButton,
                         const std::function<QStringList()> &fields, const QStringList &needles)
    {
        const auto before = readFile(dictPath);
        const QStringList typed = fields();
        const bool lockedBefore = QFileInfo::exists(DictLock::lockPathFor(dictPath));
        const QStringList boxes = press(addButton);
        ASSERT_EQ(boxes.size(), 1) << boxes.join(" | ").toStdString();
        for (const QString &needle : needles)
            EXPECT_TRUE(boxes.front().contains(needle))
                << boxes.front().toStdString() << " lacks " << needle.toStdString();
        EXPECT_EQ(visible(readFile(dictPath)), visible(before));
        EXPECT_EQ(fields(), typed);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(QFileInfo::exists(DictLock::lockPathFor(dictPath)), lockedBefore);
    }

    // The names the dialog tests knew before they shared the main-window
    // fixture; new tests use dictPath, main(), add() and addVir().
    QString path_;
    QPointer<TMain> main_;
    QPointer<TAdd> add_;
    QPointer<TAddVir> addVir_;
};

} // namespace dialogtest
