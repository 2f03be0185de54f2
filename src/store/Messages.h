#pragma once

// Messages: every sentence of the store that the user reads, made in one
// place from a failure's facts, and the captions of an entry's fields that
// those sentences and the windows name them by. Nothing else in the store
// words a failure or decodes a name to build one.
//
// The texts a save, a load and a new dictionary fail with ("Cannot open
// file …", "Cannot create file …", "Stream write error", the system's error
// texts, "List index out of bounds (…)") are the program's fixed wording and
// stay in English; the rest is Russian, as the windows are.

#include "Field.h"
#include "StoreError.h"
#include "export/ExportOutput.h"

#include <QString>

namespace messages
{

/// The caption of \a field as the entry dialogs show it, without the colon:
/// «Слово», «Значение», «Синонимы», «Антонимы», «Выражение», «Разъяснение»;
/// empty for None.
QString fieldCaption(dict::Field field);

/// The message of a failure with \a facts: the text of the error box.
QString describe(const failure::Facts &facts);

/// The text for the C library's error number \a errorNumber when a new
/// dictionary cannot be created: "File not found", "Invalid filename" (also
/// a missing folder, as \a folderExists tells), "Too many open files",
/// "File access denied", or "I/O error <code>".
QString createErrorText(int errorNumber, bool folderExists);

/// What the system said, in Russian, for the error number \a error (errno's
/// names; 0 when it named none) of a call that makes or writes a file: no
/// space left on the disk, a quota used up, an I/O error, and so on.
QString systemErrorText(int error);

/// What a change did, as undo names it in the menu and in its refusals.
enum class Change {
    Other, ///< a change of no known kind: «изменение словаря»
    AddWord,
    ChangeWord,
    DeleteWord,
    AddExpression,
    ChangeExpression,
    DeleteExpression,
    AddBackLinks,
    Convert, ///< the whole dictionary into another encoding, named by \a name
    Import,  ///< entries from the file named \a name
};

/// The name of a change (\a name the entry's, not used by Other and
/// AddBackLinks; an encoding's for Convert): «добавление слова «дом»»,
/// «дополнение обратных связей», «перевод словаря в UTF-8», «импорт из
/// «words.csv»».
QString changeName(Change change, const QString &name = {});

/// What an export left out and why: «Не вошло «дом»: …».
QString leftOutText(const exchange::LeftOut &left, TextEncoding encoding);

} // namespace messages
