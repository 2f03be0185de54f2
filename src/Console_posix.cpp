/*
 * Prints text in the locale's 8-bit encoding, adding no line break.
 */
#include "Console.h"

#include <cstdio>

namespace console
{

void write(const QString &text, bool error)
{
    std::fputs(text.toLocal8Bit().constData(), error ? stderr : stdout);
}

} // namespace console
