// Print and PDF: `lexomir --export pdf` without a display, read back by
// pdftotext (every word, expression and item of its lists is text in the
// file, its fonts embedded), and «Файл → Печать…» offering the whole
// dictionary or the entry shown in Qt's print preview.

#include "MainU.h"
#include "TestSupport.h"
#include "support/HostTool.h"
#include "ui_MainU.h"

#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{

// Runs \a program with \a arguments; its standard output, or nothing when
// it could not run or failed.
std::optional<QByteArray>
output(const QString &program, const QStringList &arguments,
       const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << ": "
                      << process.readAllStandardError().toStdString();
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

TEST(PdfExport, EveryWordIsTextInTheFileAndItsFontsAreEmbedded)
{
    QTemporaryDir dir;
    const QString dict = dir.filePath(QStringLiteral("слова.dic"));
    writeFile(dict, cp(QStringLiteral(
                        "дом= \r\nдомDesc=здание;жилище;\r\nдомSin=изба;хата;\r\nдомAnt=улица;\r\n"
                        "Ёлка= \r\nЁлкаDesc=дерево, что зимой зелёное;\r\nApple= \r\nрыба кит= \r\n"
                        "ёжик= \r\nёжикSin=ёж;\r\nв путьVir=пожелание удачи;\r\n")));
    const QString pdf = dir.filePath(QStringLiteral("слова.pdf"));
    QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        noDisplay.remove(QString::fromLatin1(name));
    ASSERT_TRUE(output(QStringLiteral(LEXOMIR_PROGRAM),
                       {QStringLiteral("--export"), QStringLiteral("pdf"), dict, pdf}, noDisplay));

    // The real reader: poppler's, here or (under Wine) on the Linux system beneath.
    const std::optional<hosttool::Tool> pdftotext = hosttool::find(QStringLiteral("pdftotext"));
    const std::optional<hosttool::Tool> pdffonts = hosttool::find(QStringLiteral("pdffonts"));
    if (!pdftotext || !pdffonts)
        GTEST_SKIP() << "no pdftotext and pdffonts (poppler-utils) to read the PDF with";
    QString why;
    const std::optional<QByteArray> text =
        pdftotext->run({QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                        pdftotext->argumentFor(pdf), QStringLiteral("-")},
                       &why);
    ASSERT_TRUE(text) << "pdftotext (poppler-utils) reads the PDF: " << why.toStdString();
    const QString found = QString::fromUtf8(*text);
    for (const char *needle :
         {"слова", "дом", "здание; жилище", "Синонимы: изба, хата", "Антонимы: улица", "Ёлка",
          "дерево, что зимой зелёное", "Apple", "рыба кит", "ёжик", "Синонимы: ёж", "Выражения",
          "в путь — пожелание удачи"})
        EXPECT_TRUE(found.contains(QString::fromUtf8(needle))) << needle << "\n"
                                                               << found.toStdString();
    // Letter headings, in the word list's order, the expressions after the words.
    const QStringList lines = found.split(u'\n', Qt::SkipEmptyParts);
    QStringList headings;
    for (const QString &line : lines) {
        if ((line.size() == 1 && line.front().isLetter()) || line == u"Выражения")
            headings << line;
    }
    EXPECT_EQ(headings, (QStringList{QStringLiteral("A"), QStringLiteral("Д"), QStringLiteral("Ё"),
                                     QStringLiteral("Р"), QStringLiteral("Выражения")}));

    const std::optional<QByteArray> fonts = pdffonts->run({pdffonts->argumentFor(pdf)}, &why);
    ASSERT_TRUE(fonts) << why.toStdString();
    const QStringList fontLines = QString::fromUtf8(*fonts).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GT(fontLines.size(), 2);
    for (qsizetype i = 2; i < fontLines.size(); ++i)
        EXPECT_TRUE(fontLines[i].contains(QStringLiteral(" yes "))) << fontLines[i].toStdString();
}

class PrintCommand : public MainWindowTest
{
  protected:
    void SetUp() override
    {
        open(QStringLiteral("дом= \r\nдомDesc=здание;\r\nкот= \r\nв путьVir=пожелание;\r\n"));
    }
};

// Reads the preview's page count and closes it.
ModalScript::Answer readPreview(int &pages)
{
    return [&pages](QWidget *modal) {
        auto *preview = qobject_cast<QPrintPreviewDialog *>(modal);
        ASSERT_NE(preview, nullptr) << "not the print preview";
        auto *widget = preview->findChild<QPrintPreviewWidget *>();
        ASSERT_NE(widget, nullptr);
        widget->updatePreview();
        pages = widget->pageCount();
        preview->reject();
    };
}

TEST_F(PrintCommand, WithNothingShownThePreviewShowsTheWholeDictionary)
{
    int pages = 0;
    ModalScript script;
    script.then(readPreview(pages));
    main().PrintItemClick();
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(script.boxes().size(), 0);
    EXPECT_EQ(pages, 1);
}

TEST_F(PrintCommand, TheWordShownCanBePrintedAlone)
{
    typeText(ui().WordEdit, QStringLiteral("дом"));
    QTest::keyClick(ui().WordEdit, Qt::Key_Return);
    {
        int pages = 0;
        ModalScript script;
        script.then(ModalScript::pressButton(QStringLiteral("Это слово"))).then(readPreview(pages));
        main().PrintItemClick();
        EXPECT_EQ(script.pending(), 0);
        ASSERT_EQ(script.boxes().size(), 1);
        EXPECT_EQ(script.boxes()[0].text,
                  QStringLiteral("Напечатать весь словарь или только слово «дом»?"));
        EXPECT_EQ(script.boxes()[0].buttons,
                  (QStringList{QStringLiteral("Весь словарь"), QStringLiteral("Это слово"),
                               QStringLiteral("Отмена")}));
        EXPECT_EQ(pages, 1);
    }

    // «Отмена» prints nothing.
    ModalScript cancel;
    cancel.then(ModalScript::pressButton(QStringLiteral("Отмена")));
    main().PrintItemClick();
    EXPECT_EQ(cancel.pending(), 0);
    EXPECT_EQ(cancel.unexpected(), 0);
}

} // namespace
