// Print and PDF: `lexomir --export pdf` without a display, read back by
// pdftotext (every word, expression and item of its lists is text in the
// file, its fonts embedded), and «Файл → Печать…» offering the whole
// dictionary or the entry shown in Qt's print preview.

#include "MainU.h"
#include "TestSupport.h"
#include "support/HostTool.h"
#include "ui_MainU.h"

#include "print/DictionaryPages.h"
#include "print/DirectPdf.h"
#include "store/LineList.h"

#include <QFontMetricsF>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <random>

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

// The real readers: poppler's, here or (under Wine) on the Linux system beneath.
bool havePoppler()
{
    for (const char *tool : {"pdftotext", "pdffonts", "pdfinfo"}) {
        if (!hosttool::find(QString::fromLatin1(tool)))
            return false;
    }
    return true;
}

// Runs poppler's \a tool with \a before, \a pdf and \a after as its
// arguments: its standard output, or nothing (a failure) when it could not
// run or failed.
std::optional<QByteArray> poppler(const char *tool, const QStringList &before, const QString &pdf,
                                  const QStringList &after = {})
{
    const std::optional<hosttool::Tool> reader = hosttool::find(QString::fromLatin1(tool));
    if (!reader) {
        ADD_FAILURE() << "no " << tool;
        return std::nullopt;
    }
    QString why;
    const std::optional<QByteArray> out =
        reader->run(before + QStringList{reader->argumentFor(pdf)} + after, &why);
    if (!out)
        ADD_FAILURE() << tool << ": " << why.toStdString();
    return out;
}

constexpr const char *kNoPoppler = "no pdftotext, pdffonts and pdfinfo (poppler-utils) to read "
                                   "the PDF with";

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

    if (!havePoppler())
        GTEST_SKIP() << kNoPoppler;
    const std::optional<QByteArray> text = poppler(
        "pdftotext", {QStringLiteral("-enc"), QStringLiteral("UTF-8")}, pdf, {QStringLiteral("-")});
    ASSERT_TRUE(text) << "pdftotext (poppler-utils) reads the PDF";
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

    const std::optional<QByteArray> fonts = poppler("pdffonts", {}, pdf);
    ASSERT_TRUE(fonts);
    const QStringList fontLines = QString::fromUtf8(*fonts).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GT(fontLines.size(), 2);
    for (qsizetype i = 2; i < fontLines.size(); ++i)
        EXPECT_TRUE(fontLines[i].contains(QStringLiteral(" yes "))) << fontLines[i].toStdString();
}

// The lines of \a text, a dictionary in UTF-8.
LineList utf8Lines(const QString &text)
{
    LineList lines;
    lines.setText(text.toUtf8());
    lines.setEncoding(TextEncoding::Utf8);
    return lines;
}

// Writes \a output, one file, to \a path.
void save(const exchange::Output &output, const QString &path)
{
    ASSERT_EQ(output.files.size(), 1u);
    writeFile(path, QByteArray::fromStdString(output.files[0].joined()));
}

// What pdftotext reads from \a pdf, pages ended by form feeds.
QString textOf(const QString &pdf)
{
    const std::optional<QByteArray> text = poppler(
        "pdftotext", {QStringLiteral("-enc"), QStringLiteral("UTF-8")}, pdf, {QStringLiteral("-")});
    return text ? QString::fromUtf8(*text) : QString();
}

int pageCount(const QString &pdf)
{
    const std::optional<QByteArray> info = poppler("pdfinfo", {}, pdf);
    if (!info)
        return -1;
    for (const QByteArray &line : info->split('\n')) {
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

TEST(PdfExport, TheFastWriterShowsEveryCharacterAsTextAReaderFinds)
{
    if (!havePoppler())
        GTEST_SKIP() << kNoPoppler;
    // Cyrillic with «Ё» and a stress mark (U+0301), Greek, IPA, Latin with
    // accents, and the characters whose codes in the text hold a byte that a
    // PDF string escapes: «(», «)», «\», and «č», «Ĩ», «ĩ», «Ŝ» (whose second
    // bytes are CR, «(», «)» and «\»).
    const QString dictionary =
        QStringLiteral("за\u0301мок= \r\nза\u0301мокDesc=крепость;замок на двери;\r\n"
                       "Ёж= \r\nЁжSin=ёжик;\r\nЁжAnt=гладкий;\r\n"
                       "λόγος= \r\nλόγοςDesc=слово [ˈloɣos];\r\n"
                       "café= \r\ncaféDesc=кофейня «Ёлка»;\r\n"
                       "čĨĩŜ= \r\nčĨĩŜDesc=(скобки) и \\ черта;\r\n"
                       "щ= \r\n"
                       "в путьVir=пожелание удачи;\r\n");
    exchange::ExportSource source(utf8Lines(dictionary), QStringLiteral("Словарь"));
    source.collect();
    const std::optional<exchange::Output> pdf = printing::writePdfDirect(source);
    ASSERT_TRUE(pdf) << "the page font holds every character";
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("словарь.pdf"));
    save(*pdf, file);

    const QString found = textOf(file);
    for (const QString &needle :
         {QStringLiteral("Словарь"), QStringLiteral("за\u0301мок — крепость; замок на двери"),
          QStringLiteral("Ёж"), QStringLiteral("Синонимы: ёжик"),
          QStringLiteral("Антонимы: гладкий"), QStringLiteral("λόγος — слово [ˈloɣos]"),
          QStringLiteral("café — кофейня «Ёлка»"), QStringLiteral("čĨĩŜ — (скобки) и \\ черта"),
          QStringLiteral("Щ\nщ"), QStringLiteral("Выражения\nв путь — пожелание удачи")})
        EXPECT_TRUE(found.contains(needle)) << needle.toStdString() << "\n" << found.toStdString();
    EXPECT_EQ(pageCount(file), 1);

    const std::optional<QByteArray> fonts = poppler("pdffonts", {}, file);
    ASSERT_TRUE(fonts);
    const QStringList fontLines = QString::fromUtf8(*fonts).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(fontLines.size(), 2 + 3) << fonts->toStdString(); // regular, bold, italic
    for (qsizetype i = 2; i < fontLines.size(); ++i)
        EXPECT_TRUE(fontLines[i].contains(QStringLiteral(" yes yes yes ")))
            << "embedded, a subset, mapped to Unicode: " << fontLines[i].toStdString();

    // Every object stands where the cross-reference table says: readers
    // that do not rebuild a broken table find every page.
    const std::string bytes = pdf->files[0].joined();
    const std::size_t startxref = bytes.rfind("startxref\n");
    ASSERT_NE(startxref, std::string::npos);
    const std::size_t xref = std::stoul(bytes.substr(startxref + 10));
    ASSERT_EQ(bytes.compare(xref, 5, "xref\n"), 0);
    std::size_t at = bytes.find('\n', xref + 5) + 1;
    const std::size_t count = std::stoul(bytes.substr(bytes.find(' ', xref + 5) + 1));
    at += 20; // object 0, free
    for (std::size_t id = 1; id < count; ++id, at += 20) {
        const std::size_t offset = std::stoul(bytes.substr(at, 10));
        EXPECT_EQ(
            bytes.compare(offset, std::to_string(id).size() + 6, std::to_string(id) + " 0 obj"), 0)
            << "object " << id;
    }
    // No bare CR in the pages' text, which a reader that keeps to the
    // format reads as LF: «č» is shown by a code whose second byte is CR.
    for (std::size_t stream = bytes.find(">>\nstream\n"); stream != std::string::npos;
         stream = bytes.find(">>\nstream\n", stream + 1)) {
        const std::size_t dictionary = bytes.rfind(" 0 obj\n", stream);
        const std::string entries = bytes.substr(dictionary, stream - dictionary);
        if (entries.find("/Filter") != std::string::npos)
            continue; // compressed: binary
        const std::size_t length = std::stoul(entries.substr(entries.find("/Length") + 7));
        EXPECT_EQ(bytes.substr(stream + 10, length).find('\r'), std::string::npos);
    }
}

// A dictionary of \a words random words, in Cyrillic, with meanings and
// lists long enough to wrap and to fill many pages.
QString randomDictionary(int words, unsigned seed)
{
    std::mt19937 rng(seed);
    const QString letters = QStringLiteral("абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВЁЖ");
    auto word = [&] {
        QString w;
        const int length = 1 + int(rng() % 14);
        for (int k = 0; k < length; ++k)
            w += letters[qsizetype(rng() % std::size_t(letters.size()))];
        return w;
    };
    auto list = [&](int most) {
        QString l;
        const int items = 1 + int(rng() % unsigned(most));
        for (int k = 0; k < items; ++k) {
            const int parts = 1 + int(rng() % 6);
            for (int p = 0; p < parts; ++p) {
                l += (p ? QStringLiteral(" ") : QString()) + word();
                // Now and then a word wider than a line, broken anywhere,
                // or two joined by a hyphen, which a line may end after.
                if (rng() % 40 == 0) {
                    for (int k = 0; k < 12; ++k)
                        l += word();
                } else if (rng() % 30 == 0) {
                    l += u'-' + word();
                }
            }
            l += u';';
        }
        return l;
    };
    QString text;
    for (int i = 0; i < words; ++i) {
        const QString name = word();
        text += name + QStringLiteral("= \r\n");
        if (rng() % 4)
            text += name + QStringLiteral("Desc=") + list(5) + QStringLiteral("\r\n");
        if (rng() % 3 == 0)
            text += name + QStringLiteral("Sin=") + list(12) + QStringLiteral("\r\n");
        if (rng() % 5 == 0)
            text += name + QStringLiteral("Ant=") + list(3) + QStringLiteral("\r\n");
    }
    for (int i = 0; i < words / 20; ++i)
        text += word() + u' ' + word() + QStringLiteral("Vir=") + list(3) + QStringLiteral("\r\n");
    return text;
}

TEST(PdfExport, TheFastWriterBreaksLinesAndPagesWhereQtDoes)
{
    if (!havePoppler())
        GTEST_SKIP() << kNoPoppler;
    // Headings at the foot of a page move to the next, long lines wrap,
    // long words break: page for page and line for line as Qt's engine sets
    // them (the letters here have no kerning or ligatures in the page font,
    // which only Qt's engine applies).
    exchange::ExportSource source(utf8Lines(randomDictionary(3000, 29)), QStringLiteral("Случай"));
    source.collect();
    QTemporaryDir dir;
    const QString fast = dir.filePath(QStringLiteral("fast.pdf"));
    const QString qt = dir.filePath(QStringLiteral("qt.pdf"));
    const std::optional<exchange::Output> direct = printing::writePdfDirect(source);
    ASSERT_TRUE(direct);
    save(*direct, fast);
    save(printing::writePdfWithQt(source), qt);
    const int pages = pageCount(qt);
    EXPECT_GT(pages, 20);
#ifdef Q_OS_WIN
    // Qt's font engines on Windows need not cut advances to 1/64 pixel as
    // FreeType's does, which the fast writer follows: a line within a hair
    // of the margin may then wrap otherwise.
    EXPECT_NEAR(pageCount(fast), pages, 1);
    return;
#endif
    EXPECT_EQ(pageCount(fast), pages);
    const QStringList fastPages = textOf(fast).split(u'\f');
    const QStringList qtPages = textOf(qt).split(u'\f');
    ASSERT_EQ(fastPages.size(), qtPages.size());
    for (qsizetype p = 0; p < fastPages.size(); ++p)
        ASSERT_EQ(fastPages[p].toStdString(), qtPages[p].toStdString()) << "page " << p + 1;
}

TEST(PdfExport, TextThePageFontCannotShowAloneGoesThroughQtsEngine)
{
    if (!havePoppler())
        GTEST_SKIP() << kNoPoppler;
    // Beyond the page font (a letter of the mathematical alphabets, which
    // another font holds), right to left (Hebrew), or a control character:
    // none is dropped by a writer that cannot show it.
    const QString dictionary = QStringLiteral(
        "кот= \r\nкотDesc=зверь \U0001D49C;\r\nшалом= \r\nшаломDesc=שלום;\r\nёж= \r\n");
    for (const QString &entry : {QStringLiteral("кот= \r\nкотDesc=зверь \U0001D49C;\r\n"),
                                 QStringLiteral("шалом= \r\nшаломDesc=שלום;\r\n"),
                                 QStringLiteral("таб= \r\nтабDesc=а\tб;\r\n")}) {
        exchange::ExportSource one(utf8Lines(entry), QString());
        one.collect();
        EXPECT_FALSE(printing::writePdfDirect(one)) << entry.toStdString();
    }
    exchange::ExportSource source(utf8Lines(dictionary), QStringLiteral("Словарь"));
    source.collect();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("словарь.pdf"));
    save(printing::writePdf(source), file);
    const QString found = textOf(file);
    for (const QString &needle :
         {QStringLiteral("кот — зверь"), QStringLiteral("שלום"), QStringLiteral("ёж")})
        EXPECT_TRUE(found.contains(needle)) << needle.toStdString() << "\n" << found.toStdString();
    const std::optional<QByteArray> fonts = poppler("pdffonts", {}, file);
    ASSERT_TRUE(fonts);
    // Which font draws the letter is the system's fallback. Qt's offscreen
    // platform on Windows (the tests under Wine) reads only its own few
    // fonts and falls back to none: no font there can draw it.
    if (!QFontMetricsF(printing::pagestyle::font(printing::pagestyle::Font::Body))
             .inFontUcs4(0x1D49C))
        GTEST_SKIP() << "no font here falls back for U+1D49C, so none can draw it";
    EXPECT_TRUE(fonts->contains("Math")) << "the letter drawn from a font that holds it\n"
                                         << fonts->toStdString();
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
