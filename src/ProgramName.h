#pragma once

// The program's names, written once: Qt carries them from here as
// QCoreApplication::organizationName() and applicationName(), which place
// the per-user settings, and every caption that names the program is made
// of them.

#include <QString>

namespace programname
{

/// Names the program for Qt: organisation "Veltrano", application "Lexomir".
/// The names are Qt's statics, so a run that makes no application object
/// (the command line's answers) or another kind of one (an export without
/// a display) is named too.
void setNames();

/// "Veltrano Lexomir": the organisation and the program, as every message
/// box's caption and the About box name them.
QString title();

} // namespace programname
