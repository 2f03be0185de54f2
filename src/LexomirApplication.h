#pragma once

#include "AboutU.h"
#include "AddU.h"
#include "AddVirU.h"
#include "MainU.h"

#include <QApplication>
#include <QIcon>

/// The program's icon in every size that an install puts into the icon theme.
QIcon programIcon();

/// The program's application object: it names the program for the per-user
/// settings, carries its icon, and is the last safety net for a failure that
/// slips past a handler's guard.
class LexomirApplication : public QApplication
{
  public:
    LexomirApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

/// The four windows in the order the program creates them; the main window
/// loads the remembered dictionary as it is created, or \a startFile, when
/// given, as "Открыть словарь" would.
struct ProgramWindows {
    explicit ProgramWindows(const QString &startFile = {}) : main(nullptr, startFile) {}

    TMain main;
    TAdd add{main.session(), &main};
    TAbout about{&main};
    TAddVir addVir{main.session(), &main};
};
