// The error box and the two prompts that every window shares.

#include "ErrorReport.h"
#include "Prompts.h"
#include "TestSupport.h"
#include "store/StoreError.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace testsupport;

namespace
{

// Checks the wording and look of the error box, the wrapper that turns exceptions into that box,
// and the confirm and input prompts. The tests that open a window queue their answers in a
// ModalScript first, because a modal call returns only once its window has closed. Each queued
// answer serves one window, in the order of the calls, and the checks that follow read what the
// script recorded or what the answer's lambda copied out. The rule for the closing full stop is
// tested on its own, without a window.
TEST(ErrorBoxText, AppendsAFullStopAfterCharactersThatSortAfterIt)
{
    struct Case {
        const char *message;
        const char *shown;
    };
    // The last character decides. A stop is added when it sorts above '.' (0x2E): "a/" ends in
    // 0x2F and gains one, "a-" ends in 0x2D and does not. A text that already ends in a stop gets
    // no second one, and an empty text stays empty.
    const Case cases[] = {
        {"Cannot open file C:\\Dict\\main.dic", "Cannot open file C:\\Dict\\main.dic."},
        {"Invalid filename", "Invalid filename."},
        {"I/O error 123", "I/O error 123."},
        {"Словарь не создан", "Словарь не создан."},
        {"Ends with a full stop.", "Ends with a full stop."},
        {"Cannot create file ", "Cannot create file "},                   // space 0x20
        {"List index out of bounds (5)", "List index out of bounds (5)"}, // ')' 0x29
        {"a-", "a-"},                                                     // '-' 0x2D
        {"a,", "a,"},                                                     // ',' 0x2C
        {"a/", "a/."},                                                    // '/' 0x2F
        {"Готово!", "Готово!"},                                           // '!' 0x21
        {"кавычки»", "кавычки»."},   // '»' is 0xBB in the code page
        {"стрелка →", "стрелка →."}, // not in the code page: U+2192
        {"", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(errorBoxText(QString::fromUtf8(c.message)), QString::fromUtf8(c.shown))
            << c.message;
    }
}

TEST(ErrorBox, HasTheApplicationTitleTheErrorIconAndOk)
{
    ModalScript script;
    script.then(ModalScript::pressButton(QStringLiteral("OK")));
    showErrorBox(nullptr, QStringLiteral("Cannot open file x"));
    // An assertion rather than an expectation, as the lines below index the list.
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_EQ(script.boxes()[0].title, QStringLiteral("Veltrano Lexomir"));
    EXPECT_EQ(script.boxes()[0].icon, int(QMessageBox::Critical));
    EXPECT_EQ(script.boxes()[0].buttons, QStringList{QStringLiteral("OK")});
    // The message went in without a stop, so the box applies the same rule as errorBoxText.
    EXPECT_EQ(script.boxes()[0].text, QStringLiteral("Cannot open file x."));
}

TEST(Guarded, StopsTheActionAndShowsEveryKindOfFailure)
{
    ModalScript script;
    // Three answers for the three calls that throw; the fourth call ends normally and opens no
    // box.
    for (int i = 0; i < 3; ++i)
        script.then(ModalScript::pressButton(QStringLiteral("OK")));
    // Stays false because the throw leaves the action before the assignment is reached.
    bool after = false;
    EXPECT_FALSE(guarded(nullptr, [&] {
        throw StoreError(failure::CannotCreate{QStringLiteral("a.dic")});
        after = true;
    }));
    EXPECT_FALSE(guarded(nullptr, [] { throw std::runtime_error("broken"); }));
    // An int is no std::exception and carries no message, so below its box is only required to
    // have some text.
    EXPECT_FALSE(guarded(nullptr, [] { throw 42; }));
    EXPECT_TRUE(guarded(nullptr, [] {}));
    EXPECT_FALSE(after);
    ASSERT_EQ(script.boxes().size(), 3);
    EXPECT_EQ(script.boxes()[0].text, QStringLiteral("Cannot create file a.dic."));
    EXPECT_EQ(script.boxes()[1].text, QStringLiteral("broken."));
    EXPECT_FALSE(script.boxes()[2].text.isEmpty());
}

// One way of closing the box and the result it must give. The name becomes part of the test's
// name, so it must be unique and made of letters, digits or underscores.
struct ConfirmCase {
    const char *name;
    ModalScript::Answer answer;
    bool result;
};

class Confirm : public ::testing::TestWithParam<ConfirmCase>
{
};

TEST_P(Confirm, OnlyYesSaysYes)
{
    ModalScript script;
    script.then(GetParam().answer);
    EXPECT_EQ(prompts::confirm(nullptr, QStringLiteral("Уверены?")), GetParam().result);
    // Proves that the box really opened: a confirm that returned false without asking would
    // otherwise pass the cases that expect false.
    EXPECT_EQ(script.pending(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, Confirm,
    ::testing::Values(ConfirmCase{"Yes", ModalScript::pressButton(QStringLiteral("&Yes")), true},
                      ConfirmCase{"No", ModalScript::pressButton(QStringLiteral("&No")), false},
                      ConfirmCase{"EnterPressesYes",
                                  [](QWidget *w) { QTest::keyClick(w, Qt::Key_Return); }, true},
                      ConfirmCase{"Escape", ModalScript::pressEscape(), false},
                      ConfirmCase{"CloseBox", ModalScript::closeWindow(), false}),
    [](const ::testing::TestParamInfo<ConfirmCase> &info) { return info.param.name; });

TEST(ConfirmBox, IsCentredOnTheScreenWithYesAsDefault)
{
    QWidget owner;
    // Small and near the corner, with its centre at about (59, 49), so a box centred on its owner
    // would miss the screen's centre by far.
    owner.setGeometry(10, 10, 100, 80);
    owner.show();
    QPoint centre, screenCentre;
    QString defaultText;
    ModalScript script;
    script.then([&](QWidget *w) {
        auto *box = static_cast<QMessageBox *>(w);
        // Position and default button are copied out while the box is open; the pointer is not
        // used after the lambda.
        centre = box->frameGeometry().center();
        screenCentre = box->screen()->availableGeometry().center();
        defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
        box->close();
    });
    prompts::confirm(&owner, QStringLiteral("Уверены?"));
    // The length is the sum of both axes, which leaves about one pixel on each for the rounding of
    // halved sizes.
    EXPECT_LE((centre - screenCentre).manhattanLength(), 2);
    EXPECT_EQ(defaultText, QStringLiteral("&Yes"));
}

TEST(InputBox, GivesTheTypedTextOrNothingOnCancel)
{
    // The three answers match the three inputBox calls below, in that order.
    ModalScript script;
    script.then(ModalScript::typeAndOk(QStringLiteral("слова")))
        .then([](QWidget *w) {
            // Text is put in before Cancel, to show that it is dropped and not returned.
            w->findChild<QLineEdit *>()->setText(QStringLiteral("не то"));
            findButton(w, QStringLiteral("Cancel"))->click();
        })
        .then([](QWidget *w) {
            // The field takes no more than its limit.
            auto *field = w->findChild<QLineEdit *>();
            field->setFocus();
            // Six characters against the limit of 4 in the third call: 'e' and 'f' are refused and
            // "abcd" is left.
            typeText(field, QStringLiteral("abcdef"));
            QTest::keyClick(w, Qt::Key_Return);
        });
    EXPECT_EQ(prompts::inputBox(nullptr, QStringLiteral("Заголовок"), QStringLiteral("Имя:"), 255),
              QStringLiteral("слова"));
    // A null QString equals an empty one, so this check accepts either as the answer to Cancel.
    EXPECT_EQ(prompts::inputBox(nullptr, QStringLiteral("Заголовок"), QStringLiteral("Имя:"), 255),
              QString());
    EXPECT_EQ(prompts::inputBox(nullptr, QStringLiteral("Заголовок"), QStringLiteral("Имя:"), 4),
              QStringLiteral("abcd"));
}

} // namespace
