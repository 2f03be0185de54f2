/*
 * Turns the command line into one Request value and leaves the printing and exiting to the caller.
 * parse() settles the cases in a fixed order: help, version, a mistake in the options, then the
 * number of files, so an earlier case hides a later one. helpText() and error() build the finished
 * texts, and error() also adds the pointer to --help. No state changes between calls.
 */
#include "CommandLine.h"

#include "Version.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

namespace commandline
{

namespace
{

const QString kProgram = QStringLiteral("lexomir");

// Lines up the descriptions by padding the left column to its widest entry, here "-v, --version"
// with 13 characters against 10 for "-h, --help" and 4 for the file's placeholder.
QString helpText(const QList<QCommandLineOption> &options)
{
    // Qt's own help text has English headings wherever its translations are
    // not installed; this one is the program's, in the language of its windows.
    QStringList names;
    for (const QCommandLineOption &option : options) {
        QStringList forms;
        for (const QString &name : option.names())
            forms << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        names << forms.join(QStringLiteral(", "));
    }
    const QString fileName = QStringLiteral("ФАЙЛ");
    qsizetype width = fileName.size();
    for (const QString &name : names)
        width = std::max(width, name.size());

    QString text = QStringLiteral("Использование: %1 [ПАРАМЕТРЫ] [%2]\n").arg(kProgram, fileName);
    text += QStringLiteral("Veltrano Lexomir: редактор словарей слов и выражений.\n\n");
    text += QStringLiteral("Параметры:\n");
    for (qsizetype i = 0; i < options.size(); ++i)
        text +=
            QStringLiteral("  %1  %2\n").arg(names[i], -int(width)).arg(options[i].description());
    text += QStringLiteral("\nАргументы:\n");
    text += QStringLiteral("  %1  %2\n")
                .arg(fileName, -int(width))
                .arg(QStringLiteral("Словарь, который открыть вместо запомненного; "
                                    "он и станет запомненным."));
    return text;
}

Request error(const QString &what)
{
    Request request;
    request.kind = Request::Kind::Error;
    // Both texts go in with one arg() call, which does not look for markers in what it has just
    // inserted, so an option typed as --%1 is shown as it was typed.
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
    QCommandLineParser parser;
    parser.addOption(help);
    parser.addOption(version);
    // The parser goes through the whole line even when it meets an option it
    // does not know, so --help is seen wherever it stands.
    const bool understood = parser.parse(arguments);

    Request request;
    if (parser.isSet(help)) {
        request.kind = Request::Kind::Help;
        request.text = helpText({help, version});
        return request;
    }
    if (parser.isSet(version)) {
        request.kind = Request::Kind::Version;
        request.text =
            QStringLiteral("Veltrano Lexomir, версия %1\n").arg(QStringLiteral(LEXOMIR_VERSION));
        return request;
    }
    if (!understood) {
        const QStringList unknown = parser.unknownOptionNames();
        if (unknown.isEmpty())
            return error(parser.errorText());
        // Only the first unknown name is reported. By default Qt reads one dash as a run of short
        // options, so -foo gives f, o and o, and the message names -f.
        const QString &name = unknown.constFirst();
        Request unknownOption =
            error(QStringLiteral("неизвестный параметр «%1»")
                      .arg((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name));
        unknownOption.unknownOption = true;
        return unknownOption;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return error(QStringLiteral("открыть можно только один словарь, а названо файлов: %1")
                         .arg(files.size()));
    if (files.size() == 1) {
        // Refused here because an empty file in a Run request stands for no file named.
        if (files.constFirst().isEmpty())
            return error(QStringLiteral("пустое имя файла"));
        // Works on the path's text and does not need the file to exist: from /home, a/../b becomes
        // /home/b.
        request.file = QDir::cleanPath(QFileInfo(files.constFirst()).absoluteFilePath());
    }
    return request;
}

QStringList fromArgv(int argc, char **argv)
{
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace commandline
