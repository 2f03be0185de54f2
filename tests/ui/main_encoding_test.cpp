// Файл → Кодировка словаря through the real windows: the question, the file
// before and after, the refusal with nothing written, undo and redo, and the
// entry dialogs' offer to convert when a character does not fit.

#include "AddU.h"
#include "AddVirU.h"
#include "MainU.h"
#include "TestSupport.h"
#include "ui_AddU.h"
#include "ui_AddVirU.h"
#include "ui_MainU.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{

// «дом» with a meaning, a line of no entry and an expression, in Windows-1251.
const QString kHouse =
    QStringLiteral("дом= \r\nдомDesc=здание;жилище;\r\nпросто строка\r\nидтиVir=шагать;\r\n");

// Each test compares two views of one conversion: the raw bytes of the dictionary file, and what
// the main window shows of its encoding. A conversion that changed only one of them would fail
// here.
class Encoding : public MainWindowTest
{
  protected:
    // A file that cannot be read counts as empty bytes, so a comparison with real content fails
    // instead of stopping the test program.
    QByteArray onDisk() const { return readFile(dictPath).value_or(QByteArray()); }
    // Checks the three places that must agree: the status panel and both menu items. Exactly one
    // item may be checked; every name other than "UTF-8" expects the Windows-1251 one.
    void expectEncoding(const char *name) const
    {
        EXPECT_EQ(main().panelText(3), QString::fromLatin1(name));
        const bool utf8 = QByteArrayView(name) == "UTF-8";
        EXPECT_EQ(ui().EncodingUtf8Item->isChecked(), utf8);
        EXPECT_EQ(ui().EncodingCp1251Item->isChecked(), !utf8);
    }
};

TEST_F(Encoding, MenuOffersBothWithTheCurrentOneChecked)
{
    open(kHouse);
    EXPECT_EQ(ui().EncodingMenu->title(), QStringLiteral("&Кодировка словаря"));
    QStringList items;
    for (QAction *action : ui().EncodingMenu->actions())
        items << action->text();
    EXPECT_EQ(items, (QStringList{QStringLiteral("&Windows-1251"), QStringLiteral("&UTF-8")}));
    expectEncoding("Windows-1251");
    // Choosing the one it has asks nothing and writes nothing.
    ModalScript script;
    ui().EncodingCp1251Item->trigger();
    EXPECT_TRUE(script.boxes().isEmpty());
    EXPECT_EQ(onDisk(), cp(kHouse));
    expectEncoding("Windows-1251");
}

TEST_F(Encoding, IntoUtf8AsksThenRewritesEveryLineAndUndoGivesTheBytesBack)
{
    // The word is looked up first so that its explanation is on show while the encoding changes;
    // the memo is compared again after the conversion.
    open(kHouse);
    typeText(ui().WordEdit, QStringLiteral("дом"));
    QTest::keyClick(ui().WordEdit, Qt::Key_Return);

    // No: nothing written, and the check stays where it was.
    {
        ModalScript script;
        script.then(ModalScript::pressButton(QStringLiteral("&No")));
        ui().EncodingUtf8Item->trigger();
        ASSERT_EQ(script.boxes().size(), 1);
        EXPECT_EQ(script.boxes()[0].title, QStringLiteral("Confirm"));
        EXPECT_TRUE(script.boxes()[0].text.startsWith(
            QStringLiteral("Перевести словарь «main.dic» из кодировки Windows-1251 в UTF-8?")));
    }
    EXPECT_EQ(onDisk(), cp(kHouse));
    // Triggering a checkable item can move its check mark before the question is answered, so a No
    // has to leave the mark on Windows-1251 again.
    expectEncoding("Windows-1251");

    {
        ModalScript script;
        script.then(ModalScript::pressButton(QStringLiteral("&Yes")));
        ui().EncodingUtf8Item->trigger();
        EXPECT_EQ(script.pending(), 0);
        EXPECT_EQ(script.boxes().size(), 1);
    }
    // The whole file is compared, so «просто строка», which belongs to no entry, has to be
    // converted too and keep its place and line ending.
    EXPECT_EQ(visible(onDisk()), visible(kHouse.toUtf8()));
    expectEncoding("UTF-8");
    EXPECT_EQ(wordListTexts(main()), QStringList{QStringLiteral("дом")});
    EXPECT_EQ(virListTexts(main()), QStringList{QStringLiteral("идти")});
    // The looked-up word survives the conversion: «здание;жилище;» still shows as two lines, one
    // for each part between semicolons.
    EXPECT_EQ(ui().DescMemo->toPlainText(), QStringLiteral("здание\nжилище"));
    EXPECT_EQ(ui().UndoItem->text(), QStringLiteral("&Отменить: перевод словаря в UTF-8"));

    main().UndoItemClick();
    EXPECT_EQ(visible(onDisk()), visible(cp(kHouse)));
    expectEncoding("Windows-1251");
    EXPECT_EQ(wordListTexts(main()), QStringList{QStringLiteral("дом")});
    main().RedoItemClick();
    EXPECT_EQ(visible(onDisk()), visible(kHouse.toUtf8()));
    expectEncoding("UTF-8");
}

TEST_F(Encoding, IntoWindows1251IsRefusedNamingTheEntryAndTheCharacter)
{
    // «замок» with a combining acute accent after its first «а». Windows-1251 has the letters but
    // no code for U+0301, so this one mark is enough to refuse the conversion.
    const QString stressed = QStringLiteral("за\u0301мок");
    const QByteArray utf8 =
        (QStringLiteral("дом= \r\nдомDesc=здание;\r\n") + stressed + QStringLiteral("= \r\n") +
         stressed + QStringLiteral("Desc=castle;\r\n"))
            .toUtf8();
    // The bytes are written directly as UTF-8, because open() would store the text in
    // Windows-1251. The path must be set before start(), which loads the dictionary from it.
    dictPath = box.writeDict(QStringLiteral("main.dic"), utf8);
    start();
    expectEncoding("UTF-8");
    // The answers are used in order: Yes to the question, then OK to the refusal that follows it.
    ModalScript script;
    script.then(ModalScript::pressButton(QStringLiteral("&Yes")))
        .then(ModalScript::pressButton(QStringLiteral("OK")));
    ui().EncodingCp1251Item->trigger();
    ASSERT_EQ(script.boxes().size(), 2);
    const SeenBox &refused = script.boxes()[1];
    EXPECT_EQ(refused.icon, int(QMessageBox::Critical));
    EXPECT_EQ(refused.text,
              QStringLiteral("Словарь не переведён в Windows-1251: в слове «%1» (строка 3) есть "
                             "символ «\u25CC\u0301» (U+0301), которого в этой кодировке нет. Файл "
                             "не изменён.")
                  .arg(stressed));
    EXPECT_EQ(onDisk(), utf8);
    expectEncoding("UTF-8");
    // A refused conversion leaves no undo step, as there is nothing to take back.
    EXPECT_FALSE(ui().UndoItem->isEnabled());
}

TEST_F(Encoding, WithNoDictionaryOpenTheConversionFailsWithoutAQuestion)
{
    start();
    ASSERT_TRUE(main().DictFile.isEmpty());
    ModalScript script(ModalScript::pressDefault());
    ui().EncodingUtf8Item->trigger();
    // The list holds every box that came up, so a single text proves that no question preceded the
    // failure. The message ends after "file " because the dictionary's name is empty.
    EXPECT_EQ(script.texts(), QStringList{QStringLiteral("Cannot open file ")});
    expectEncoding("Windows-1251");
}

TEST_F(Encoding, StressMarksTypedInAUtf8DictionaryAreStoredAsTyped)
{
    dictPath = box.writeDict(QStringLiteral("main.dic"), QStringLiteral("Straße= \r\n").toUtf8());
    start();
    ASSERT_TRUE(showActive(add()));
    for (QWidget *field : {static_cast<QWidget *>(add().ui->WordEdit1),
                           static_cast<QWidget *>(add().ui->DescMemo1)}) {
        // Both fields go through the same keys: five letters, one step left, then Ctrl+apostrophe,
        // which puts U+0301 between «о» and «к».
        field->setFocus();
        typeText(field, QStringLiteral("замок"));
        QTest::keyClick(field, Qt::Key_Left); // after «замо»
        QTest::keyClick(field, Qt::Key_Apostrophe, Qt::ControlModifier);
    }
    ModalScript script;
    add().ui->AddBtn->click();
    EXPECT_TRUE(script.boxes().isEmpty()) << script.texts().join(u'|').toStdString();
    // A UTF-8 file stays UTF-8: the marks go to disk as they were typed.
    EXPECT_EQ(
        visible(onDisk()),
        visible(QStringLiteral("Straße= \r\nзамо\u0301к= \r\nзамо\u0301кDesc=замо\u0301к;\r\n")
                    .toUtf8()));
}

// The word dialog and the expression dialog, each with a name that the code
// page cannot hold.
struct Offer {
    const char *name;
    // The functions take the windows as an argument instead of keeping pointers, because the test
    // builds a new set of windows for each offer.
    std::function<QDialog &(ProgramWindows &)> dialog;
    std::function<void(ProgramWindows &, const QString &)> type;
    std::function<QAbstractButton *(ProgramWindows &)> add;
    std::function<QString(ProgramWindows &)> typed;
    QString stored; // the lines the entry adds, in UTF-8
};

QList<Offer> offers()
{
    // The dialog lambdas spell out their reference return type: a deduced one would be a copy, and
    // a QDialog cannot be copied.
    return {
        {"word", [](ProgramWindows &w) -> QDialog & { return w.add; },
         [](ProgramWindows &w, const QString &name) {
             w.add.ui->WordEdit1->setText(name);
             w.add.ui->DescMemo1->setPlainText(QStringLiteral("улица"));
         },
         [](ProgramWindows &w) -> QAbstractButton * { return w.add.ui->AddBtn; },
         [](ProgramWindows &w) { return w.add.ui->WordEdit1->text(); },
         QStringLiteral("Straße= \r\nStraßeDesc=улица;\r\n")},
        {"expression", [](ProgramWindows &w) -> QDialog & { return w.addVir; },
         [](ProgramWindows &w, const QString &name) {
             w.addVir.ui->VirEdit->setText(name);
             w.addVir.ui->VirMemo->setPlainText(QStringLiteral("улица"));
         },
         [](ProgramWindows &w) -> QAbstractButton * { return w.addVir.ui->AddVirBtn; },
         [](ProgramWindows &w) { return w.addVir.ui->VirEdit->text(); },
         QStringLiteral("StraßeVir=улица;\r\n")},
    };
}

TEST_F(Encoding, DialogsOfferTheConversionForACharacterTheCodePageLacks)
{
    for (const Offer &offer : offers()) {
        SCOPED_TRACE(offer.name);
        // Each offer starts from a fresh Windows-1251 file, so the conversion made for the word
        // dialog does not carry over to the expression dialog.
        open(kHouse);
        QDialog &dialog = offer.dialog(*w);
        ASSERT_TRUE(showActive(dialog));
        offer.type(*w, QStringLiteral("Straße"));

        // No: today's refusal, the fields and the file as they were.
        {
            ModalScript script;
            // The answer has to be queued before the click, which returns only after the box is
            // closed.
            script.then(ModalScript::pressButton(QStringLiteral("&No")));
            offer.add(*w)->click();
            ASSERT_EQ(script.boxes().size(), 1);
            const SeenBox &seen = script.boxes()[0];
            EXPECT_EQ(seen.icon, int(QMessageBox::Critical));
            EXPECT_TRUE(seen.text.contains(QStringLiteral("«ß» (U+00DF)")))
                << seen.text.toStdString();
            EXPECT_TRUE(seen.text.endsWith(
                QStringLiteral("\n\nПреобразовать словарь в UTF-8 и записать?")));
            EXPECT_EQ(seen.buttons, (QStringList{QStringLiteral("&Yes"), QStringLiteral("&No")}));
        }
        EXPECT_EQ(onDisk(), cp(kHouse));
        EXPECT_EQ(offer.typed(*w), QStringLiteral("Straße"));

        // Yes: the dictionary becomes UTF-8, then the entry is written.
        {
            ModalScript script;
            script.then(ModalScript::pressButton(QStringLiteral("&Yes")));
            offer.add(*w)->click();
            // Nothing pending and one box seen: the question was asked once, and writing the entry
            // after it raised no second box.
            EXPECT_EQ(script.pending(), 0);
            EXPECT_EQ(script.boxes().size(), 1);
        }
        // The entry's lines follow the old content, which is itself now UTF-8: two lines for the
        // word, one for the expression.
        EXPECT_EQ(visible(onDisk()), visible((kHouse + offer.stored).toUtf8()));
        // Success empties the name field, whereas the refusal above kept what was typed.
        EXPECT_TRUE(offer.typed(*w).isEmpty());
        dialog.accept();
        // The dialog was shown directly, not through the main window's command, so the test asks
        // the main window to reread the dictionary itself.
        main().refreshLists();
        EXPECT_EQ(main().panelText(3), QStringLiteral("UTF-8"));

        // Two steps of undo: the entry, then the conversion.
        main().UndoItemClick();
        EXPECT_EQ(visible(onDisk()), visible(kHouse.toUtf8()));
        main().UndoItemClick();
        EXPECT_EQ(visible(onDisk()), visible(cp(kHouse)));
        EXPECT_EQ(main().panelText(3), QStringLiteral("Windows-1251"));
        // Destroys the windows, and with them the dialog that the reference above names; nothing
        // may use it past this point.
        w.reset();
    }
}

TEST_F(Encoding, DialogClosedAfterAConversionRebuildsBothLists)
{
    open(kHouse);
    ModalScript script;
    script.then([this](QWidget *) {
        add().ui->WordEdit1->setText(QStringLiteral("café"));
        // The offer comes up inside this answer: its own timer answers it.
        QTimer::singleShot(0, [] {
            // The timer is set before the click because the click does not return until the offer
            // is answered. It fires in the offer's own event loop, where the active modal widget
            // is the offer and not the word dialog.
            if (QAbstractButton *yes =
                    findButton(QApplication::activeModalWidget(), QStringLiteral("&Yes")))
                yes->click();
        });
        add().ui->AddBtn->click();
        // Closes the word dialog, which lets N3Click() return and the main window refresh.
        add().accept();
    });
    main().N3Click();
    EXPECT_EQ(script.unexpected(), 0);
    EXPECT_EQ(main().panelText(3), QStringLiteral("UTF-8"));
    // «é» is missing from Windows-1251, which is what brings up the offer. The new word is last in
    // the file but first in the list, Latin before Cyrillic.
    EXPECT_EQ(wordListTexts(main()), (QStringList{QStringLiteral("café"), QStringLiteral("дом")}));
    // Only a word was added, yet the expressions must be readable too, since the conversion
    // rewrote their lines as well.
    EXPECT_EQ(virListTexts(main()), QStringList{QStringLiteral("идти")});
}

} // namespace
