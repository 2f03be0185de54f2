/*
 * Stores the two names in Qt's statics and joins them for captions, so setNames() must run before
 * title().
 */
#include "ProgramName.h"

#include <QCoreApplication>

namespace programname
{

void setNames()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Veltrano"));
    QCoreApplication::setApplicationName(QStringLiteral("Lexomir"));
}

QString title()
{
    return QCoreApplication::organizationName() + QLatin1Char(' ') +
           QCoreApplication::applicationName();
}

} // namespace programname
