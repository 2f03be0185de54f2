/*
 * Holds the table of export formats and runs one export from it. A format is looked up by its id;
 * run() collects the entries from the lines, passes them to the row's write function and hands the
 * resulting output to writeOutput, so a writer is never given the target path. Cancelling and
 * failure leave run() as exceptions, which runFromCommandLine turns into messages and exit codes.
 */
#include "ExportFormats.h"

#include "Desktop.h"

#include "print/DictionaryPages.h"
#include "store/DictionaryFile.h"
#include "store/Messages.h"
#include "store/StoreError.h"
#include "store/export/CsvExport.h"
#include "store/export/DslExport.h"
#include "store/export/MythesExport.h"
#include "store/export/StarDictExport.h"

#include <QFileInfo>

namespace exportformats
{

const std::vector<Format> &all()
{
    // Built on the first call and not changed afterwards, so a pointer from find() or a reference
    // to a row stays good while a worker thread uses it. The order counts beyond the lists:
    // TExport::format() falls back on the first row.
    static const std::vector<Format> formats = {
        {QStringLiteral("csv"), QStringLiteral("CSV: таблица для электронных таблиц"),
         QStringLiteral("Таблица CSV (*.csv)"), &exchange::writeCsv},
        {QStringLiteral("tsv"), QStringLiteral("TSV: имя и статья в HTML, для программ карточек"),
         QStringLiteral("Таблица TSV (*.tsv)"), &exchange::writeTsv},
        {QStringLiteral("stardict"),
         QStringLiteral("StarDict: для GoldenDict, KOReader и sdcv (папка)"), QString(),
         &exchange::writeStarDict},
        {QStringLiteral("mythes"),
         QStringLiteral("MyThes: тезаурус LibreOffice и расширение .oxt (папка)"), QString(),
         [](const exchange::ExportSource &source, exchange::Progress *progress) {
             return exchange::writeMythes(source, progress);
         }},
        {QStringLiteral("dsl"), QStringLiteral("DSL: исходный текст словаря для GoldenDict"),
         QStringLiteral("Словарь DSL (*.dsl)"), &exchange::writeDsl},
        {QStringLiteral("pdf"), QStringLiteral("PDF: страницы для печати, с поиском по тексту"),
         QStringLiteral("Документ PDF (*.pdf)"), &printing::writePdf, true},
    };
    return formats;
}

// The id is compared exactly, case included: "csv" is found, "CSV" gives null.
const Format *find(const QString &id)
{
    for (const Format &format : all()) {
        if (format.id == id)
            return &format;
    }
    return nullptr;
}

// For "Таблица CSV (*.csv)" the search stops at "(*"; skipping those two characters and ending
// before ")" leaves ".csv". Whatever stands between the two is returned whole, so a filter has to
// name a single pattern.
QString Format::extension() const
{
    const qsizetype star = fileFilter.indexOf(QStringLiteral("(*"));
    if (star < 0)
        return QString();
    const qsizetype end = fileFilter.indexOf(QLatin1Char(')'), star);
    return fileFilter.mid(star + 2, end - star - 2);
}

exchange::Output run(const Format &format, const LineList &lines, const QString &title,
                     const QString &target, exchange::Progress *progress)
{
    exchange::ExportSource source(lines, title);
    source.collect(progress);
    exchange::Output output = format.write(source, progress);
    // The last point where a cancel can stop the export with the target untouched: writeOutput is
    // not given the progress, so a later request has no effect.
    exchange::checkCancel(progress);
    exchange::writeOutput(output, target, format.toFolder());
    exchange::report(progress, 1000);
    return output;
}

int runFromCommandLine(const QString &formatId, const QString &dictionary, const QString &target)
{
    // Yields the exit code 1 with the message, so a failing branch can return it directly. The
    // branch for an unconfirmed write uses the printing alone and returns 0.
    auto fail = [](const QString &message) {
        desktop::writeToTerminal(QStringLiteral("lexomir: %1\n").arg(message), true);
        return 1;
    };
    const Format *format = find(formatId);
    if (!format)
        return fail(QStringLiteral("неизвестный формат экспорта «%1»").arg(formatId));
    try {
        DictionaryFile file;
        file.open(dictionary);
        const exchange::Output output =
            run(*format, file.lines(), QFileInfo(dictionary).completeBaseName(), target);
        // Entries the format could not hold are reported but do not change the exit code.
        for (const exchange::LeftOut &left : output.leftOut)
            desktop::writeToTerminal(QStringLiteral("lexomir: %1\n")
                                         .arg(messages::leftOutText(left, file.lines().encoding())),
                                     true);
        return 0;
    } catch (const StoreError &e) {
        if (e.kind() == StoreError::Kind::WrittenUnconfirmed) {
            fail(e.message());
            return 0;
        }
        return fail(QStringLiteral("экспорт не удался: %1").arg(e.message()));
    } catch (const std::bad_alloc &) {
        return fail(QStringLiteral("не хватило памяти для экспорта"));
    }
}

} // namespace exportformats
