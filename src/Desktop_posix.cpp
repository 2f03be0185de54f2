#include "Desktop.h"

#include <cstdio>

namespace desktop
{

void writeToTerminal(const QString &text, bool error)
{
    std::fputs(text.toLocal8Bit().constData(), error ? stderr : stdout);
}

void markRunning()
{
    // Nothing asks: a package manager replaces a running program's files safely.
}

} // namespace desktop
