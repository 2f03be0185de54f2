// Messages: the store's sentences, one function per kind of facts, and the
// field captions they name.
#include "Messages.h"

#include "Codec.h"

#include <QDir>
#include <QLocale>
#include <QStringList>

#include <cerrno>
#include <system_error>

namespace messages
{

namespace
{

using namespace failure;

// How much of a field's value a refusal quotes.
constexpr qsizetype kShownValueChars = 120;

// Names and items reach this unit as raw bytes of the dictionary, so a sentence passes the
// encoding carried by the same facts. Decoding with another one would show garbled letters for
// anything outside ASCII.
QString text(TextEncoding encoding, QByteArrayView bytes)
{
    return codec::toUnicode(encoding, bytes);
}

// For display alone: on Windows the slashes become backslashes, elsewhere the path stays as it is.
// The result goes into a sentence, not back into a file call.
QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// A field's items as one short line: «a; b», or «пусто».
QString shortText(TextEncoding encoding, const QList<QByteArray> &items)
{
    // The items are decoded first, so that the limit below counts characters of text and not
    // bytes, of which a Cyrillic letter takes two in UTF-8.
    QStringList texts;
    for (const QByteArray &item : items)
        texts.append(text(encoding, item));
    QString joined = texts.join(QStringLiteral("; "));
    // Reached by an empty list and also by a list of one empty item. Two empty items join to "; "
    // and are quoted as they are.
    if (joined.isEmpty())
        return QStringLiteral("пусто");
    // The limit is for the joined text, not for an item: 130 characters come out as the first 120
    // and "…", inside the quotation marks added below. Exactly 120 stay whole.
    if (joined.size() > kShownValueChars)
        joined = joined.left(kShownValueChars) + QStringLiteral("…");
    return QStringLiteral("«%1»").arg(joined);
}

// The character itself, as it was typed: a lone surrogate stays one.
QString characterText(char32_t code)
{
    // A code above 0xFFFF takes two UTF-16 units, which fromUcs4 makes: 0x1F600 becomes D83D DE00.
    // Anything lower fits one QChar and is put there directly, with no conversion that might
    // replace a surrogate half.
    return code > 0xFFFF ? QString::fromUcs4(&code, 1) : QString(QChar(char16_t(code)));
}

QString hexCode(char32_t code)
{
    // Padded to the usual four digits but not cut to them: a line feed gives "000A", a lone
    // surrogate "D83D", and 0x1F600 keeps its five digits as "1F600".
    return QString::number(uint(code), 16).toUpper().rightJustified(4, u'0');
}

// Whose line took the name, in the instrumental case the refusal puts it in:
// "словом «assistant»", "антонимами слова «ten»".
QString ownerText(const NameTaken &f)
{
    // There is no default here, so a compiler that warns about unhandled enumerators points to
    // this switch when Field gains one. None and Expression leave the switch and get the general
    // wording after it.
    switch (f.ownerField) {
    case Field::Word:
        return QStringLiteral("словом «%1»").arg(text(f.encoding, f.owner));
    case Field::Meaning:
        return QStringLiteral("значением слова «%1»").arg(text(f.encoding, f.owner));
    case Field::Synonyms:
        return QStringLiteral("синонимами слова «%1»").arg(text(f.encoding, f.owner));
    case Field::Antonyms:
        return QStringLiteral("антонимами слова «%1»").arg(text(f.encoding, f.owner));
    case Field::Explanation:
        return QStringLiteral("разъяснением выражения «%1»").arg(text(f.encoding, f.owner));
    case Field::None:
    case Field::Expression:
        break;
    }
    return QStringLiteral("другой записью словаря");
}

// The part of the entry that the name was for, as "название его значения «…»".
QString partOf(Field field)
{
    // The phrases end with a space because the NameTaken sentence sets them right before the
    // opening quotation mark. For the other fields the empty string leaves «название «…»» with
    // nothing between.
    switch (field) {
    case Field::Meaning:
        return QStringLiteral("его значения ");
    case Field::Synonyms:
        return QStringLiteral("его синонимов ");
    case Field::Antonyms:
        return QStringLiteral("его антонимов ");
    default:
        return QString();
    }
}

// "Слово" or "Выражение": the kind of the entry that \a field belongs to.
QString entryCaption(Field field)
{
    // Reduces a field to the kind of its entry: for Synonyms of a word the sentence has to start
    // with «Слово», not with «Синонимы». Both captions are neuter, so «не сохранено» after them
    // agrees with either.
    return fieldCaption(dict::isExpressionField(field) ? Field::Expression : Field::Word);
}

QString sentence(const CannotOpen &f)
{
    return QStringLiteral("Cannot open file %1").arg(native(f.path));
}

QString sentence(const CannotCreate &f)
{
    return QStringLiteral("Cannot create file %1").arg(native(f.path));
}

QString sentence(const CreateRefused &f)
{
    // The one sentence here that names no path: its wording is shared with callers that have just
    // an error number and no facts.
    return createErrorText(f.systemError, f.folderExists);
}

QString sentence(const DiskRefusedCopy &f)
{
    // Both values go in through one arg() call, which replaces the placeholders in a single pass:
    // a "%2" that happens to be part of the path stays text and does not swallow the reason.
    return QStringLiteral("Cannot create file %1: %2. Изменение не сохранено, файл оставлен как "
                          "был")
        .arg(native(f.path), systemErrorText(f.systemError));
}

QString sentence(const DiskRefusedLock &f)
{
    // Two paths are named because the file that failed is the lock, while the one the user knows,
    // and whose change is lost, is the dictionary.
    return QStringLiteral("Словарь «%1» не изменён: не удалось создать рядом с ним файл "
                          "блокировки «%2» — %3. Изменение не сохранено, файл оставлен как был")
        .arg(native(f.path), native(f.lockPath), systemErrorText(f.systemError));
}

QString sentence(const WriteFailed &)
{
    return QStringLiteral("Stream write error");
}

// Unlike the refusals around it, this reports a write that was done and lacks just the system's
// confirmation. The wording must therefore not say that the change was not saved, or the user
// would make it a second time.
QString sentence(const WrittenUnconfirmed &f)
{
    const QString file = native(f.path);
    // Stays empty for What::File, and that emptiness picks the shorter wording below, which names
    // no change.
    QString done;
    switch (f.what) {
    case WrittenUnconfirmed::What::File:
        break;
    case WrittenUnconfirmed::What::Change:
        // An empty name would select the wording for a whole file, so a change without a name is
        // called «изменение словаря» instead.
        done = f.change.isEmpty() ? changeName(Change::Other) : f.change;
        break;
    case WrittenUnconfirmed::What::Undo:
        done = QStringLiteral("отменено: %1").arg(f.change);
        break;
    case WrittenUnconfirmed::What::Redo:
        done = QStringLiteral("возвращено: %1").arg(f.change);
        break;
    }
    // Undoing the addition of «дом» gives: Записано в словарь «d.txt»: отменено: добавление слова
    // «дом». The warning about the disk is joined on after this, with its own full stop in front.
    const QString written = done.isEmpty()
                                ? QStringLiteral("Файл «%1» записан").arg(file)
                                : QStringLiteral("Записано в словарь «%1»: %2").arg(file, done);
    return written + QStringLiteral(". Но система не подтвердила, что запись дошла до диска: при "
                                    "внезапном отключении питания её можно потерять");
}

QString sentence(const FileTooLarge &f)
{
    // The Russian locale is named outright, so digits are grouped the same way whatever the
    // system's settings: 1000000 is shown as 1 000 000. The cast picks one of toString's integer
    // overloads regardless of the type of the limit.
    return QStringLiteral("Файл «%1» слишком велик: словарь может занимать не больше %2 байт")
        .arg(native(f.path), QLocale(QLocale::Russian).toString(qlonglong(f.limit)));
}

QString sentence(const TextTooLarge &)
{
    return QStringLiteral("The text is too large");
}

QString sentence(const DictionaryTooLarge &)
{
    return QStringLiteral("The dictionary is too large");
}

QString sentence(const FolderTakesNoCopy &f)
{
    // The folder is named beside the file because the obstacle is its permissions: the dictionary
    // itself may well be writable, yet a save needs a new file next to it.
    return QStringLiteral("Cannot create file %1: папка «%2» не позволяет создавать в ней файлы, а "
                          "словарь сохраняется только через новую копию рядом с ним, чтобы при "
                          "сбое не остаться записанным наполовину. Изменение не сохранено, файл "
                          "оставлен как был")
        .arg(native(f.path), native(f.folder));
}

QString sentence(const FolderTakesNoLock &f)
{
    // The lock file is needed as well as the copy, so here the change is refused before anything
    // is written. The text ends with a way out, since reading the dictionary still works in such a
    // folder.
    return QStringLiteral("Словарь «%1» нельзя изменить: папка «%2» не позволяет создавать в ней "
                          "файлы, а изменение сохраняется только через файл блокировки и новую "
                          "копию словаря рядом с ним. Изменение не сохранено, файл оставлен как "
                          "был. Словарь можно просматривать; чтобы изменять его, скопируйте его "
                          "в папку, где можно создавать файлы")
        .arg(native(f.path), native(f.folder));
}

QString sentence(const LockTaken &f)
{
    return QStringLiteral("Словарь «%1» сейчас изменяет другая программа (занят файл блокировки "
                          "«%2»). Повторите попытку позже.")
        .arg(native(f.path), native(f.lockPath));
}

QString sentence(const WaitCancelled &f)
{
    return QStringLiteral("Ожидание отменено: словарь «%1» занят другой программой, изменение не "
                          "сохранено")
        .arg(native(f.path));
}

QString sentence(const NotLoaded &f)
{
    return QStringLiteral("Словарь «%1» не был загружен, поэтому изменение в нём не сохранено: "
                          "файл оставлен как был. Откройте словарь заново и повторите.")
        .arg(native(f.path));
}

QString sentence(const InvalidName &f)
{
    using filenames::NameProblem;
    // Filled by the switch with the middle of the closing sentence, so the texts start in lower
    // case and carry no full stop.
    QString why;
    switch (f.why.problem) {
    // None shares the general wording so that a fact without a set problem still gives a whole
    // sentence, not an empty reason between the colon and the full stop.
    case NameProblem::None:
    case NameProblem::LeavesTheFolder:
        why =
            QStringLiteral("имя не может содержать знаки «/» и «\\» и не может быть «.» или «..»");
        break;
    case NameProblem::ControlCharacter:
        // Such a character has no visible form, so its decimal code is shown in its place: a tab
        // gives «код 9».
        why = QStringLiteral("имя не может содержать управляющие символы (код %1)")
                  .arg(f.why.character.unicode());
        break;
    case NameProblem::ForbiddenCharacter:
        why = QStringLiteral("имя не может содержать знак «%1»: Windows не допускает в именах "
                             "файлов знаков < > : \" / \\ | ? *")
                  .arg(f.why.character);
        break;
    case NameProblem::TrailingDotOrSpace:
        why = QStringLiteral("имя не может кончаться точкой или пробелом: Windows их отбрасывает");
        break;
    case NameProblem::ReservedDevice:
        why = QStringLiteral("имя «%1» Windows оставляет за устройством, и файла с таким именем "
                             "там не создать")
                  .arg(f.why.device);
        break;
    }
    // The name is shown as typed, not through native(): on Windows that would turn a "/" into "\"
    // and show a character that the user did not enter.
    return QStringLiteral("Недопустимое имя словаря «%1»: %2. Словарь не создан.").arg(f.name, why);
}

QString sentence(const HeldOpen &f)
{
    // With programs A and B this gives «другая программа (A, B)», with none known just «другая
    // программа». The noun stays singular in both cases, which «держит» and «Закройте её» in the
    // sentence depend on.
    const QString who =
        f.programs.isEmpty()
            ? QStringLiteral("другая программа")
            : QStringLiteral("другая программа (%1)").arg(f.programs.join(QStringLiteral(", ")));
    return QStringLiteral("Словарь «%1» не сохранён: файл держит открытым %2 и не даёт заменить "
                          "его. Закройте её и повторите. Изменение не сохранено, файл оставлен "
                          "как был")
        .arg(native(f.path), who);
}

QString sentence(const NotInCodePage &f)
{
    // None stands for text that belongs to no field. It has to be told apart here, because
    // fieldCaption() returns an empty string for it and the sentence would quote nothing.
    const QString where = f.field == Field::None
                              ? QStringLiteral("В тексте")
                              : QStringLiteral("В поле «%1»").arg(fieldCaption(f.field));
    // UTF-8 can hold any code point except the surrogates, so half a pair is the one case to word
    // for it. A lone half cannot be drawn, hence its code alone is shown, such as U+D83D.
    if (f.encoding == TextEncoding::Utf8)
        return QStringLiteral("%1 есть половина суррогатной пары U+%2 без второй половины: "
                              "такой знак нельзя записать в кодировке словаря UTF-8. Удалите "
                              "его.")
            .arg(where, hexCode(f.character));
    // The full stop at the end matters: the import sentence puts this whole text in its middle and
    // goes on with another sentence.
    return QStringLiteral("%1 есть символ «%2» (U+%3), которого нет в кодировке словаря "
                          "Windows-1251. Удалите или замените его.")
        .arg(where, characterText(f.character), hexCode(f.character));
}

QString sentence(const CannotRecode &f)
{
    // The entry is named when the line belongs to a word or an expression; for other lines the
    // line number is the one thing that leads the user there.
    QString where;
    if (f.entryField == Field::Word)
        where =
            QStringLiteral("в слове «%1» (строка %2)").arg(text(f.encoding, f.entry)).arg(f.line);
    else if (f.entryField == Field::Expression)
        where = QStringLiteral("в выражении «%1» (строка %2)")
                    .arg(text(f.encoding, f.entry))
                    .arg(f.line);
    else
        where = QStringLiteral("в строке %1").arg(f.line);
    // A combining mark is shown on a dotted circle, as character tables do:
    // on the quotation mark it would be lost.
    QString character = characterText(f.character);
    // A size of one keeps this to characters of a single UTF-16 unit, which QChar::isMark can
    // judge. U+0301 becomes the circle followed by the accent.
    if (character.size() == 1 && character.at(0).isMark())
        character.prepend(QChar(0x25CC));
    // The code is taken from the fact and not from the text just built, so the added circle does
    // not change the U+ number.
    return QStringLiteral("Словарь не переведён в Windows-1251: %1 есть символ «%2» (U+%3), "
                          "которого в этой кодировке нет. Файл не изменён.")
        .arg(where, character, hexCode(f.character));
}

QString sentence(const RecodeReadsBack &)
{
    // How this can come about: «Р°» in Windows-1251 is the bytes D0 B0, and the same two bytes are
    // the letter «а» in UTF-8. When all the lines happen to be valid like this, the bytes no
    // longer tell the encodings apart.
    return QStringLiteral("Словарь не переведён в Windows-1251: в этой кодировке его строки "
                          "оказались бы правильным текстом UTF-8, и при следующем открытии он "
                          "читался бы как словарь UTF-8. Файл не изменён.");
}

QString sentence(const LineBreak &f)
{
    // Anything that is not a line feed is called a carriage return, so the fact must carry one of
    // these two characters. They are shown as U+000A and U+000D.
    const bool lineFeed = f.character == u'\n';
    return QStringLiteral("В поле «%1» есть управляющий символ U+%2 (%3), который разорвал бы "
                          "запись в файле словаря. Удалите его.")
        .arg(fieldCaption(f.field), hexCode(f.character),
             lineFeed ? QStringLiteral("перевод строки") : QStringLiteral("возврат каретки"));
}

QString sentence(const EqualsInName &f)
{
    return QStringLiteral("%1 не может содержать знак «=»: в файле словаря этот знак отделяет "
                          "название от значения.")
        .arg(fieldCaption(f.field));
}

QString sentence(const NameTaken &f)
{
    // Traced for field Synonyms of «big» and the name «large», owned by the antonyms of «ten»:
    // Слово «big» не сохранено: название его синонимов «large» уже занято строкой «…» — антонимами
    // слова «ten».
    return QStringLiteral("%1 «%2» не сохранено: название %3«%4» уже занято строкой «%5» — %6. "
                          "Словарь не изменён.")
        .arg(entryCaption(f.field), text(f.encoding, f.entry), partOf(f.field),
             text(f.encoding, f.name), text(f.encoding, f.line), ownerText(f));
}

QString sentence(const BackLinkTaken &f)
{
    // The placeholder %1 stands twice and one argument fills both places: the name wanted and the
    // word that holds it are the same text.
    return QStringLiteral("Обратные связи не дополнены: название «%1» занято словом «%1». "
                          "Словарь не изменён.")
        .arg(text(f.encoding, f.name));
}

QString sentence(const BackLinkContradicts &f)
{
    return QStringLiteral("Обратные связи не дополнены: в списке слова «%1» после последнего «;» "
                          "стоит «%2», и с новыми связями оно стало бы и синонимом, и антонимом. "
                          "Словарь не изменён.")
        .arg(text(f.encoding, f.word), text(f.encoding, f.item));
}

QString sentence(const ChangedSinceCheck &f)
{
    return QStringLiteral("Словарь изменился после проверки (слово «%1»), поэтому обратные связи "
                          "не дополнены: файл оставлен как был. Проверьте словарь заново.")
        .arg(text(f.encoding, f.word));
}

QString sentence(const UndoRefused &f)
{
    // The flag picks the verb and the clause together, and they must stay paired: an undo depends
    // on the lines that the change wrote, a redo on the lines that it replaced.
    return QStringLiteral("Нельзя %1 %2: другая программа изменила в словаре строки, %3. Файл "
                          "оставлен как был.")
        .arg(f.redo ? QStringLiteral("вернуть") : QStringLiteral("отменить"), f.change,
             f.redo ? QStringLiteral("которые заменило это изменение")
                    : QStringLiteral("которые записало это изменение"));
}

QString sentence(const EditConflict &f)
{
    QStringList fields;
    for (const FieldNow &conflict : f.conflicts) {
        // The value shown is the one now in the dictionary, not the user's, whose own text is
        // still in the window. One conflict reads «Синонимы» (в словаре теперь «a; b»), and long
        // values are cut by shortText().
        fields.append(QStringLiteral("«%1» (в словаре теперь %2)")
                          .arg(fieldCaption(conflict.field), shortText(f.encoding, conflict.now)));
    }
    // Settles two words of the sentence, «поле»/«поля» and «его»/«их», which must agree in number.
    // The wording needs at least one conflict to list.
    const bool one = f.conflicts.size() == 1;
    return QStringLiteral("%1 «%2» не сохранено: пока окно было открыто, другая программа изменила "
                          "%3 %4, и вы тоже изменили %5. Словарь не изменён, ваши поля остались "
                          "как были. Чтобы записать свой вариант поверх, нажмите «Добавить» ещё "
                          "раз")
        .arg(entryCaption(f.entryField), text(f.encoding, f.name),
             one ? QStringLiteral("поле") : QStringLiteral("поля"),
             fields.join(QStringLiteral(", ")), one ? QStringLiteral("его") : QStringLiteral("их"));
}

QString sentence(const EditGone &f)
{
    // Same ending as for an edit conflict, since the answer is the same: pressing «Добавить» again
    // writes the user's version.
    return QStringLiteral("%1 «%2» не сохранено: пока окно было открыто, другая программа удалила "
                          "его из словаря. Словарь не изменён, ваши поля остались как были. Чтобы "
                          "записать его заново, нажмите «Добавить» ещё раз")
        .arg(entryCaption(f.entryField), text(f.encoding, f.name));
}

QString sentence(const NoSuchEntry &f)
{
    const bool word = !dict::isExpressionField(f.entryField);
    // Tells an entry that was seen in a list and has since gone («больше нет») from a name that
    // was simply not found («нет»). The name is a QString already, so it is not decoded here.
    if (f.wasListed) {
        return (word ? QStringLiteral("Слова «%1» в словаре больше нет")
                     : QStringLiteral("Выражения «%1» в словаре больше нет"))
            .arg(f.name);
    }
    return (word ? QStringLiteral("Слова «%1» в словаре нет")
                 : QStringLiteral("Выражения «%1» в словаре нет"))
        .arg(f.name);
}

QString sentence(const OutOfBounds &f)
{
    return QStringLiteral("List index out of bounds (%1)").arg(f.index);
}

// Where in a file to import: «Файл «…», строка N».
QString importPlace(const QString &path, qsizetype line)
{
    return QStringLiteral("Файл «%1», строка %2").arg(native(path)).arg(line);
}

QString importReason(const ImportRefused &f)
{
    // The kind of the entry chooses the nouns below. They are needed in different cases, genitive
    // in ofEntry and nominative where a reason starts with the noun, so the capitalised field
    // captions cannot serve.
    const bool expression = dict::isExpressionField(f.field);
    const QString ofEntry = expression ? QStringLiteral("выражения") : QStringLiteral("слова");
    // Column names in lower case, as the columns of the imported table are called. They differ
    // from fieldCaption(): the last one is «пояснение» here and «Разъяснение» there.
    const auto columnName = [](Field column) {
        switch (column) {
        case Field::Meaning:
            return QStringLiteral("значение");
        case Field::Synonyms:
            return QStringLiteral("синонимы");
        case Field::Antonyms:
            return QStringLiteral("антонимы");
        default:
            return QStringLiteral("пояснение");
        }
    };
    using Reason = ImportRefused::Reason;
    // Each reason starts in lower case after the colon of the sentence that holds it and brings
    // its own full stop, because «Ничего не импортировано» follows directly.
    switch (f.reason) {
    case Reason::UnclosedQuote:
        return QStringLiteral("кавычка, открытая здесь, не закрыта до конца файла.");
    case Reason::TextAfterQuote:
        return QStringLiteral("после закрывающей кавычки идёт «%1», а не разделитель или конец "
                              "строки.")
            .arg(f.text);
    case Reason::FirstRowColumns:
        return QStringLiteral("столбцов %1, а нужно 2 (слово и значение) или 6 (вид, имя, "
                              "значение, синонимы, антонимы, пояснение).")
            .arg(f.count);
    case Reason::ColumnCount:
        // Here expected is the number of columns in the first row, which sets the count for the
        // rows after it: four columns after a first row of two give «столбцов 4, а в первой строке
        // 2».
        return QStringLiteral("столбцов %1, а в первой строке %2.").arg(f.count).arg(f.expected);
    case Reason::NoName:
        return QStringLiteral("%1 без названия: пустое название в словаре не хранится.")
            .arg(expression ? QStringLiteral("выражение") : QStringLiteral("слово"));
    case Reason::LineBreakInName:
        // The name is quoted on one line: the breaks become spaces in a copy, as the facts are
        // const. A CR LF pair turns into two spaces.
        return QStringLiteral("в названии %1 «%2» есть перевод строки: в файле словаря он "
                              "разорвал бы запись.")
            .arg(ofEntry, QString(f.text).replace(u'\n', u' ').replace(u'\r', u' '));
    case Reason::EqualsInName:
        return QStringLiteral("в названии %1 «%2» есть знак «=»: в файле словаря этот знак "
                              "отделяет название от значения.")
            .arg(ofEntry, f.text);
    case Reason::UnknownKind:
        return QStringLiteral("вид записи «%1» не «слово» и не «выражение».").arg(f.text);
    // The last word is the opposite kind to the entry's: for an expression with synonyms filled in
    // it reads «у выражения «…» заполнен столбец «синонимы», а он только для слов».
    case Reason::WrongColumn:
        return QStringLiteral("у %1 «%2» заполнен столбец «%3», а он только для %4.")
            .arg(ofEntry, f.text, columnName(f.column),
                 expression ? QStringLiteral("слов") : QStringLiteral("выражений"));
    case Reason::NoExplanation:
        return QStringLiteral("у выражения «%1» нет пояснения, а выражение без пояснения в "
                              "словаре не хранится.")
            .arg(f.text);
    // In this case expected holds a line number, that of the earlier entry with the same name, and
    // not a count of columns as for ColumnCount.
    case Reason::Twice:
        return QStringLiteral("%1 «%2» уже есть в строке %3 этого файла.")
            .arg(expression ? QStringLiteral("выражение") : QStringLiteral("слово"), f.text)
            .arg(f.expected);
    }
    // The cases above all return. This satisfies the compiler and gives an empty reason for a
    // value outside the enumeration.
    return QString();
}

QString sentence(const ImportRefused &f)
{
    return QStringLiteral("%1: %2 Ничего не импортировано")
        .arg(importPlace(f.path, f.line), importReason(f));
}

QString sentence(const ImportNotInCodePage &f)
{
    // The refusal for the character is the complete sentence made by the NotInCodePage overload,
    // set after the place and the entry's name. That overload has to be declared above this one.
    return QStringLiteral("%1, %2 «%3»: %4 Ничего не импортировано")
        .arg(importPlace(f.path, f.line),
             dict::isExpressionField(f.entryField) ? QStringLiteral("выражение")
                                                   : QStringLiteral("слово"),
             f.name, sentence(f.character));
}

QString sentence(const ImportNameTaken &f)
{
    // Wraps the NameTaken sentence whole, so a change to its wording shows up in imports too. What
    // is added is the place in the imported file.
    return QStringLiteral("%1: %2 Ничего не импортировано")
        .arg(importPlace(f.path, f.line), sentence(f.taken));
}

QString sentence(const FolderNotMade &f)
{
    return QStringLiteral("Не удалось создать папку «%1» для экспорта").arg(native(f.folder));
}

QString sentence(const ExportTooLarge &f)
{
    const QLocale russian(QLocale::Russian);
    // Size and limit are both grouped by the Russian locale, so that the two long numbers can be
    // compared by eye.
    return QStringLiteral(
               "Словарь не вмещается в %1: его текст занял бы %2 байт, а можно не больше "
               "%3")
        .arg(f.format == ExportTooLarge::Format::Dictzip
                 ? QStringLiteral("файл dictzip словаря StarDict")
                 : QStringLiteral("архив расширения"),
             russian.toString(qlonglong(f.size)), russian.toString(qlonglong(f.limit)));
}

} // namespace

QString fieldCaption(dict::Field field)
{
    // None, the one field without a caption, leaves the switch for the empty string at the end. A
    // caller that may have None must check for it before putting the caption in quotation marks.
    switch (field) {
    case Field::Word:
        return QStringLiteral("Слово");
    case Field::Meaning:
        return QStringLiteral("Значение");
    case Field::Synonyms:
        return QStringLiteral("Синонимы");
    case Field::Antonyms:
        return QStringLiteral("Антонимы");
    case Field::Expression:
        return QStringLiteral("Выражение");
    case Field::Explanation:
        return QStringLiteral("Разъяснение");
    case Field::None:
        break;
    }
    return QString();
}

QString describe(const failure::Facts &facts)
{
    // The generic lambda is instantiated for each type that Facts can hold, and overload
    // resolution picks its sentence() at compile time. A new kind of failure therefore needs an
    // overload of its own, declared above this function: the fact types live in another namespace,
    // so a later one would not be found.
    return std::visit([](const auto &f) { return sentence(f); }, facts);
}

QString createErrorText(int errorNumber, bool folderExists)
{
    // The enumerators of std::errc have the values of the matching errno macros, so the number can
    // be cast and compared by portable names.
    switch (std::errc(errorNumber)) {
    case std::errc::no_such_file_or_directory:
        // A missing folder on the way is a bad path; a missing file at its end
        // (a dangling link, say) is a missing file.
        return folderExists ? QStringLiteral("File not found") : QStringLiteral("Invalid filename");
    case std::errc::not_a_directory:
        return QStringLiteral("Invalid filename");
    case std::errc::too_many_files_open:
    case std::errc::too_many_files_open_in_system:
        return QStringLiteral("Too many open files");
    // Different obstacles with one answer for the user: missing rights, a read-only disk, or a
    // folder that already stands under the file's name.
    case std::errc::permission_denied:
    case std::errc::operation_not_permitted:
    case std::errc::read_only_file_system:
    case std::errc::is_a_directory:
        return QStringLiteral("File access denied");
    default:
        // The raw number is kept so that a rare error can still be looked up. Zero ends here as
        // well, as "I/O error 0".
        return QStringLiteral("I/O error %1").arg(errorNumber);
    }
}

QString systemErrorText(int error)
{
    // Returns the end of a longer sentence: lower case, without a full stop, ready to follow a
    // colon or a dash.
    switch (error) {
    case 0:
        return QStringLiteral("система не назвала причину");
    case ENOSPC:
        return QStringLiteral("на диске не осталось свободного места");
#ifdef EDQUOT
    // Not every C library defines EDQUOT, hence the guard around it. Where it is missing, a quota
    // error would be reported by its number in the default case.
    case EDQUOT:
        return QStringLiteral("исчерпана дисковая квота пользователя");
#endif
    case EIO:
        return QStringLiteral("ошибка ввода-вывода: диск не смог записать данные");
    case EFBIG:
        return QStringLiteral("файл превысил наибольший размер, разрешённый программе");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("открыто слишком много файлов");
    case ENAMETOOLONG:
        return QStringLiteral("слишком длинное имя файла");
    // Worded for the creation of a file, where a denied permission is that of the folder. The text
    // would mislead after a failure to open an existing file.
    case EACCES:
    case EPERM:
        return QStringLiteral("нет прав создавать файлы в этой папке");
    case EROFS:
        return QStringLiteral("диск доступен только для чтения");
    default:
        return QStringLiteral("система ответила ошибкой %1").arg(error);
    }
}

QString changeName(Change change, const QString &name)
{
    // The names are nouns whose nominative and accusative look alike, because they are used both
    // ways: «отменено: добавление слова…» and «Нельзя отменить добавление слова…». A new name has
    // to fit both places, and to start in lower case.
    switch (change) {
    case Change::AddWord:
        return QStringLiteral("добавление слова «%1»").arg(name);
    case Change::ChangeWord:
        return QStringLiteral("изменение слова «%1»").arg(name);
    case Change::DeleteWord:
        return QStringLiteral("удаление слова «%1»").arg(name);
    case Change::AddExpression:
        return QStringLiteral("добавление выражения «%1»").arg(name);
    case Change::ChangeExpression:
        return QStringLiteral("изменение выражения «%1»").arg(name);
    case Change::DeleteExpression:
        return QStringLiteral("удаление выражения «%1»").arg(name);
    case Change::AddBackLinks:
        return QStringLiteral("дополнение обратных связей");
    case Change::Convert:
        // No quotation marks here, unlike the other names: the argument is an encoding such as
        // UTF-8, not an entry or a file.
        return QStringLiteral("перевод словаря в %1").arg(name);
    case Change::Import:
        return QStringLiteral("импорт из «%1»").arg(name);
    case Change::Other:
        break;
    }
    return QStringLiteral("изменение словаря");
}

QString leftOutText(const exchange::LeftOut &left, TextEncoding encoding)
{
    using Why = exchange::LeftOut::Why;
    // Decoded once for the cases below. EmptyName does not use it, having nothing to quote.
    const QString name = text(encoding, left.name);
    switch (left.why) {
    case Why::EmptyName:
        return QStringLiteral(
            "Не вошла статья с пустым именем: в этом формате у статьи должен быть "
            "заголовок");
    case Why::NameTooLong:
        // The limit counts bytes in UTF-8, whatever the dictionary's own encoding: a Cyrillic
        // letter takes two, so a name of 130 such letters is already over a limit of 255.
        return QStringLiteral("Не вошло «%1»: имя длиннее %2 байт в UTF-8, больше, чем вмещает "
                              "этот формат")
            .arg(name)
            .arg(left.limit);
    case Why::BarInName:
        return QStringLiteral("Не вошло «%1»: знак «|» в слове разделяет поля тезауруса").arg(name);
    case Why::BarInItem:
        // Here the loss is a single synonym or antonym of the word, so both are named, the item
        // first.
        return QStringLiteral("Не вошёл синоним или антоним «%1» слова «%2»: знак «|» в нём "
                              "разделяет поля тезауруса")
            .arg(text(encoding, left.item), name);
    }
    return QString();
}

} // namespace messages

// Made here so that every error's text is this unit's.
StoreError::StoreError(Kind kind, failure::Facts facts)
    : kind_(kind), facts_(std::move(facts)), message_(messages::describe(facts_)),
      utf8_(message_.toUtf8())
{
}
