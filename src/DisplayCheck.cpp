/*
 * Deals with a missing graphical display in two stages, both ending in the same advice on how to
 * run the program. Before the application exists, missingDisplayText judges by the environment and
 * the arguments alone. StartGuard then covers the start itself: its message handler holds back
 * Qt's platform messages and turns a fatal one into a report and an exit with kNoDisplay. The
 * handler is a plain function, so it shares state with the guard through file-level variables; the
 * guard's destructor restores the earlier handler and replays what was held.
 */
#include "DisplayCheck.h"

#include <QMutex>

#include <cstdio>
#include <cstdlib>

namespace displaycheck
{

namespace
{

// Where Qt picks among X11, Wayland and the rest; elsewhere its one platform
// always starts.
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
constexpr bool kDisplayMayBeMissing = true;
#else
constexpr bool kDisplayMayBeMissing = false;
#endif

QString howToRun(const QString &program)
{
    // The single arg() call fills both places marked %1.
    return QStringLiteral("Запустите программу в графическом сеансе или на виртуальном экране "
                          "(пакет xvfb):\n"
                          "  xvfb-run %1\n"
                          "Чтобы только проверить запуск, без окон на экране:\n"
                          "  QT_QPA_PLATFORM=offscreen %1\n")
        .arg(program);
}

QString programOf(const QStringList &arguments)
{
    return arguments.isEmpty() || arguments.constFirst().isEmpty() ? QStringLiteral("lexomir")
                                                                   : arguments.constFirst();
}

bool choosesPlatform(const QStringList &arguments)
{
    // Qt reads its own options with one dash or two, their values as the next
    // argument, and wherever they stand, after a "--" too.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        for (const char *option : {"-platform", "-display"}) {
            const QString name = QString::fromLatin1(option);
            if (argument == name || argument == u'-' + name)
                return true;
        }
    }
    return false;
}

// The start guard's state: one guard at a time, before the application exists.
struct HeldMessage {
    QtMsgType type;
    // A copy, because the log context only lends a pointer to the category.
    QByteArray category;
    QString text;
};
QtMessageHandler previousHandler = nullptr;
QString guardedProgram;
// Touched only under heldBackLock, since messages may come from several threads.
QList<HeldMessage> heldBack;
QMutex heldBackLock;

QString indented(const QString &text)
{
    QString lines;
    // Blank lines are dropped: "a\n\nb" becomes "  a\n  b\n".
    for (const QString &line : text.trimmed().split(u'\n', Qt::SkipEmptyParts))
        lines += QStringLiteral("  %1\n").arg(line);
    return lines;
}

void handleStartMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // A prefix match, so subcategories such as qt.qpa.plugin count too; the category may be null.
    const bool platform = context.category && qstrncmp(context.category, "qt.qpa", 6) == 0;
    if (type != QtFatalMsg) {
        if (platform) {
            // Printed after all if the start goes on.
            const QMutexLocker locker(&heldBackLock);
            heldBack.append({type, QByteArray(context.category), text});
            return;
        }
        previousHandler(type, context, text);
        return;
    }
    // A fatal message gets here whatever its category.
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QStringList named;
    for (const char *name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"}) {
        const QString key = QString::fromLatin1(name);
        // A variable that is set but empty is still listed, as "DISPLAY=".
        if (environment.contains(key))
            named << QStringLiteral("%1=%2").arg(key, environment.value(key));
    }
    QString report =
        QStringLiteral("lexomir: нужен графический дисплей, а подключиться к нему не удалось");
    if (!named.isEmpty())
        report += QStringLiteral(" (%1)").arg(named.join(QStringLiteral(", ")));
    report += QStringLiteral(".\n") + howToRun(guardedProgram);
    report += QStringLiteral("Сообщение Qt:\n");
    {
        const QMutexLocker locker(&heldBackLock);
        for (const HeldMessage &held : std::as_const(heldBack))
            report += indented(QString::fromUtf8(held.category) + QStringLiteral(": ") + held.text);
    }
    report += indented(text);
    std::fputs(report.toLocal8Bit().constData(), stderr);
    // _Exit runs no destructors and need not flush streams, so the report is flushed by hand.
    std::fflush(stderr);
    // Qt would abort next; nothing has been written that needs an orderly end.
    std::_Exit(kNoDisplay);
}

} // namespace

QString missingDisplayText(const QStringList &arguments, const QProcessEnvironment &environment)
{
    if (!kDisplayMayBeMissing)
        return {};
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM"}) {
        // An empty value counts as unset; one non-empty variable is enough to let the start go
        // ahead, even if that display proves unreachable.
        if (!environment.value(QString::fromLatin1(name)).isEmpty())
            return {};
    }
    if (choosesPlatform(arguments))
        return {};
    return QStringLiteral("lexomir: нужен графический дисплей, а его нет: не заданы ни DISPLAY, "
                          "ни WAYLAND_DISPLAY.\n") +
           howToRun(programOf(arguments));
}

StartGuard::StartGuard(const QStringList &arguments)
{
    if (!kDisplayMayBeMissing)
        return;
    // Set before the handler is installed, because the handler reads it for its report.
    guardedProgram = programOf(arguments);
    previousHandler = qInstallMessageHandler(handleStartMessage);
}

StartGuard::~StartGuard()
{
    if (!kDisplayMayBeMissing)
        return;
    qInstallMessageHandler(previousHandler);
    QList<HeldMessage> held;
    {
        const QMutexLocker locker(&heldBackLock);
        // Taken out under the lock but replayed after it is released, so the earlier handler never
        // runs with the lock held.
        held.swap(heldBack);
    }
    // The start went on: Qt's warnings about it are as true as ever.
    for (const HeldMessage &message : std::as_const(held)) {
        // The context borrows the category's bytes from the held message, which outlives the call.
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        previousHandler(message.type, context, message.text);
    }
    // Cleared only now, as the replay above still calls it.
    previousHandler = nullptr;
}

} // namespace displaycheck
