// lexomir-bench: drives the real windows on a dictionary file and prints
// figures, one line each, for comparison with a yardstick run beside it.
//
//   lexomir-bench open FILE    start-up on FILE: words=N expressions=M ms=T
//   lexomir-bench search FILE  incremental search: keystroke_us_p50/p99, walk_us
//   lexomir-bench list FILE    the entries both lists show, in UTF-8
//   lexomir-bench add FILE     20 presses of "Добавить": add_ms_p50

#include "AddU.h"
#include "MainU.h"
#include "ui_AddU.h"
#include "ui_MainU.h"

#include "store/Cp1251.h"
#include "store/SortedNames.h"
#include "WordListModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: lexomir-bench open|search|list|add FILE\n");
    return 2;
}

template <class T>
T percentile(std::vector<T> values, double p)
{
    if (values.empty())
        return T{};
    std::sort(values.begin(), values.end());
    const auto at = std::size_t(p * double(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

// Start-up exactly as the program does it: the file is the remembered
// dictionary, and creating the main window loads it and fills both lists.
std::unique_ptr<TMain> openMain(const QString &file, const QString &settingsDir, qint64 *ms)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir);
    QSettings(QStringLiteral("Veltrano"), QStringLiteral("Lexomir"))
        .setValue(QStringLiteral("LastDict"), file);
    QElapsedTimer timer;
    timer.start();
    auto main = std::make_unique<TMain>();
    if (ms)
        *ms = timer.elapsed();
    return main;
}

int benchOpen(const QString &file, const QString &settingsDir)
{
    qint64 ms = 0;
    auto main = openMain(file, settingsDir, &ms);
    std::printf("words=%d expressions=%d ms=%lld\n", main->wordListModel()->rowCount(),
                main->virListModel()->rowCount(), static_cast<long long>(ms));
    return 0;
}

int benchSearch(const QString &file, const QString &settingsDir)
{
    auto main = openMain(file, settingsDir, nullptr);
    main->show();
    QApplication::processEvents();
    const SortedNames &names = main->wordListModel()->names();
    if (names.count() == 0) {
        std::fprintf(stderr, "no words in %s\n", qPrintable(file));
        return 1;
    }
    QLineEdit *edit = main->ui->WordEdit;
    std::mt19937 rng(20261215);
    std::uniform_int_distribution<qsizetype> pick(0, names.count() - 1);
    std::vector<double> keystrokes;
    QElapsedTimer timer;
    for (int n = 0; n < 1000; ++n) {
        const QString word = cp1251::toUnicode(names.at(pick(rng)));
        edit->clear();
        for (qsizetype k = 1; k <= word.size(); ++k) {
            const QString prefix = word.left(k);
            timer.start();
            edit->setText(prefix);
            keystrokes.push_back(double(timer.nsecsElapsed()) / 1000.0);
        }
        QApplication::processEvents();
    }
    // The yardstick: one pass over every entry, comparing each with a prefix
    // that no entry begins with, so that the pass runs to the end.
    const QByteArray prefix("\x01\x02");
    timer.start();
    qsizetype hits = 0;
    for (qsizetype i = 0; i < names.count(); ++i)
        hits += names.at(i).startsWith(prefix) ? 1 : 0;
    const double walk = double(timer.nsecsElapsed()) / 1000.0;
    std::printf("keystroke_us_p50=%.1f keystroke_us_p99=%.1f walk_us=%.1f%s\n",
                percentile(keystrokes, 0.50), percentile(keystrokes, 0.99), walk,
                hits ? " (walk matched)" : "");
    return 0;
}

int benchList(const QString &file, const QString &settingsDir)
{
    auto main = openMain(file, settingsDir, nullptr);
    QTextStream out(stdout);
    out.setEncoding(QStringConverter::Utf8);
    auto dump = [&out](const QAbstractItemModel *model) {
        for (int row = 0; row < model->rowCount(); ++row)
            out << model->data(model->index(row, 0)).toString() << '\n';
    };
    out << "[words]\n";
    dump(main->ui->WordList->model());
    out << "[expressions]\n";
    dump(main->ui->VirList->model());
    out.flush();
    return 0;
}

int benchAdd(const QString &file, const QString &settingsDir)
{
    auto main = openMain(file, settingsDir, nullptr);
    TAdd add;
    std::vector<double> times;
    QElapsedTimer timer;
    for (int n = 0; n < 20; ++n) {
        add.ui->WordEdit1->setText(QStringLiteral("замерслово%1").arg(n));
        add.ui->DescMemo1->setPlainText(QStringLiteral("слово для замера\nвторая строка"));
        add.ui->SinMemo->setPlainText(QStringLiteral("синоним"));
        add.ui->AntMemo->setPlainText(QString());
        timer.start();
        add.ui->AddBtn->click();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("add_ms_p50=%.1f\n", percentile(times, 0.50));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 3)
        return usage();
    QTemporaryDir settingsDir;
    const QString command = args[1];
    const QString file = args[2];
    if (command == QLatin1String("open"))
        return benchOpen(file, settingsDir.path());
    if (command == QLatin1String("search"))
        return benchSearch(file, settingsDir.path());
    if (command == QLatin1String("list"))
        return benchList(file, settingsDir.path());
    if (command == QLatin1String("add"))
        return benchAdd(file, settingsDir.path());
    return usage();
}
