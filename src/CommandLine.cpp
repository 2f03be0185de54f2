/*
 * Turns the words of a command line into a Request, and carries out an import when one was asked
 * for. parse gives the words to QCommandLineParser and then tests the outcome in a fixed order:
 * help, version, mistakes of syntax, export, import, and last a plain start with at most one file.
 * A mistake comes back as a Request built by error, so parse itself prints nothing and never ends
 * the process. runImport expects a Request that parse has accepted, because it uses the format and
 * the conflict choice without testing them again. fromArgv makes the list that parse reads, with
 * the program's name still in front.
 */
#include "CommandLine.h"

#include "ExportFormats.h"
#include "ProgramName.h"
#include "Version.h"
#include "store/DictionaryFile.h"
#include "store/import/Import.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace commandline
{

namespace
{

// Fixed text rather than the first argument, so usage lines and error messages read the same
// whatever path the program was started by.
const QString kProgram = QStringLiteral("lexomir");

// Builds the help in two passes: the first makes the left column of the option table and measures
// it, the second writes the text padded to that width. The options come from the caller, so a new
// option has to be added to that list as well as to the parser to be shown.
QString helpText(const QList<QCommandLineOption> &options)
{
    // Qt's own help text has English headings wherever its translations are
    // not installed; this one is the program's, in the language of its windows.
    QStringList names;
    for (const QCommandLineOption &option : options) {
        QStringList forms;
        // One letter takes one dash and a longer name two, so the names h and help become "-h,
        // --help".
        for (const QString &name : option.names())
            forms << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        QString shown = forms.join(QStringLiteral(", "));
        if (!option.valueName().isEmpty())
            shown += QLatin1Char(' ') + option.valueName();
        names << shown;
    }
    const QString fileName = QStringLiteral("ФАЙЛ");
    // The file argument has its own section but shares the column, so its name takes part in the
    // width too.
    qsizetype width = fileName.size();
    for (const QString &name : names)
        width = std::max(width, name.size());

    QString text = QStringLiteral("Использование: %1 [ПАРАМЕТРЫ] [%2]\n").arg(kProgram, fileName);
    text += QStringLiteral("       %1 --export ФОРМАТ СЛОВАРЬ ВЫХОД\n").arg(kProgram);
    text += QStringLiteral("       %1 --import ФОРМАТ ИСТОЧНИК СЛОВАРЬ [--on-conflict "
                           "keep|take|join]\n")
                .arg(kProgram);
    text += programname::title() + QStringLiteral(": редактор словарей слов и выражений.\n\n");
    text += QStringLiteral("Параметры:\n");
    // names and options run in step, one name string for each option. A negative field width makes
    // arg pad on the right: with "--import ФОРМАТ ИСТОЧНИК СЛОВАРЬ" as the longest at 32
    // characters, "-h, --help" gets 22 spaces after it.
    for (qsizetype i = 0; i < options.size(); ++i)
        text +=
            QStringLiteral("  %1  %2\n").arg(names[i], -int(width)).arg(options[i].description());
    text += QStringLiteral("\nАргументы:\n");
    text += QStringLiteral("  %1  %2\n")
                .arg(fileName, -int(width))
                .arg(QStringLiteral("Словарь, который открыть вместо запомненного; "
                                    "он и станет запомненным."));
    text += QStringLiteral("\nФорматы экспорта (--export ФОРМАТ СЛОВАРЬ ВЫХОД):\n");
    // The format ids are measured apart from the options, since they are much shorter than the
    // option column.
    qsizetype formatWidth = 0;
    for (const exportformats::Format &format : exportformats::all())
        formatWidth = std::max(formatWidth, format.id.size());
    for (const exportformats::Format &format : exportformats::all())
        text += QStringLiteral("  %1  %2\n").arg(format.id, -int(formatWidth)).arg(format.caption);
    text += QStringLiteral("ВЫХОД — файл, а для форматов, пишущих несколько файлов, папка "
                           "(её создаст экспорт); файлы в ней названы по словарю.\n");
    text += QStringLiteral("\nИмпорт (без окна): слова и выражения из ИСТОЧНИКА добавляются в "
                           "СЛОВАРЬ одной записью файла.\n"
                           "  ФОРМАТ csv или tsv: таблица со столбцами экспорта или с двумя "
                           "столбцами (слово, значение);\n"
                           "  ФОРМАТ dic: другой словарь %1.\n"
                           "  --on-conflict: что делать с записью, которая в словаре уже есть и "
                           "отличается:\n"
                           "    keep (по умолчанию) оставить свою, take взять из источника, "
                           "join объединить списки без повторов.\n")
                .arg(QCoreApplication::applicationName());
    return text;
}

// Starts from a fresh Request, so nothing that parse had already filled in reaches the caller.
// Both values go into one arg call, which keeps a "%1" typed by the user inside the message from
// being replaced in turn.
Request error(const QString &what)
{
    Request request;
    request.kind = Request::Kind::Error;
    request.text = QStringLiteral("%1: %2\nСправка: %1 --help\n").arg(kProgram, what);
    return request;
}

} // namespace

Request parse(const QStringList &arguments)
{
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Показать эту справку и выйти."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Показать версию программы и выйти."));
    // The parser takes just one value for an option, here the format; the dictionary and the
    // output arrive as positional arguments. The three words in the value name serve only the help
    // text.
    const QCommandLineOption exportTo(
        {QStringLiteral("export")},
        QStringLiteral("Записать СЛОВАРЬ в формате ФОРМАТ в ВЫХОД и выйти, без окна."),
        QStringLiteral("ФОРМАТ СЛОВАРЬ ВЫХОД"));
    const QCommandLineOption import(QStringLiteral("import"),
                                    QStringLiteral("Импортировать ИСТОЧНИК в СЛОВАРЬ и выйти."),
                                    QStringLiteral("ФОРМАТ ИСТОЧНИК СЛОВАРЬ"));
    const QCommandLineOption onConflict(
        QStringLiteral("on-conflict"),
        QStringLiteral("При импорте: keep, take или join (см. ниже)."), QStringLiteral("ВЫБОР"));
    QCommandLineParser parser;
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(exportTo);
    parser.addOption(import);
    parser.addOption(onConflict);
    // The parser goes through the whole line even when it meets an option it
    // does not know, so --help is seen wherever it stands.
    const bool understood = parser.parse(arguments);

    Request request;
    if (parser.isSet(help)) {
        request.kind = Request::Kind::Help;
        request.text = helpText({help, version, exportTo, import, onConflict});
        return request;
    }
    if (parser.isSet(version)) {
        request.kind = Request::Kind::Version;
        request.text = QStringLiteral("%1, версия %2\n")
                           .arg(programname::title(), QStringLiteral(LEXOMIR_VERSION));
        return request;
    }
    if (!understood) {
        // The list is empty when parsing failed for another reason, such as an option without its
        // value. The size test keeps the program's own name, which comes first, from being taken
        // for the last option.
        const QStringList unknown = parser.unknownOptionNames();
        // Qt's own message for an option without its value is in English.
        if (unknown.isEmpty() && arguments.size() > 1 &&
            arguments.constLast() == QLatin1String("--export"))
            return error(QStringLiteral("после --export нужны формат, словарь и место, куда "
                                        "писать: --export ФОРМАТ СЛОВАРЬ ВЫХОД"));
        if (unknown.isEmpty())
            return error(parser.errorText());
        // Only the first unknown option is reported. The parser gives names without dashes, so
        // they are put back: "x" shows as "-x" and "foo" as "--foo".
        const QString &name = unknown.constFirst();
        Request unknownOption =
            error(QStringLiteral("неизвестный параметр «%1»")
                      .arg((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name));
        unknownOption.unknownOption = true;
        return unknownOption;
    }
    const QStringList files = parser.positionalArguments();
    // Tested before either branch, as the export branch would otherwise win and the import be
    // dropped without a word.
    if (parser.isSet(exportTo) && parser.isSet(import))
        return error(QStringLiteral("--export и --import за один раз не бывают"));
    if (parser.isSet(exportTo)) {
        const QString format = parser.value(exportTo);
        if (!exportformats::find(format)) {
            QStringList known;
            for (const exportformats::Format &f : exportformats::all())
                known << f.id;
            return error(QStringLiteral("неизвестный формат экспорта «%1»; известны: %2")
                             .arg(format, known.join(QStringLiteral(", "))));
        }
        if (files.size() != 2)
            return error(QStringLiteral("для экспорта нужны словарь и место, куда писать: "
                                        "--export ФОРМАТ СЛОВАРЬ ВЫХОД"));
        if (files[0].isEmpty() || files[1].isEmpty())
            return error(QStringLiteral("пустое имя файла"));
        request.kind = Request::Kind::Export;
        request.format = format;
        // The path is resolved against the current folder now, so a later change of folder does
        // not move it. No check is made that the file exists; that is left to whoever opens it.
        // For export the dictionary is the first of the two files, for import the second.
        request.file = QDir::cleanPath(QFileInfo(files[0]).absoluteFilePath());
        request.target = QDir::cleanPath(QFileInfo(files[1]).absoluteFilePath());
        return request;
    }
    if (parser.isSet(import)) {
        request.kind = Request::Kind::Import;
        request.format = parser.value(import);
        // runImport dereferences the result of this same lookup, so an unknown name must be turned
        // away here. The same holds for the conflict choice below.
        if (!exchange::importFormatNamed(request.format))
            return error(QStringLiteral("неизвестный формат импорта «%1»: можно csv, tsv или dic")
                             .arg(request.format));
        request.onConflict =
            parser.isSet(onConflict) ? parser.value(onConflict) : QStringLiteral("keep");
        if (!exchange::onConflictNamed(request.onConflict))
            return error(QStringLiteral("неизвестный выбор «%1» для --on-conflict: можно keep, "
                                        "take или join")
                             .arg(request.onConflict));
        if (files.size() != 2)
            return error(QStringLiteral("для импорта нужны два файла, ИСТОЧНИК и СЛОВАРЬ, а "
                                        "названо: %1")
                             .arg(files.size()));
        if (files[0].isEmpty() || files[1].isEmpty())
            return error(QStringLiteral("пустое имя файла"));
        request.source = QDir::cleanPath(QFileInfo(files[0]).absoluteFilePath());
        request.file = QDir::cleanPath(QFileInfo(files[1]).absoluteFilePath());
        return request;
    }
    if (parser.isSet(onConflict))
        return error(QStringLiteral("--on-conflict бывает только при --import"));
    if (files.size() > 1)
        return error(QStringLiteral("открыть можно только один словарь, а названо файлов: %1")
                         .arg(files.size()));
    if (files.size() == 1) {
        // An empty name is an error and not the same as no name: a Run request with an empty file
        // means that no dictionary was named.
        if (files.constFirst().isEmpty())
            return error(QStringLiteral("пустое имя файла"));
        request.file = QDir::cleanPath(QFileInfo(files.constFirst()).absoluteFilePath());
    }
    return request;
}

// Opens the dictionary, plans the import against its lines, writes it and reports the counts from
// the plan. A StoreError from any of these steps ends in the outer handler, apart from the one
// kind that still counts as success.
int runImport(const Request &request)
{
    const auto say = [](std::FILE *to, const QString &text) {
        std::fputs(text.toLocal8Bit().constData(), to);
    };
    try {
        DictionaryFile file;
        file.open(request.file);
        // The file's text is let go once its entries are in the dictionary's
        // bytes: a big import would hold it twice through the write.
        QString sourcePath;
        const exchange::ImportPlan plan = [&] {
            const exchange::ImportSource source = exchange::readImportSource(
                *exchange::importFormatNamed(request.format), request.source);
            // Copied out because source is destroyed when the lambda returns, while the summary
            // still needs the path.
            sourcePath = source.path;
            exchange::ImportPlan planned = exchange::planImport(file.lines(), source);
            // Ties the plan to the state of the lines it was computed from.
            planned.linesVersion = file.linesVersion();
            return planned;
        }();
        const exchange::OnConflict choice = *exchange::onConflictNamed(request.onConflict);
        QString unconfirmed;
        try {
            exchange::importInto(file, plan, choice);
        } catch (const StoreError &e) {
            // This kind is kept as a warning: the summary is still printed, the message follows on
            // standard error, and the result is 0. Any other kind is thrown on to the outer
            // handler, which returns 1 with no summary.
            if (e.kind() != StoreError::Kind::WrittenUnconfirmed)
                throw;
            unconfirmed = e.message();
        }
        // With 3 new, 5 differing and 10 equal entries, keep reports 0 changed and 5 left as they
        // were, while take and join report 5 changed and 0 left.
        const qsizetype changed = choice == exchange::OnConflict::Keep ? 0 : plan.differing;
        say(stdout, QStringLiteral("Импорт из %1 в %2: новых записей %3, изменено %4, оставлено "
                                   "как было %5, уже совпадали %6.\n")
                        .arg(sourcePath, request.file)
                        .arg(plan.fresh)
                        .arg(changed)
                        .arg(plan.differing - changed)
                        .arg(plan.same));
        if (!unconfirmed.isEmpty())
            say(stderr, QStringLiteral("%1: %2\n").arg(kProgram, unconfirmed));
        return 0;
    } catch (const StoreError &e) {
        say(stderr, QStringLiteral("%1: %2\n").arg(kProgram, e.message()));
        return 1;
    }
}

// Decodes with the system's local 8-bit encoding, the counterpart of what runImport uses for
// printing. Index 0 is kept because parse expects the program's name there.
QStringList fromArgv(int argc, char **argv)
{
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace commandline
