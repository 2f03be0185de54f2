// «Файл → Импорт…»: the file chosen, its preview (what it is, how many of
// its entries are new, differ or are the same), the choice for those that
// differ, the lists rebuilt, one step of «Отменить»; a refusal in the error
// box leaves the file's bytes as they were.

#include "ImportU.h"
#include "MainU.h"
#include "TestSupport.h"
#include "ui_ImportU.h"
#include "ui_MainU.h"

#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{

// Runs the import command from the choice of a file to the rewritten dictionary, starting from two
// words that each have a meaning. Every test writes a CSV file, queues the answers for the windows
// that will open (file dialog, preview, then perhaps a progress bar or an error box) and calls
// ImportItemClick. Afterwards the dictionary's bytes, the word count and the undo entry are
// compared. An import is whole or absent: a cancel, a stop during the write or a faulty line
// leaves the file exactly as it was.
class ImportWindow : public MainWindowTest
{
  protected:
    void SetUp() override
    {
        open(QStringLiteral("дом= \r\nдомDesc=здание;\r\nкот= \r\nкотDesc=зверь;\r\n"));
    }
};

// A copy of what the preview showed, taken while it was open; the tests read it after the window
// has closed.
struct SeenPreview {
    QStringList labels; // file, columns, encoding, delimiter, new, differ, same
    bool choiceEnabled = false;
};

// Reads the preview, picks \a radio and presses \a button.
ModalScript::Answer answerPreview(SeenPreview &seen, const char *radio, const QString &button)
{
    // seen is held by reference and must outlive the script's run. A null radio leaves the
    // preview's own choice in place.
    return [&seen, radio, button](QWidget *modal) {
        auto *preview = qobject_cast<TImport *>(modal);
        ASSERT_NE(preview, nullptr) << "not the preview";
        const Ui::TImport &ui = *preview->ui;
        seen.labels = {ui.FileLabel->text(),      ui.LayoutLabel->text(), ui.EncodingLabel->text(),
                       ui.DelimiterLabel->text(), ui.NewLabel->text(),    ui.DifferLabel->text(),
                       ui.SameLabel->text()};
        seen.choiceEnabled = ui.ChoiceBox->isEnabled();
        if (radio)
            preview->findChild<QRadioButton *>(QString::fromLatin1(radio))->click();
        // Pressed last, because it ends the preview, whose labels must be read before that.
        findButton(preview, button)->click();
    };
}

TEST_F(ImportWindow, PreviewThenJoinRebuildsTheListsAndUndoesInOneStep)
{
    const QByteArray before = *readFile(dictPath);
    // Against the fixture's two words, "дом" has another meaning and differs, "кот" is the same
    // and "ёж" is new, which gives the counts 1, 1 and 1. The byte order mark, the semicolons and
    // the quoted line break are there to be recognised.
    const QString source = box.writeFile(
        QStringLiteral("words.csv"),
        QByteArray("\xEF\xBB\xBF") +
            QStringLiteral("дом;жилище\r\nкот;зверь\r\nёж;\"колючий\nсерый\"\r\n").toUtf8());
    SeenPreview seen;
    ModalScript script;
    script.then(ModalScript::chooseFile(source))
        .then(answerPreview(seen, "JoinRadio", QStringLiteral("&Импортировать")));
    main().ImportItemClick();
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(script.unexpected(), 0);
    EXPECT_EQ(script.boxes().size(), 0) << script.texts().join(u'\n').toStdString();
    EXPECT_EQ(seen.labels, (QStringList{QDir::toNativeSeparators(source),
                                        QStringLiteral("CSV, слово и значение"),
                                        QStringLiteral("UTF-8 с меткой порядка байтов"),
                                        QStringLiteral("точка с запятой"), QStringLiteral("1"),
                                        QStringLiteral("1"), QStringLiteral("1")}));
    EXPECT_TRUE(seen.choiceEnabled);
    // Joining keeps "здание" and adds "жилище" after it, and leaves "кот" alone. "ёж" goes to the
    // end of the file, the line break inside its quotes having become a separator between two
    // meanings.
    EXPECT_EQ(readFile(dictPath), cp(QStringLiteral("дом= \r\nдомDesc=здание;жилище;\r\nкот= "
                                                    "\r\nкотDesc=зверь;\r\nёж= \r\nёжDesc=колючий;"
                                                    "серый;\r\n")));
    // "ёж" stands between "дом" and "кот", as in the Russian alphabet; by plain character code "ё"
    // would come after all the other small letters.
    EXPECT_EQ(wordListTexts(main()),
              (QStringList{QStringLiteral("дом"), QStringLiteral("ёж"), QStringLiteral("кот")}));
    EXPECT_EQ(main().panelText(1), QStringLiteral("Слов: 3"));
    EXPECT_EQ(ui().UndoItem->text(), QStringLiteral("&Отменить: импорт из «words.csv»"));
    main().UndoItemClick();
    // A single undo takes back both the joined meaning and the new word, byte for byte.
    EXPECT_EQ(readFile(dictPath), before);
    EXPECT_EQ(main().panelText(1), QStringLiteral("Слов: 2"));
}

TEST_F(ImportWindow, CancelInThePreviewWritesNothing)
{
    const QByteArray before = *readFile(dictPath);
    const QString source =
        box.writeFile(QStringLiteral("w.csv"), QStringLiteral("лес,деревья\r\n").toUtf8());
    SeenPreview seen;
    ModalScript script;
    script.then(ModalScript::chooseFile(source))
        .then(answerPreview(seen, nullptr, QStringLiteral("Отмена")));
    main().ImportItemClick();
    EXPECT_EQ(script.pending(), 0);
    // Index 4 is the number of new entries. value() gives an empty string if the preview was never
    // read, so that fails as a comparison.
    EXPECT_EQ(seen.labels.value(4), QStringLiteral("1"));
    // Nothing differs: the choice has nothing to decide.
    EXPECT_FALSE(seen.choiceEnabled);
    EXPECT_EQ(readFile(dictPath), before);
    // No change was noted, so there is nothing to undo.
    EXPECT_FALSE(ui().UndoItem->isEnabled());
}

// A big import's write shows its bar and «Отмена» (at once here, after half a
// second for the user): pressed, the file keeps its bytes and no change is
// noted; left alone, the write ends with every entry in the file.
TEST_F(ImportWindow, WriteShowsItsProgressAndOtmenaBeforeTheSaveKeepsTheBytes)
{
    QByteArray table;
    for (int i = 0; i < 100000; ++i)
        table += QStringLiteral("слово%1,значение %1\r\n").arg(i).toUtf8();
    const QString source = box.writeFile(QStringLiteral("big.csv"), table);
    const QByteArray before = *readFile(dictPath);
    // A static that all tests share, so it is put back after the loop. The assertions in between
    // stand in lambdas and leave only those, so the line that restores it is still reached.
    TImport::writeProgressDelayMs = 0;
    // The stopped pass comes first: it leaves the file as it was, so the second pass starts from
    // the same two words.
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop);
        SeenPreview seen;
        QString barText;
        ModalScript script;
        script.then(ModalScript::chooseFile(source))
            .then(answerPreview(seen, nullptr, QStringLiteral("&Импортировать")))
            .then([&](QWidget *modal) {
                auto *bar = qobject_cast<QProgressDialog *>(modal);
                ASSERT_NE(bar, nullptr) << "not the write's bar";
                barText = bar->labelText();
                // In the other pass the answer returns without touching the bar, and the write
                // runs to its end.
                if (stop)
                    findButton(bar, QStringLiteral("Отмена"))->click();
            });
        main().ImportItemClick();
        EXPECT_EQ(script.pending(), 0);
        EXPECT_EQ(script.boxes().size(), 0) << script.texts().join(u'\n').toStdString();
        EXPECT_EQ(barText, QStringLiteral("Запись словаря…"));
        if (stop) {
            EXPECT_EQ(readFile(dictPath), before);
            EXPECT_FALSE(ui().UndoItem->isEnabled());
            EXPECT_EQ(main().panelText(1), QStringLiteral("Слов: 2"));
        } else {
            // The last row of the table must be the last entry of the file, so the write was not
            // cut short.
            EXPECT_TRUE(readFile(dictPath)->endsWith(
                cp(QStringLiteral("слово99999= \r\nслово99999Desc=значение 99999;\r\n"))));
            // The 100000 imported words and the two that were there.
            EXPECT_EQ(main().panelText(1), QStringLiteral("Слов: 100002"));
        }
    }
    TImport::writeProgressDelayMs = 500;
}

TEST_F(ImportWindow, RefusalShowsFileLineAndReasonAndKeepsTheBytes)
{
    const QByteArray before = *readFile(dictPath);
    // The first line is sound and the second opens a quote that never closes. The sound line must
    // not be imported either.
    const QString source = box.writeFile(
        QStringLiteral("bad.csv"), QStringLiteral("лес,деревья\r\nполе,\"трава\r\n").toUtf8());
    ModalScript script;
    script.then(ModalScript::chooseFile(source))
        .then(ModalScript::pressButton(QStringLiteral("OK")));
    main().ImportItemClick();
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_EQ(script.boxes()[0].icon, int(QMessageBox::Critical));
    // The line given is the one where the quote opens, not the end of the file where its absence
    // is noticed.
    EXPECT_EQ(script.boxes()[0].text,
              QStringLiteral("Файл «%1», строка 2: кавычка, открытая здесь, не закрыта до конца "
                             "файла. Ничего не импортировано.")
                  .arg(QDir::toNativeSeparators(source)));
    EXPECT_EQ(readFile(dictPath), before);
}

} // namespace
