// What the word dialog and the expression dialog share, tested over both:
// their frame and keyboard (Enter, Escape, the close box, the tab order and
// where the focus goes between showings), and how "Добавить" fails (no
// dictionary, another program's lock, a save failing at each step).

#include "TestSupport.h"

#include "AddU.h"
#include "AddVirU.h"
#include "EntryDialog.h"
#include "store/DictLock.h"
#include "store/SafeFile.h"
#include "support/SaveFaultPoints.h"
#include "ui_AddU.h"
#include "ui_AddVirU.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <string>
#include <type_traits>

using namespace testsupport;

namespace
{

/// The word dialog as the shared tests meet it.
struct WordDialog {
    using Dialog = TAdd;
    static TAdd &of(ProgramWindows &w) { return w.add; }
    static QLineEdit *edit(const TAdd &d) { return d.ui->WordEdit1; }
    /// The multi-line fields in form order.
    static QList<QPlainTextEdit *> memos(const TAdd &d)
    {
        return {d.ui->DescMemo1, d.ui->SinMemo, d.ui->AntMemo};
    }
    static QPushButton *addButton(const TAdd &d) { return d.ui->AddBtn; }
    static QPushButton *clearButton(const TAdd &d) { return d.ui->ClearBtn; }
    static QPushButton *okButton(const TAdd &d) { return d.ui->OkBtn; }
    // Object names, not captions: the Escape test finds the controls by them. The first name must
    // be that of the field edit() returns, because the Tab test starts its walk there.
    static QStringList tabOrder()
    {
        return {QStringLiteral("WordEdit1"), QStringLiteral("DescMemo1"),
                QStringLiteral("SinMemo"),   QStringLiteral("AntMemo"),
                QStringLiteral("AddBtn"),    QStringLiteral("ClearBtn"),
                QStringLiteral("OkBtn")};
    }
    static QString caption() { return QStringLiteral("Добавление слова..."); }
    static QSize clientSize() { return {369, 230}; }
    static QPoint position() { return {335, 206}; }
    /// The lines a new entry \a name with the first field's one line
    /// \a item adds to the file.
    static QString stored(const QString &name, const QString &item)
    {
        // A word takes two lines: «слово» with «значение» gives «слово= » and then
        // «словоDesc=значение;». The two-argument arg() fills the places in one pass, so a percent
        // sign inside the name or the item is not taken for a place marker.
        return QStringLiteral("%1= \r\n%1Desc=%2;\r\n").arg(name, item);
    }
    /// An entry of this kind that largeDictionary() holds.
    static QString held() { return QStringLiteral("слово300"); }
    /// What the refusal of a blank name with something typed says.
    static QString noName() { return QStringLiteral("Не указано слово"); }
};

/// The expression dialog as the shared tests meet it.
struct ExpressionDialog {
    using Dialog = TAddVir;
    static TAddVir &of(ProgramWindows &w) { return w.addVir; }
    static QLineEdit *edit(const TAddVir &d) { return d.ui->VirEdit; }
    static QList<QPlainTextEdit *> memos(const TAddVir &d) { return {d.ui->VirMemo}; }
    static QPushButton *addButton(const TAddVir &d) { return d.ui->AddVirBtn; }
    // The object names do not tell these two buttons apart: Button1 empties the dialog and BitBtn1
    // is the OK button.
    static QPushButton *clearButton(const TAddVir &d) { return d.ui->Button1; }
    static QPushButton *okButton(const TAddVir &d) { return d.ui->BitBtn1; }
    // OK comes before the clearing button here, the other way round from the word dialog, so the
    // two lists cannot be derived from one another.
    static QStringList tabOrder()
    {
        return {QStringLiteral("VirEdit"), QStringLiteral("VirMemo"), QStringLiteral("AddVirBtn"),
                QStringLiteral("BitBtn1"), QStringLiteral("Button1")};
    }
    static QString caption() { return QStringLiteral("Добавление выражения..."); }
    static QSize clientSize() { return {352, 172}; }
    static QPoint position() { return {284, 263}; }
    static QString stored(const QString &name, const QString &item)
    {
        // One line is enough for an expression, with the item right after the key: «поле» with «п»
        // gives «полеVir=п;».
        return QStringLiteral("%1Vir=%2;\r\n").arg(name, item);
    }
    // The entry must really be in largeDictionary(). Otherwise the save test would append a new
    // line in both of its rounds and the rewrite in place would go untested.
    static QString held() { return QStringLiteral("выражение20"); }
    static QString noName() { return QStringLiteral("Не указано выражение"); }
};

// Each test body below is compiled once per traits type, and whatever differs between the dialogs
// is asked of Traits. The base class depends on the template parameter, so test bodies have to
// reach the fixture's members through «this->» and the traits through TypeParam.
template <typename Traits> class EntryDialogs : public DialogTest
{
  protected:
    typename Traits::Dialog &dialog() const { return Traits::of(*w); }
    QLineEdit *edit() const { return Traits::edit(dialog()); }
    QPlainTextEdit *memo() const { return Traits::memos(dialog()).front(); }
    // The expression dialog has a single multi-line field, so there lastMemo() and memo() are the
    // same widget. A test must not expect different texts in the two.
    QPlainTextEdit *lastMemo() const { return Traits::memos(dialog()).back(); }
    QPushButton *addButton() const { return Traits::addButton(dialog()); }
    QPushButton *clearButton() const { return Traits::clearButton(dialog()); }
    QPushButton *okButton() const { return Traits::okButton(dialog()); }

    /// Types \a name into the one-line field and \a item into the first
    /// multi-line field.
    void type(const QString &name, const QString &item) const
    {
        // Only the name and the first list are set. The word dialog's other two lists keep what
        // they held, so a test that needs them empty has to press the clearing button first.
        edit()->setText(name);
        memo()->setPlainText(item);
    }

    /// Every field's text, in form order.
    QStringList fields() const
    {
        QStringList texts{edit()->text()};
        for (const QPlainTextEdit *field : Traits::memos(dialog()))
            texts.append(field->toPlainText());
        return texts;
    }

    // Returns the texts of the boxes the press brought up, so an empty list means that the add
    // went through without a word.
    QStringList pressAdd() const { return press(addButton()); }

    /// Presses "Добавить" expecting one error box containing every one of
    /// \a needles, with the file, the fields and the dialog left as they were.
    void expectRefused(const QStringList &needles)
    {
        expectRefusedBy(
            &dialog(), addButton(), [this] { return fields(); }, needles);
    }

    /// What the scratch dictionary's folder holds, hidden files too.
    QStringList dictFolder() const
    {
        // Hidden and system entries are asked for so that a temporary or lock file left behind
        // shows up whatever its attributes. The result holds names alone: a changed content has to
        // be checked by reading the file.
        return QFileInfo(dictPath).dir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                   QDir::Hidden | QDir::System);
    }
};

struct DialogName {
    template <typename Traits> static std::string GetName(int)
    {
        // Gives the test names a readable suffix in place of the type's index. Whatever is not
        // WordDialog is called «Expression», so a third traits type would need a branch of its
        // own.
        return std::is_same_v<Traits, WordDialog> ? "Word" : "Expression";
    }
};

using BothDialogs = ::testing::Types<WordDialog, ExpressionDialog>;
// The suite has to be declared before the first TYPED_TEST that uses it.
TYPED_TEST_SUITE(EntryDialogs, BothDialogs, DialogName);

TYPED_TEST(EntryDialogs, FixedDialogFrameWithTheOkButtonAsDefault)
{
    const QDialog &dialog = this->dialog();
    EXPECT_EQ(dialog.windowTitle(), TypeParam::caption());
    EXPECT_EQ(dialog.size(), TypeParam::clientSize());
    // A minimum and a maximum equal to the size are what keep the user from resizing the window.
    EXPECT_EQ(dialog.minimumSize(), TypeParam::clientSize());
    EXPECT_EQ(dialog.maximumSize(), TypeParam::clientSize());
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowContextHelpButtonHint));
    EXPECT_EQ(dialog.pos(), TypeParam::position());
    // Being the default button is what lets Enter in the one-line field act as a click on OK,
    // which the next test relies on.
    EXPECT_TRUE(this->okButton()->isDefault());
    EXPECT_EQ(this->okButton()->text(), QStringLiteral("OK"));
    EXPECT_FALSE(this->okButton()->icon().isNull());
}

TYPED_TEST(EntryDialogs, EnterInTheOneLineFieldClosesWithoutWritingOnceTheTextIsLetGo)
{
    const QByteArray dictionary = cp("a= \r\n");
    writeFile(this->dictPath, dictionary);
    // Qt reports the main Enter key and the one on the number pad as different keys, so both are
    // tried.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "Enter");
        ASSERT_TRUE(showActive(this->dialog()));
        this->type(QStringLiteral("слово"), QStringLiteral("значение"));
        this->edit()->setFocus();
        // The script has to exist before the key is sent: the question is modal and keyClick()
        // returns only after it has been answered.
        ModalScript script;
        script.then(ModalScript::pressButton(QStringLiteral("Нет")));
        QTest::keyClick(this->edit(), key);
        EXPECT_EQ(script.texts(), QStringList{QStringLiteral("Сохранить изменения?")});
        EXPECT_FALSE(this->dialog().isVisible());
        // Answering «Нет» refuses the saving, not the closing, so the dialog still ends as
        // accepted.
        EXPECT_EQ(this->dialog().result(), QDialog::Accepted);
        EXPECT_EQ(visible(readFile(this->dictPath)), visible(dictionary));
        EXPECT_EQ(this->edit()->text(), QStringLiteral("слово")); // kept while hidden
    }
}

TYPED_TEST(EntryDialogs, ClosingWithTypedTextAsksAndEachAnswerDoesWhatItSays)
{
    struct Way {
        const char *name;
        std::function<void()> close;
    };
    // The ways are kept as functions because the closing has to happen later, once the text is
    // typed and the script for the answer is ready. Three ways with three answers give nine rounds
    // for each dialog.
    const std::vector<Way> ways{
        {"OK", [this] { this->okButton()->click(); }},
        {"Enter in the one-line field",
         [this] {
             this->edit()->setFocus();
             QTest::keyClick(this->edit(), Qt::Key_Return);
         }},
        {"close box", [this] { this->dialog().close(); }},
    };
    struct Answer {
        const char *button;
        bool added;
        bool open;
    };
    // «Да» stores the entry and closes, «Нет» closes without storing, and «Отмена» does neither,
    // leaving the dialog open with its text.
    const Answer answers[] = {{"Да", true, false}, {"Нет", false, false}, {"Отмена", false, true}};
    for (const Way &way : ways) {
        for (const Answer &answer : answers) {
            SCOPED_TRACE(std::string(way.name) + " answered " + answer.button);
            writeFile(this->dictPath, QByteArray());
            ASSERT_TRUE(showActive(this->dialog()));
            // After «Нет» or «Отмена» the text of the previous round is still in the fields, so
            // each round starts by emptying them, just as it starts with an empty file.
            this->clearButton()->click();
            this->type(QStringLiteral("слово"), QStringLiteral("значение"));
            ModalScript script;
            script.then(ModalScript::pressButton(QString::fromUtf8(answer.button)));
            way.close();
            // This one is an assertion that stops the test, since front() below must not be called
            // on an empty list.
            ASSERT_EQ(script.boxes().size(), 1);
            EXPECT_EQ(script.boxes().front().text, QStringLiteral("Сохранить изменения?"));
            // In the order the platform puts them.
            QStringList buttons = script.boxes().front().buttons;
            // The order of buttons in a box differs between platforms, so the names are sorted
            // before they are compared.
            buttons.sort();
            EXPECT_EQ(buttons, (QStringList{QStringLiteral("Да"), QStringLiteral("Нет"),
                                            QStringLiteral("Отмена")}));
            EXPECT_EQ(this->dialog().isVisible(), answer.open);
            EXPECT_EQ(visible(readFile(this->dictPath)),
                      visible(answer.added ? cp(TypeParam::stored(QStringLiteral("слово"),
                                                                  QStringLiteral("значение")))
                                           : QByteArray()));
            // «Да» empties the dialog as «Добавить» does; otherwise the
            // text stays, closed or not.
            EXPECT_EQ(this->edit()->text(), answer.added ? QString() : QStringLiteral("слово"));
            // After «Отмена» the dialog is still open. hide() takes it off the screen without
            // going through the close event, so no second question comes up and the next round can
            // show it afresh.
            this->dialog().hide();
        }
    }
}

TYPED_TEST(EntryDialogs, ClosingWithNothingNewClosesAtOnceAndSilently)
{
    writeFile(this->dictPath, QByteArray());
    struct Case {
        const char *name;
        std::function<void()> prepare;
    };
    // The question depends on whether there is something unsaved, not on whether the fields are
    // empty: the third case closes with «кот» and «зверь» in them and still must not ask.
    const std::vector<Case> cases{
        {"empty", [this] { this->clearButton()->click(); }},
        {"just added",
         [this] {
             this->type(QStringLiteral("слово"), QStringLiteral("значение"));
             EXPECT_EQ(this->pressAdd(), QStringList());
         }},
        {"filled from the file and left alone",
         [this] {
             // One list per multi-line field, so three for the word dialog and one for the
             // expression dialog. Only the first gets an item; the others stay empty.
             entries::Fields lists(std::size_t(TypeParam::memos(this->dialog()).size()));
             lists.front() = QStringList{QStringLiteral("зверь")};
             this->dialog().showEntry({QStringLiteral("кот"), lists});
         }},
        {"typed, then emptied by hand",
         [this] {
             this->type(QStringLiteral("x"), QStringLiteral("y"));
             this->type(QString(), QString());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(showActive(this->dialog()));
        this->clearButton()->click();
        c.prepare();
        // Read after prepare(), because the «just added» case writes to the file itself. What is
        // checked is that the closing changes nothing further.
        const auto before = readFile(this->dictPath);
        // No answers are scripted, as no box is due; both counts below must stay at zero.
        ModalScript script;
        this->okButton()->click();
        EXPECT_EQ(script.boxes().size(), 0);
        EXPECT_EQ(script.unexpected(), 0);
        EXPECT_FALSE(this->dialog().isVisible());
        EXPECT_EQ(readFile(this->dictPath), before);
    }
}

TYPED_TEST(EntryDialogs, YesThatCannotAddKeepsTheDialogOpenWithItsText)
{
    writeFile(this->dictPath, QByteArray());
    ASSERT_TRUE(showActive(this->dialog()));
    // Something in the list without a name: «Добавить» refuses it.
    this->type(QString(), QStringLiteral("значение"));
    // Two boxes come up in turn. The scripted «Да» answers the question about saving, and the
    // refusal that follows, for which nothing is scripted, is dismissed with its default button.
    ModalScript script(ModalScript::pressDefault());
    script.then(ModalScript::pressButton(QStringLiteral("Да")));
    this->okButton()->click();
    ASSERT_EQ(script.texts().size(), 2);
    // Index 0 is the question and index 1 the refusal, so the size has to be asserted before this
    // access.
    EXPECT_TRUE(script.texts().at(1).contains(TypeParam::noName()));
    EXPECT_TRUE(this->dialog().isVisible());
    EXPECT_EQ(this->memo()->toPlainText(), QStringLiteral("значение"));
    EXPECT_EQ(visible(readFile(this->dictPath)), visible(QByteArray()));
    // Leaves nothing unsaved in the dialog, so a later closing has nothing to ask about.
    this->clearButton()->click();
}

TYPED_TEST(EntryDialogs, EnterInAMultiLineFieldStartsANewLine)
{
    ASSERT_TRUE(showActive(this->dialog()));
    QPlainTextEdit *memo = this->memo();
    memo->setFocus();
    QTest::keyClicks(memo, QStringLiteral("one"));
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("two"));
    // With Shift held, Qt's text fields insert a line separator instead of starting a new
    // paragraph. fieldLines() has to count that as a line end too, or «two» and «three» would come
    // back as one item.
    QTest::keyClick(memo, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(memo, QStringLiteral("three"));
    EXPECT_TRUE(this->dialog().isVisible());
    EXPECT_EQ(dialogs::fieldLines(*memo),
              (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
}

TYPED_TEST(EntryDialogs, StressKeyMarksTheLetterBeforeTheCursorInEveryTextField)
{
    ASSERT_TRUE(showActive(this->dialog()));
    QList<QWidget *> fields{this->edit()};
    for (QPlainTextEdit *memo : TypeParam::memos(this->dialog()))
        fields.append(memo);
    for (QWidget *field : fields) {
        SCOPED_TRACE(field->objectName().toStdString());
        field->setFocus();
        typeText(field, QStringLiteral("замок"));
        // Three steps left from the end of the five-letter «замок» put the cursor after «за», so
        // the letter to be marked is «а».
        for (int k = 0; k < 3; ++k)
            QTest::keyClick(field, Qt::Key_Left);
        // The key the Russian layout gives: Ctrl and «Э».
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key(0x042D), QString(), Qt::ControlModifier);
        // The typed X shows where the cursor ended up. It must land after the accent, giving «за»,
        // U+0301, «Xмок»; if the cursor had stayed before the mark, the accent would sit on the X.
        typeText(field, QStringLiteral("X"));
        EXPECT_TRUE(this->dialog().isVisible());
    }
    EXPECT_EQ(this->fields().constFirst(),
              QStringLiteral("за") + QChar(0x0301) + QStringLiteral("Xмок"));
    // Index 0, the one-line field, was checked above. The loop covers one list in the expression
    // dialog and three in the word dialog.
    for (qsizetype k = 1; k < this->fields().size(); ++k)
        EXPECT_EQ(this->fields().at(k),
                  QStringLiteral("за") + QChar(0x0301) + QStringLiteral("Xмок"));
}

TYPED_TEST(EntryDialogs, EnterOnAFocusedButtonPressesIt)
{
    writeFile(this->dictPath, QByteArray());
    ASSERT_TRUE(showActive(this->dialog()));
    this->edit()->setText(QStringLiteral("слово"));
    this->clearButton()->setFocus();
    // The key goes to whatever widget really has the focus, so the test would notice if the button
    // had not taken it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // OK is the dialog's default button, so an Enter that reached it instead of the focused button
    // would start closing the dialog. An open dialog with an emptied field shows that the clearing
    // button got the key.
    EXPECT_TRUE(this->dialog().isVisible());
    EXPECT_EQ(this->edit()->text(), QString());

    this->type(QStringLiteral("поле"), QStringLiteral("п"));
    this->addButton()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(this->dialog().isVisible());
    // A successful add empties the fields, so this and the file together show that the add button
    // was pressed.
    EXPECT_EQ(this->edit()->text(), QString());
    EXPECT_EQ(visible(readFile(this->dictPath)),
              visible(cp(TypeParam::stored(QStringLiteral("поле"), QStringLiteral("п")))));
}

TYPED_TEST(EntryDialogs, EscapeDoesNothingAndTheCloseBoxCloses)
{
    const QByteArray dictionary = cp("a= \r\n");
    writeFile(this->dictPath, dictionary);
    QDialog &dialog = this->dialog();
    this->type(QStringLiteral("слово"), QStringLiteral("значение"));
    bool openAfterEscape = false;
    // The close box asks about the typed text; «Нет» lets it go.
    ModalScript script;
    script.then(ModalScript::pressButton(QStringLiteral("Нет")));
    // exec() blocks until the dialog is closed, so the steps are queued beforehand and run inside
    // its event loop. They must end with a close, or exec() would not return.
    QTimer::singleShot(0, &dialog, [&] {
        // Escape is tried from each control in turn, since a focused widget gets the key before
        // the dialog does and may treat it differently.
        for (const QString &name : TypeParam::tabOrder()) {
            auto *control = dialog.findChild<QWidget *>(name);
            control->setFocus();
            QTest::keyClick(control, Qt::Key_Escape);
        }
        // Noted before the close below. Once exec() has returned the dialog is hidden either way,
        // and an Escape that had closed it could no longer be told apart.
        openAfterEscape = dialog.isVisible();
        dialog.close();
    });
    dialog.exec();
    EXPECT_EQ(script.texts(), QStringList{QStringLiteral("Сохранить изменения?")});
    EXPECT_TRUE(openAfterEscape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(this->edit()->text(), QStringLiteral("слово"));
    EXPECT_EQ(visible(readFile(this->dictPath)), visible(dictionary));
}

TYPED_TEST(EntryDialogs, TabVisitsTheControlsInFormOrder)
{
    ASSERT_TRUE(showActive(this->dialog()));
    this->edit()->setFocus();
    QStringList visited{QApplication::focusWidget()->objectName()};
    // The starting field is already in the list, so seven names take six presses of Tab and five
    // names take four. A multi-line field that took Tab as text would keep the focus, and its name
    // would appear twice.
    for (qsizetype i = 1; i < TypeParam::tabOrder().size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(QApplication::focusWidget()->objectName());
    }
    EXPECT_EQ(visited, TypeParam::tabOrder());
}

TYPED_TEST(EntryDialogs, FocusStartsInTheFirstFieldOnEveryShowing)
{
    QDialog &dialog = this->dialog();
    ASSERT_TRUE(showActive(dialog));
    EXPECT_EQ(QApplication::focusWidget(), this->edit());

    // Closed from the close box while the last list had the focus; the
    // question about the typed text is answered «Нет» both times.
    ModalScript script;
    // Two answers are needed because the text of the last list is never saved: the close box asks
    // about it first, and the click on OK asks again.
    script.then(ModalScript::pressButton(QStringLiteral("Нет")))
        .then(ModalScript::pressButton(QStringLiteral("Нет")));
    // Qt remembers which widget of a hidden window had the focus and would return to it on the
    // next showing. Leaving the focus in the last list makes sure the dialog itself moves it back
    // to the first field.
    this->lastMemo()->setFocus();
    this->lastMemo()->setPlainText(QStringLiteral("остаётся"));
    dialog.close();
    ASSERT_TRUE(showActive(dialog));
    EXPECT_EQ(QApplication::focusWidget(), this->edit());
    EXPECT_EQ(this->lastMemo()->toPlainText(), QStringLiteral("остаётся"));

    // Closed with a click on OK, which takes the focus.
    QTest::mouseClick(this->okButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_TRUE(showActive(dialog));
    EXPECT_EQ(QApplication::focusWidget(), this->edit());
}

TYPED_TEST(EntryDialogs, AMultiLineFieldScrollsWhenItsLinesDoNotFit)
{
    ASSERT_TRUE(showActive(this->dialog()));
    this->lastMemo()->setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12"));
    // Lets pending layout and paint events run, so that the scroll bar's visibility is up to date
    // when it is read.
    QApplication::processEvents();
    EXPECT_TRUE(this->lastMemo()->verticalScrollBar()->isVisible());
}

TYPED_TEST(EntryDialogs, BlankNameWithSomethingTypedIsRefusedAndKeepsEveryField)
{
    const QByteArray dictionary = cp("кот= \r\n");
    writeFile(this->dictPath, dictionary);
    this->dialog().show();
    const QList<QPlainTextEdit *> memos = TypeParam::memos(this->dialog());
    // A name of nothing but spaces or tabs has to count as no name, just like an empty one.
    for (const char *name : {"", " ", "   ", "  \t "}) {
        SCOPED_TRACE(std::string("name «") + name + "»");
        this->edit()->setText(QString::fromUtf8(name));
        // Every list filled, then only the last one.
        for (QPlainTextEdit *memo : memos)
            memo->setPlainText(QStringLiteral("значение"));
        this->expectRefused({TypeParam::noName()});
        for (QPlainTextEdit *memo : memos)
            memo->clear();
        this->lastMemo()->setPlainText(QStringLiteral("а"));
        this->expectRefused({TypeParam::noName()});

        // Nothing typed at all: the press only empties the dialog.
        this->lastMemo()->clear();
        // No box and no change in the file: a blank name is an error only when there is something
        // to store under it.
        EXPECT_EQ(this->pressAdd(), QStringList());
        EXPECT_EQ(visible(readFile(this->dictPath)), visible(dictionary));
        // The fields must be truly empty, so the spaces and tabs typed as the name are gone as
        // well.
        for (const QString &field : this->fields())
            EXPECT_EQ(field, QString());
    }
}

TYPED_TEST(EntryDialogs, NoDictionaryOpenFailsWithEmptyPathAndKeepsTheFields)
{
    this->dialog().show();
    // The dialog takes the dictionary's path from the main window at the moment of the press, so
    // clearing it after the dialog is shown is enough.
    this->main().DictFile.clear();
    this->type(QStringLiteral("дом"), QStringLiteral("здание"));
    const QStringList typed = this->fields();
    // The path in the message is empty, so the text ends right after the space. The message for a
    // missing file, in the next test, goes on with the path and a full stop.
    EXPECT_EQ(this->pressAdd(), QStringList{QStringLiteral("Cannot open file ")});
    EXPECT_EQ(this->fields(), typed);
    EXPECT_TRUE(this->dialog().isVisible());
}

TYPED_TEST(EntryDialogs, MissingDictionaryFailsAndCreatesNothing)
{
    this->dialog().show();
    // The folder is missing too, not just the file. The check at the end would therefore catch an
    // add that made the folder on its way to a lock or a new dictionary.
    this->main().DictFile =
        QDir(this->box.path(QStringLiteral("nosuch"))).filePath(QStringLiteral("test.dic"));
    this->type(QStringLiteral("дом"), QStringLiteral("здание"));
    const QStringList typed = this->fields();
    EXPECT_EQ(this->pressAdd(),
              QStringList{QStringLiteral("Cannot open file ") +
                          QDir::toNativeSeparators(this->main().DictFile) + QStringLiteral(".")});
    EXPECT_EQ(this->fields(), typed);
    EXPECT_FALSE(QFileInfo::exists(this->box.path(QStringLiteral("nosuch"))));
}

TYPED_TEST(EntryDialogs, HeldLockRefusesTheAddUntilReleased)
{
    this->dialog().show();
    const QString dictionary = QStringLiteral("кот= \r\n");
    writeFile(this->dictPath, cp(dictionary));
    this->type(QStringLiteral("дом"), QStringLiteral("здание"));
    {
        // Another program's lock that stays taken for the whole wait.
        const DictLock::ScopedWait shortWait(std::chrono::milliseconds(50));
        // Holds the lock until the end of this block. The refused press must happen inside it and
        // the successful one after it, when the destructors have released the lock and restored
        // the usual wait.
        const DictLock other(this->dictPath);
        this->expectRefused({QDir::toNativeSeparators(this->dictPath)});
    }
    EXPECT_EQ(this->pressAdd(), QStringList());
    EXPECT_EQ(visible(readFile(this->dictPath)),
              visible(cp(dictionary +
                         TypeParam::stored(QStringLiteral("дом"), QStringLiteral("здание")))));
    // The add that went through has to take its own lock file away again.
    EXPECT_FALSE(QFileInfo::exists(DictLock::lockPathFor(this->dictPath)));
}

TYPED_TEST(EntryDialogs, AFullDiskIsToldAsAFullDiskNotAsAFolderThatRefusesFiles)
{
    this->dialog().show();
    const QString dictionary = QStringLiteral("кот= \r\n");
    writeFile(this->dictPath, cp(dictionary));
    this->type(QStringLiteral("дом"), QStringLiteral("здание"));
    // Taken before the fault is set, so that the comparison below shows whether the failed press
    // left a file behind.
    const QStringList folder = this->dictFolder();
    {
        // The fault is in force while this object lives. The end of the block lifts it, which is
        // what lets the last press succeed.
        const DictLock::InjectedFault full(ENOSPC);
        const QStringList boxes = this->pressAdd();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].contains(QStringLiteral("на диске не осталось свободного места")))
            << boxes[0].toStdString();
        // Both failures come from not being able to create the lock file, so the text has to
        // follow the error code: a full disk must not be blamed on the folder's permissions.
        EXPECT_FALSE(boxes[0].contains(QStringLiteral("не позволяет создавать")))
            << boxes[0].toStdString();
    }
    EXPECT_EQ(visible(readFile(this->dictPath)), visible(cp(dictionary)));
    EXPECT_EQ(this->dictFolder(), folder);
    // Room again: the same press goes through.
    EXPECT_EQ(this->pressAdd(), QStringList());
}

TYPED_TEST(EntryDialogs, SaveFailingAtEachStepKeepsTheOldBytesAndTheFields)
{
    // A new entry goes to the end; one the file holds is rewritten where it
    // stands. The save fails with the disk full inside a write, with an
    // input/output error at the other steps.
    this->dialog().show();
    const auto old = cp(largeDictionary());
    const QString entries[] = {QStringLiteral("новое"), TypeParam::held()};
    const QString item = QStringLiteral("новое значение");
    for (const QString &entry : entries) {
        // What the press writes when nothing fails.
        writeFile(this->dictPath, old);
        const QStringList folder = this->dictFolder();
        this->type(entry, item);
        ASSERT_EQ(this->pressAdd(), QStringList());
        // The result of a press without faults is the yardstick for the rounds below, so the test
        // need not build the expected file by hand.
        const auto expected = readFile(this->dictPath);
        ASSERT_TRUE(expected);
        // If the press left the file as it was, the later comparisons with the old bytes would
        // pass without proving anything.
        ASSERT_NE(*expected, old);

        for (const savefault::Point &fault : savefault::kPoints) {
            SCOPED_TRACE(entry.toStdString() + ", " + fault.name);
            writeFile(this->dictPath, old);
            // A successful press empties the fields, so they are filled again for each fault.
            this->type(entry, item);
            const QStringList typed = this->fields();
            {
                const int error = fault.step == FileReplace::Step::Write ? ENOSPC : EIO;
                // The place of the fault is worked out from the size of the complete new file, so
                // that it falls within what this save writes, whichever entry is being stored.
                const FileReplace::InjectedFault injected(fault.step,
                                                          fault.byteFor(expected->size()), error);
                EXPECT_EQ(this->pressAdd(), QStringList{QStringLiteral("Stream write error.")});
                // Exactly one firing proves that the save got as far as the step under test and
                // that the error box comes from the planned fault, not from some earlier trouble.
                // It also shows that the step was not tried again.
                EXPECT_EQ(injected.fired(), 1);
            }
            EXPECT_EQ(readFile(this->dictPath), old);
            EXPECT_EQ(this->fields(), typed);
            EXPECT_TRUE(this->dialog().isVisible());
            // The same names as before the press mean that neither a half-written replacement nor
            // a lock file was left next to the dictionary.
            EXPECT_EQ(this->dictFolder(), folder);

            // The fault lifted, the same press goes through.
            EXPECT_EQ(this->pressAdd(), QStringList());
            // Nothing is typed again before this press, so matching the yardstick byte for byte
            // also proves that the failed attempt kept the fields intact.
            EXPECT_EQ(readFile(this->dictPath), expected);
            EXPECT_EQ(this->dictFolder(), folder);
        }
    }
}

} // namespace
