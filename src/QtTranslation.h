#pragma once

/// Installs Qt's own Russian translation, so that Qt's standard dialogs (the
/// open-file dialog above all) speak the language of the rest of the program.
/// Looks in Qt's translations folder first, then in "translations" beside the
/// program and beside the program itself, where a platform without a system
/// copy ships one. Needs the application object. Returns false when no copy is
/// found; the standard dialogs then stay in English.
bool installQtTranslation();

/// Makes Russian (Russia) the default locale whatever the system's, so that
/// numbers and dates that Qt formats for the windows (the open-file dialog's
/// sizes and dates among them) follow the language of the windows.
void useRussianLocale();
