#include "LexomirApplication.h"

int main(int argc, char *argv[])
{
    LexomirApplication app(argc, argv);
    ProgramWindows windows;
    windows.main.show();
    return app.exec();
}
