// The store's sentences, each once and word for word, made from facts; the
// tests of the other units ask the facts.

#include "StoreTestSupport.h"
#include "store/Messages.h"

#include <QDir>
#include <QLocale>

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

using dict::Field;
using storetest::cp;

namespace
{

// Table test of `messages::describe`: a row pairs a facts value with the whole sentence expected
// from it, and the loop at the end compares the two as complete strings. Quotation marks, dashes,
// non-breaking spaces and a missing final full stop therefore count as much as the words, so
// changing a sentence means changing its row too. `CannotOpen{}` shows how strict this is: with no
// path given, the expected text is still "Cannot open file " with its trailing space. Where
// several rows use one kind of failure, they differ in the member that selects another wording.
TEST(Messages, WordEveryFailureFromItsFacts)
{
    // Paths with "/" show as the system writes them, in the fixed English
    // texts too: a Windows user reads "C:\\…".
    const QString path = QStringLiteral("/d/слова.dic");
    // The facts carry `path` as it stands, while the expected sentences carry `shown`, so a row
    // with a path also checks that `describe` converts it. The two strings differ on Windows only,
    // where "/d/слова.dic" becomes "\d\слова.dic"; elsewhere `toNativeSeparators` returns its
    // input unchanged.
    const QString shown = QDir::toNativeSeparators(path);
    // The two failures about a folder that takes no files receive the folder as a fact of its own,
    // beside the path, and both must show in native form. Their sentences are filled by one
    // `arg(shown, folder)` call, which replaces %1 and %2 in a single pass, so a percent sign
    // inside the first value cannot be mistaken for the second placeholder.
    const QString folder = QDir::toNativeSeparators(QStringLiteral("/d"));
    // An aggregate, so the rows below fill it by position: name, facts, sentence. Reordering the
    // members means reordering the table.
    struct Case {
        // Tells what sets a row apart from its neighbours, and is the text a failed comparison is
        // traced by. Keep it distinct: several rows share one failure type, and the type alone
        // would not tell which of them broke.
        const char *name;
        // The rows put different `failure` structs here, so each must convert to `Facts`
        // implicitly. Members left out at the end of a struct take their defaults, and some rows
        // test just that. `NoSuchEntry{Field::Word, "кот"}` gives "Слова «кот» в словаре нет",
        // while a third member of true adds "больше", for an entry that was listed and has since
        // gone.
        failure::Facts facts;
        // Written out by hand rather than put together from other `messages` functions, so a wrong
        // caption or ending cannot hide on both sides of the comparison. Numbers need care: the
        // limit 2147483647 goes through `QLocale` for Russian and takes whatever grouping Qt's
        // locale data gives, while the dictzip row spells its separators as U+00A0, so ordinary
        // spaces there would fail.
        QString sentence;
    };
    // Neighbouring rows mark where the wording turns. One conflicting field gives "поле" and
    // "изменили его"; two give "поля" and "изменили их", with values joined as «изба; хата» and an
    // emptied field shown as "пусто" without quotation marks. A long value is cut: 130 letters "a"
    // go in, and 120 of them followed by "…" are expected. In `NameTaken` the wanted name and the
    // line that holds it are separate members because they may differ in case, as «домDesc» and
    // «домDESC» do, and the sentence quotes both spellings.
    const Case cases[] = {
        {"a file that cannot be read", failure::CannotOpen{path},
         QStringLiteral("Cannot open file ") + shown},
        {"no dictionary to read", failure::CannotOpen{}, QStringLiteral("Cannot open file ")},
        {"a file that cannot be created", failure::CannotCreate{path},
         QStringLiteral("Cannot create file ") + shown},
        {"a new dictionary the system refused",
         failure::CreateRefused{path, int(std::errc::permission_denied), true},
         QStringLiteral("File access denied")},
        {"a copy the full disk refused", failure::DiskRefusedCopy{path, ENOSPC},
         QStringLiteral("Cannot create file %1: на диске не осталось свободного места. "
                        "Изменение не сохранено, файл оставлен как был")
             .arg(shown)},
        {"a lock file the failing disk refused",
         failure::DiskRefusedLock{path, QStringLiteral("/d/слова.dic.lock"), EIO},
         QStringLiteral("Словарь «%1» не изменён: не удалось создать рядом с ним файл блокировки "
                        "«%2» — ошибка ввода-вывода: диск не смог записать данные. Изменение не "
                        "сохранено, файл оставлен как был")
             .arg(shown, QDir::toNativeSeparators(QStringLiteral("/d/слова.dic.lock")))},
        {"a write failed part way", failure::WriteFailed{}, QStringLiteral("Stream write error")},
        {"a file written, unconfirmed",
         failure::WrittenUnconfirmed{path, failure::WrittenUnconfirmed::What::File, {}},
         QStringLiteral("Файл «%1» записан. Но система не подтвердила, что запись дошла до "
                        "диска: при внезапном отключении питания её можно потерять")
             .arg(shown)},
        {"a change written, unconfirmed",
         failure::WrittenUnconfirmed{path, failure::WrittenUnconfirmed::What::Change,
                                     QStringLiteral("удаление слова «кот»")},
         QStringLiteral("Записано в словарь «%1»: удаление слова «кот». Но система не "
                        "подтвердила, что запись дошла до диска: при внезапном отключении "
                        "питания её можно потерять")
             .arg(shown)},
        {"a change of no name written, unconfirmed",
         failure::WrittenUnconfirmed{path, failure::WrittenUnconfirmed::What::Change, {}},
         QStringLiteral("Записано в словарь «%1»: изменение словаря. Но система не "
                        "подтвердила, что запись дошла до диска: при внезапном отключении "
                        "питания её можно потерять")
             .arg(shown)},
        {"an undo written, unconfirmed",
         failure::WrittenUnconfirmed{path, failure::WrittenUnconfirmed::What::Undo,
                                     QStringLiteral("удаление слова «кот»")},
         QStringLiteral("Записано в словарь «%1»: отменено: удаление слова «кот». Но система "
                        "не подтвердила, что запись дошла до диска: при внезапном отключении "
                        "питания её можно потерять")
             .arg(shown)},
        {"a redo written, unconfirmed",
         failure::WrittenUnconfirmed{path, failure::WrittenUnconfirmed::What::Redo,
                                     QStringLiteral("удаление слова «кот»")},
         QStringLiteral("Записано в словарь «%1»: возвращено: удаление слова «кот». Но "
                        "система не подтвердила, что запись дошла до диска: при внезапном "
                        "отключении питания её можно потерять")
             .arg(shown)},
        {"a file too large", failure::FileTooLarge{path, 2147483647},
         QStringLiteral("Файл «%1» слишком велик: словарь может занимать не больше %2 байт")
             .arg(shown, QLocale(QLocale::Russian).toString(2147483647LL))},
        {"a text too large", failure::TextTooLarge{}, QStringLiteral("The text is too large")},
        {"lines grown too large", failure::DictionaryTooLarge{},
         QStringLiteral("The dictionary is too large")},
        {"a folder that takes no copy", failure::FolderTakesNoCopy{path, QStringLiteral("/d")},
         QStringLiteral("Cannot create file %1: папка «%2» не позволяет создавать в ней "
                        "файлы, а словарь сохраняется только через новую копию рядом с ним, "
                        "чтобы при сбое не остаться записанным наполовину. Изменение не "
                        "сохранено, файл оставлен как был")
             .arg(shown, folder)},
        {"a folder that takes no lock", failure::FolderTakesNoLock{path, QStringLiteral("/d")},
         QStringLiteral("Словарь «%1» нельзя изменить: папка «%2» не позволяет создавать в ней "
                        "файлы, а изменение сохраняется только через файл блокировки и новую "
                        "копию словаря рядом с ним. Изменение не сохранено, файл оставлен как "
                        "был. Словарь можно просматривать; чтобы изменять его, скопируйте его в "
                        "папку, где можно создавать файлы")
             .arg(shown, folder)},
        {"a lock another program holds",
         failure::LockTaken{path, QStringLiteral("/d/слова.dic.lock")},
         QStringLiteral("Словарь «%1» сейчас изменяет другая программа (занят файл блокировки "
                        "«%2»). Повторите попытку позже.")
             .arg(shown, QDir::toNativeSeparators(QStringLiteral("/d/слова.dic.lock")))},
        {"a wait given up", failure::WaitCancelled{path},
         QStringLiteral("Ожидание отменено: словарь «%1» занят другой программой, изменение не "
                        "сохранено")
             .arg(shown)},
        {"lines never loaded", failure::NotLoaded{path},
         QStringLiteral("Словарь «%1» не был загружен, поэтому изменение в нём не сохранено: "
                        "файл оставлен как был. Откройте словарь заново и повторите.")
             .arg(shown)},
        {"a name that leaves the folder", failure::InvalidName{QStringLiteral("../x"), {}},
         QStringLiteral("Недопустимое имя словаря «../x»: имя не может содержать знаки «/» и "
                        "«\\» и не может быть «.» или «..». Словарь не создан.")},
        {"a name Windows keeps for a device",
         failure::InvalidName{QStringLiteral("nul.txt"),
                              {filenames::NameProblem::ReservedDevice, {}, QStringLiteral("nul")}},
         QStringLiteral("Недопустимое имя словаря «nul.txt»: имя «nul» Windows оставляет за "
                        "устройством, и файла с таким именем там не создать. Словарь не создан.")},
        {"a character Windows refuses",
         failure::InvalidName{QStringLiteral("a?b"),
                              {filenames::NameProblem::ForbiddenCharacter, u'?', {}}},
         QStringLiteral("Недопустимое имя словаря «a?b»: имя не может содержать знак «?»: Windows "
                        "не допускает в именах файлов знаков < > : \" / \\ | ? *. Словарь не "
                        "создан.")},
        {"a control character",
         failure::InvalidName{QStringLiteral("a\tb"),
                              {filenames::NameProblem::ControlCharacter, u'\t', {}}},
         QStringLiteral("Недопустимое имя словаря «a\tb»: имя не может содержать управляющие "
                        "символы (код 9). Словарь не создан.")},
        {"a trailing dot",
         failure::InvalidName{QStringLiteral("a."),
                              {filenames::NameProblem::TrailingDotOrSpace, {}, {}}},
         QStringLiteral("Недопустимое имя словаря «a.»: имя не может кончаться точкой или "
                        "пробелом: Windows их отбрасывает. Словарь не создан.")},
        {"a file another program holds open", failure::HeldOpen{path, {}},
         QStringLiteral("Словарь «%1» не сохранён: файл держит открытым другая программа и не "
                        "даёт заменить его. Закройте её и повторите. Изменение не сохранено, "
                        "файл оставлен как был")
             .arg(shown)},
        {"a file that a named program holds open",
         failure::HeldOpen{path, {QStringLiteral("Блокнот"), QStringLiteral("Word")}},
         QStringLiteral("Словарь «%1» не сохранён: файл держит открытым другая программа "
                        "(Блокнот, Word) и не даёт заменить его. Закройте её и повторите. "
                        "Изменение не сохранено, файл оставлен как был")
             .arg(shown)},
        {"a character the code page lacks, in a field",
         failure::NotInCodePage{Field::Explanation, U'γ'},
         QStringLiteral("В поле «Разъяснение» есть символ «γ» (U+03B3), которого нет в "
                        "кодировке словаря Windows-1251. Удалите или замените его.")},
        {"a character beyond the first plane, in no field",
         failure::NotInCodePage{Field::None, U'😀'},
         QStringLiteral("В тексте есть символ «😀» (U+1F600), которого нет в кодировке словаря "
                        "Windows-1251. Удалите или замените его.")},
        {"a lone surrogate, in a UTF-8 dictionary",
         failure::NotInCodePage{Field::Meaning, 0xD800, TextEncoding::Utf8},
         QStringLiteral("В поле «Значение» есть половина суррогатной пары U+D800 без второй "
                        "половины: такой знак нельзя записать в кодировке словаря UTF-8. Удалите "
                        "его.")},
        {"a conversion refused at a word's stress mark",
         failure::CannotRecode{3, Field::Word, QByteArray("зам\xD0\xBE\xCC\x81к"), U'\u0301',
                               TextEncoding::Utf8},
         QStringLiteral(
             "Словарь не переведён в Windows-1251: в слове «замо\u0301к» (строка 3) есть "
             "символ «\u25CC\u0301» (U+0301), которого в этой кодировке нет. Файл не "
             "изменён.")},
        {"a conversion refused in an expression",
         failure::CannotRecode{7, Field::Expression, QByteArray("na\xC3\xAFve"), U'ï',
                               TextEncoding::Utf8},
         QStringLiteral("Словарь не переведён в Windows-1251: в выражении «naïve» (строка 7) есть "
                        "символ «ï» (U+00EF), которого в этой кодировке нет. Файл не изменён.")},
        {"a conversion refused in a line of no entry",
         failure::CannotRecode{1, Field::None, {}, U'ß', TextEncoding::Utf8},
         QStringLiteral("Словарь не переведён в Windows-1251: в строке 1 есть символ «ß» "
                        "(U+00DF), которого в этой кодировке нет. Файл не изменён.")},
        {"a conversion that would read back as UTF-8", failure::RecodeReadsBack{},
         QStringLiteral("Словарь не переведён в Windows-1251: в этой кодировке его строки "
                        "оказались бы правильным текстом UTF-8, и при следующем открытии он "
                        "читался бы как словарь UTF-8. Файл не изменён.")},
        {"a line feed in a field", failure::LineBreak{Field::Synonyms, u'\n'},
         QStringLiteral("В поле «Синонимы» есть управляющий символ U+000A (перевод строки), "
                        "который разорвал бы запись в файле словаря. Удалите его.")},
        {"a carriage return in a name", failure::LineBreak{Field::Word, u'\r'},
         QStringLiteral("В поле «Слово» есть управляющий символ U+000D (возврат каретки), "
                        "который разорвал бы запись в файле словаря. Удалите его.")},
        {"a \"=\" in a word", failure::EqualsInName{Field::Word},
         QStringLiteral("Слово не может содержать знак «=»: в файле словаря этот знак отделяет "
                        "название от значения.")},
        {"a \"=\" in an expression", failure::EqualsInName{Field::Expression},
         QStringLiteral("Выражение не может содержать знак «=»: в файле словаря этот знак "
                        "отделяет название от значения.")},
        {"antonyms over another word",
         failure::NameTaken{Field::Antonyms, cp("assist"), cp("assistAnt"), cp("assistant"),
                            Field::Word, cp("assistant")},
         QStringLiteral("Слово «assist» не сохранено: название его антонимов «assistAnt» уже "
                        "занято строкой «assistant» — словом «assistant». Словарь не изменён.")},
        {"a word over another word's meaning",
         failure::NameTaken{Field::Word, cp("домDesc"), cp("домDesc"), cp("домDESC"),
                            Field::Meaning, cp("дом")},
         QStringLiteral("Слово «домDesc» не сохранено: название «домDesc» уже занято строкой "
                        "«домDESC» — значением слова «дом». Словарь не изменён.")},
        {"synonyms over a list of no known kind",
         failure::NameTaken{Field::Synonyms, cp("a"), cp("aSin"), cp("aSin"), Field::None, {}},
         QStringLiteral("Слово «a» не сохранено: название его синонимов «aSin» уже занято "
                        "строкой «aSin» — другой записью словаря. Словарь не изменён.")},
        {"an explanation over a word",
         failure::NameTaken{Field::Explanation, cp("x"), cp("xVir"), cp("xVir"), Field::Word,
                            cp("xVir")},
         QStringLiteral("Выражение «x» не сохранено: название «xVir» уже занято строкой «xVir» "
                        "— словом «xVir». Словарь не изменён.")},
        {"a word over an expression's explanation",
         failure::NameTaken{Field::Word, cp("путьVir"), cp("путьVir"), cp("путьVIR"),
                            Field::Explanation, cp("путь")},
         QStringLiteral("Слово «путьVir» не сохранено: название «путьVir» уже занято строкой "
                        "«путьVIR» — разъяснением выражения «путь». Словарь не изменён.")},
        {"names from a UTF-8 dictionary, read as UTF-8",
         failure::NameTaken{Field::Antonyms, QByteArray("дом"), QByteArray("домAnt"),
                            QByteArray("домAnt"), Field::Word, QByteArray("домAnt"),
                            TextEncoding::Utf8},
         QStringLiteral("Слово «дом» не сохранено: название его антонимов «домAnt» уже занято "
                        "строкой «домAnt» — словом «домAnt». Словарь не изменён.")},
        {"back links over a word", failure::BackLinkTaken{cp("домSin")},
         QStringLiteral("Обратные связи не дополнены: название «домSin» занято словом «домSin». "
                        "Словарь не изменён.")},
        {"back links after a tail", failure::BackLinkContradicts{cp("дом"), cp("изба")},
         QStringLiteral("Обратные связи не дополнены: в списке слова «дом» после последнего «;» "
                        "стоит «изба», и с новыми связями оно стало бы и синонимом, и "
                        "антонимом. Словарь не изменён.")},
        {"back links after a change", failure::ChangedSinceCheck{cp("кот")},
         QStringLiteral("Словарь изменился после проверки (слово «кот»), поэтому обратные связи "
                        "не дополнены: файл оставлен как был. Проверьте словарь заново.")},
        {"an undo refused", failure::UndoRefused{false, QStringLiteral("удаление слова «кот»")},
         QStringLiteral("Нельзя отменить удаление слова «кот»: другая программа изменила в "
                        "словаре строки, которые записало это изменение. Файл оставлен как "
                        "был.")},
        {"a redo refused", failure::UndoRefused{true, QStringLiteral("удаление слова «кот»")},
         QStringLiteral("Нельзя вернуть удаление слова «кот»: другая программа изменила в "
                        "словаре строки, которые заменило это изменение. Файл оставлен как "
                        "был.")},
        {"an edit overtaken in one field",
         failure::EditConflict{Field::Word, cp("дом"), {{Field::Meaning, {cp("строение")}}}},
         QStringLiteral("Слово «дом» не сохранено: пока окно было открыто, другая программа "
                        "изменила поле «Значение» (в словаре теперь «строение»), и вы тоже "
                        "изменили его. Словарь не изменён, ваши поля остались как были. Чтобы "
                        "записать свой вариант поверх, нажмите «Добавить» ещё раз")},
        {"an edit overtaken in two fields, one emptied",
         failure::EditConflict{
             Field::Word,
             cp("дом"),
             {{Field::Synonyms, {cp("изба"), cp("хата")}}, {Field::Antonyms, {}}}},
         QStringLiteral("Слово «дом» не сохранено: пока окно было открыто, другая программа "
                        "изменила поля «Синонимы» (в словаре теперь «изба; хата»), «Антонимы» "
                        "(в словаре теперь пусто), и вы тоже изменили их. Словарь не изменён, "
                        "ваши поля остались как были. Чтобы записать свой вариант поверх, "
                        "нажмите «Добавить» ещё раз")},
        {"an expression's long explanation, cut short",
         failure::EditConflict{
             Field::Expression, cp("путь"), {{Field::Explanation, {QByteArray(130, 'a')}}}},
         QStringLiteral("Выражение «путь» не сохранено: пока окно было открыто, другая "
                        "программа изменила поле «Разъяснение» (в словаре теперь «%1…»), и вы "
                        "тоже изменили его. Словарь не изменён, ваши поля остались как были. "
                        "Чтобы записать свой вариант поверх, нажмите «Добавить» ещё раз")
             .arg(QString(120, u'a'))},
        {"an edited word deleted meanwhile", failure::EditGone{Field::Word, cp("дом")},
         QStringLiteral("Слово «дом» не сохранено: пока окно было открыто, другая программа "
                        "удалила его из словаря. Словарь не изменён, ваши поля остались как "
                        "были. Чтобы записать его заново, нажмите «Добавить» ещё раз")},
        {"an edited expression deleted meanwhile",
         failure::EditGone{Field::Expression, cp("в путь")},
         QStringLiteral("Выражение «в путь» не сохранено: пока окно было открыто, другая "
                        "программа удалила его из словаря. Словарь не изменён, ваши поля "
                        "остались как были. Чтобы записать его заново, нажмите «Добавить» ещё "
                        "раз")},
        {"no such word", failure::NoSuchEntry{Field::Word, QStringLiteral("кот")},
         QStringLiteral("Слова «кот» в словаре нет")},
        {"a listed word gone", failure::NoSuchEntry{Field::Word, QStringLiteral("кот"), true},
         QStringLiteral("Слова «кот» в словаре больше нет")},
        {"a listed expression gone",
         failure::NoSuchEntry{Field::Expression, QStringLiteral("x"), true},
         QStringLiteral("Выражения «x» в словаре больше нет")},
        {"an export's folder not made", failure::FolderNotMade{QStringLiteral("/d/sd")},
         QStringLiteral("Не удалось создать папку «%1» для экспорта")
             .arg(QDir::toNativeSeparators(QStringLiteral("/d/sd")))},
        {"a dictionary too large for dictzip",
         failure::ExportTooLarge{failure::ExportTooLarge::Format::Dictzip, 2000000000, 1910560000},
         QStringLiteral("Словарь не вмещается в файл dictzip словаря StarDict: его текст занял бы "
                        "2\u00A0000\u00A0000\u00A0000 байт, а можно не больше "
                        "1\u00A0910\u00A0560\u00A0000")},
        {"a line past the end", failure::OutOfBounds{7},
         QStringLiteral("List index out of bounds (7)")},
        {"a line before the start", failure::OutOfBounds{-1},
         QStringLiteral("List index out of bounds (-1)")},
        {"an import with an unclosed quote",
         failure::ImportRefused{path,
                                3,
                                failure::ImportRefused::Reason::UnclosedQuote,
                                Field::None,
                                {},
                                Field::None,
                                0,
                                0},
         QStringLiteral("Файл «%1», строка 3: кавычка, открытая здесь, не закрыта до конца "
                        "файла. Ничего не импортировано")
             .arg(shown)},
        {"an import row with too many cells",
         failure::ImportRefused{path,
                                4,
                                failure::ImportRefused::Reason::ColumnCount,
                                Field::None,
                                {},
                                Field::None,
                                3,
                                2},
         QStringLiteral("Файл «%1», строка 4: столбцов 3, а в первой строке 2. Ничего не "
                        "импортировано")
             .arg(shown)},
        {"an imported expression with a meaning",
         failure::ImportRefused{path, 2, failure::ImportRefused::Reason::WrongColumn,
                                Field::Expression, QStringLiteral("в путь"), Field::Synonyms},
         QStringLiteral("Файл «%1», строка 2: у выражения «в путь» заполнен столбец «синонимы», "
                        "а он только для слов. Ничего не импортировано")
             .arg(shown)},
        {"an imported word twice",
         failure::ImportRefused{path, 9, failure::ImportRefused::Reason::Twice, Field::Word,
                                QStringLiteral("Кот"), Field::None, 0, 5},
         QStringLiteral("Файл «%1», строка 9: слово «Кот» уже есть в строке 5 этого файла. "
                        "Ничего не импортировано")
             .arg(shown)},
        {"an imported word the code page cannot hold",
         failure::ImportNotInCodePage{path, 2, Field::Word, QStringLiteral("ёлка"),
                                      failure::NotInCodePage{Field::Meaning, U'🌲'}},
         QStringLiteral("Файл «%1», строка 2, слово «ёлка»: В поле «Значение» есть символ «🌲» "
                        "(U+1F332), которого нет в кодировке словаря Windows-1251. Удалите или "
                        "замените его. Ничего не импортировано")
             .arg(shown)},
        {"an imported word over another entry's line",
         failure::ImportNameTaken{path, 4,
                                  failure::NameTaken{Field::Word, cp("домSin"), cp("домSin"),
                                                     cp("домSin"), Field::Synonyms, cp("дом")}},
         QStringLiteral("Файл «%1», строка 4: Слово «домSin» не сохранено: название «домSin» уже "
                        "занято строкой «домSin» — синонимами слова «дом». Словарь не изменён. "
                        "Ничего не импортировано")
             .arg(shown)},
    };
    // The check inside is an `EXPECT`, so a wrong sentence does not stop the loop and one run
    // reports all the rows that differ. Failures that wrap another one are covered here as well:
    // `ImportNotInCodePage` must yield the full sentence of its inner `NotInCodePage`, with the
    // file, row and word before it and "Ничего не импортировано" after it.
    for (const Case &c : cases) {
        // Lives until the end of this pass of the loop, so a failure is reported with its own
        // row's name only. Without it the report would point at the same statement for the whole
        // table.
        SCOPED_TRACE(c.name);
        // Two rows traced through. `NotInCodePage{Field::None, U'😀'}` has no field, so the
        // sentence opens with "В тексте" instead of "В поле «…»", and the code shows in
        // hexadecimal as U+1F600. `CannotRecode` with 7, `Field::Expression`, the bytes
        // "na\xC3\xAFve" and UTF-8 must decode those bytes to «naïve» and name the character as
        // U+00EF. Two kinds of character need special display: a lone surrogate is named by its
        // code alone, and the combining stress mark U+0301 is set on a dotted circle, U+25CC,
        // since it has no shape of its own.
        EXPECT_EQ(messages::describe(c.facts), c.sentence);
    }
}

// Checks that a `StoreError` is built from facts alone: its kind, its message and its `what()`
// text must all follow from the one value handed to the constructor. Callers can then choose by
// kind or by facts and need not search the sentence for words.
TEST(Messages, TheErrorCarriesTheSentenceOfItsFactsAndTheirKind)
{
    // This pair of field and character does not occur in the table above, which has a line feed in
    // the synonyms and a carriage return in a word. The checks that follow all read this one
    // object.
    const StoreError e(failure::LineBreak{Field::Meaning, u'\r'});
    // No kind is passed to the constructor, so it has to come from the type of the facts: a line
    // break inside a field counts as a broken field.
    EXPECT_EQ(e.kind(), StoreError::Kind::BrokenField);
    // An `ASSERT`, unlike its neighbours, because the next check goes through the result with
    // `->`. If the facts were not found, the test has to end here rather than reach through an
    // empty result.
    ASSERT_TRUE(e.factsAs<failure::LineBreak>());
    // The values inside the facts must survive too, not just their type. `Field::Meaning` is what
    // a caller would need to find the field at fault.
    EXPECT_EQ(e.factsAs<failure::LineBreak>()->field, Field::Meaning);
    // `EqualsInName` also consists of a field, so this shows that the lookup goes by the type of
    // the facts and not by similar contents. Asking for the wrong type gives an empty result that
    // can be tested, which lets a caller try one type after another.
    EXPECT_FALSE(e.factsAs<failure::EqualsInName>());
    // Compares with `describe` instead of a literal, since the wording of a line break is already
    // fixed by the table. What matters here is that the error adds nothing to the sentence and
    // drops nothing from it.
    EXPECT_EQ(e.message(), messages::describe(e.facts()));
    // `what()` returns plain bytes, and the sentence is Russian, so the encoding is part of the
    // contract: the bytes must be UTF-8. With another encoding the decoded text would no longer
    // equal `message()`, and code that catches a `std::exception` and decodes it as UTF-8 would
    // show garbled letters.
    EXPECT_EQ(QString::fromUtf8(e.what()), e.message());
}

// Covers the short English texts for a file that could not be created. The error number alone does
// not decide the text: "no such file or directory" reads "File not found" when the folder exists
// but "Invalid filename" when it does not. `describe` is expected to give the same text for
// `CreateRefused`, whose row above holds permission denied with an existing folder and reads "File
// access denied".
TEST(Messages, CreateErrorTextNamesTheSystemsReason)
{
    // The inputs are the two arguments of `createErrorText`, followed by the text expected for
    // that pair.
    struct Case {
        // Held as `std::errc` so that the table compiles the same on any platform; the enumerators
        // have the values of the matching `errno` macros, and the call converts them to the plain
        // number the function takes.
        std::errc error;
        // Varied only for `no_such_file_or_directory`, where it changes the result. The other rows
        // pass true, so they say nothing about those errors in a missing folder.
        bool folderExists;
        // Plain ASCII, which is why decoding it as Latin-1 below is enough. A text with Cyrillic
        // letters would need `fromUtf8`, as the later tests use.
        const char *text;
    };
    // Different errors may share a text: a refused permission and a read-only file system both
    // read "File access denied", and "not a directory" joins the missing folder under "Invalid
    // filename". Read the first two rows as a pair, since they differ in the folder flag alone.
    const Case cases[] = {
        {std::errc::no_such_file_or_directory, true, "File not found"},
        {std::errc::no_such_file_or_directory, false, "Invalid filename"},
        {std::errc::not_a_directory, true, "Invalid filename"},
        {std::errc::too_many_files_open, true, "Too many open files"},
        {std::errc::permission_denied, true, "File access denied"},
        {std::errc::read_only_file_system, true, "File access denied"},
    };
    // There is no trace name here, so a failure is told apart by the expected text it prints. Rows
    // that share a text, such as the last two, are not distinguished that way.
    for (const Case &c : cases) {
        // The cast to `int` is needed because `std::errc` is a scoped enumeration and does not
        // convert by itself.
        EXPECT_EQ(messages::createErrorText(int(c.error), c.folderExists),
                  QString::fromLatin1(c.text));
    }
    // An error the table does not list, used to reach the fallback. The number behind it differs
    // between platforms, so it is kept in a variable and no literal is written into the expected
    // text.
    const int other = int(std::errc::filename_too_long);
    // On Linux, where this error is 36, the expected text is "I/O error 36". The same error has a
    // sentence of its own in `systemErrorText`, so the two functions must not be swapped: one
    // gives the short English texts, the other a Russian reason to set inside a longer sentence.
    EXPECT_EQ(messages::createErrorText(other, true), QStringLiteral("I/O error %1").arg(other));
}

// Covers the Russian reasons for a failed disk operation, which start in lower case and have no
// final full stop because they are set inside other sentences. The `DiskRefusedCopy` row above has
// the text for `ENOSPC` after a colon, and the `DiskRefusedLock` row has the text for `EIO` after
// a dash. Rewording a reason here therefore changes those expected sentences as well.
TEST(Messages, SystemErrorTextSaysWhatTheDiskSaid)
{
    // A null text marks an error with no wording of its own, for which the numbered fallback is
    // expected; `EXDEV` stands for that group. Zero is not an unknown error but the case where the
    // system gave no reason, so it has its own sentence and must not read as "ошибкой 0". The
    // array's length is left to the compiler because the `EDQUOT` row drops out on platforms that
    // do not define that macro.
    const std::pair<int, const char *> cases[] = {
        {0, "система не назвала причину"},
        {ENOSPC, "на диске не осталось свободного места"},
#ifdef EDQUOT
        {EDQUOT, "исчерпана дисковая квота пользователя"},
#endif
        {EIO, "ошибка ввода-вывода: диск не смог записать данные"},
        {EFBIG, "файл превысил наибольший размер, разрешённый программе"},
        {EMFILE, "открыто слишком много файлов"},
        {ENFILE, "открыто слишком много файлов"},
        {ENAMETOOLONG, "слишком длинное имя файла"},
        {EACCES, "нет прав создавать файлы в этой папке"},
        {EPERM, "нет прав создавать файлы в этой папке"},
        {EROFS, "диск доступен только для чтения"},
        {EXDEV, nullptr},
    };
    // Bound by reference, so `text` is the pointer in the table and its null mark can be tested in
    // the comparison.
    for (const auto &[error, text] : cases) {
        // The mark has to be tested before decoding: `fromUtf8` turns a null pointer into a null
        // string, and the row would then expect an empty text. For `EXDEV`, which is 18 on Linux,
        // the expected sentence is "система ответила ошибкой 18"; the number is put in at run time
        // because it depends on the platform.
        EXPECT_EQ(messages::systemErrorText(error),
                  text ? QString::fromUtf8(text)
                       : QStringLiteral("система ответила ошибкой %1").arg(error));
    }
}

// Checks two small vocabularies that the longer sentences draw on: captions of fields and names of
// changes. The table above quotes both, for example «Разъяснение» for a character that cannot be
// stored and "удаление слова «кот»" for an undo, so a new wording here has to agree with the
// sentences there.
TEST(Messages, FieldCaptionsAndChangeNames)
{
    // Captions start with a capital letter, as they appear in quotation marks after "поле". An
    // import names its column in lower case, «синонимы», so that sentence cannot use a caption
    // unchanged. `Field::None` has an empty caption, which is why sentences about no field need a
    // wording of their own: quoting the caption would leave «» in the text.
    const std::pair<Field, const char *> captions[] = {
        {Field::Word, "Слово"},
        {Field::Meaning, "Значение"},
        {Field::Synonyms, "Синонимы"},
        {Field::Antonyms, "Антонимы"},
        {Field::Expression, "Выражение"},
        {Field::Explanation, "Разъяснение"},
        {Field::None, ""},
    };
    // For `Field::None` the literal "" becomes an empty string. Qt treats null and empty strings
    // as equal, so either one returned by `fieldCaption` passes.
    for (const auto &[field, caption] : captions)
        EXPECT_EQ(messages::fieldCaption(field), QString::fromUtf8(caption));

    using messages::Change;
    // The loop hands the same name, "дом", to all of these. `AddBackLinks` and `Other` concern no
    // single entry, and their expected texts show that the name is ignored. `Import` takes it as
    // the source, giving "импорт из «дом»". The text for `Other`, "изменение словаря", is also
    // what the table of failures expects when a written but unconfirmed change comes with no name.
    const std::pair<Change, const char *> changes[] = {
        {Change::AddWord, "добавление слова «дом»"},
        {Change::ChangeWord, "изменение слова «дом»"},
        {Change::DeleteWord, "удаление слова «дом»"},
        {Change::AddExpression, "добавление выражения «дом»"},
        {Change::ChangeExpression, "изменение выражения «дом»"},
        {Change::DeleteExpression, "удаление выражения «дом»"},
        {Change::AddBackLinks, "дополнение обратных связей"},
        {Change::Import, "импорт из «дом»"},
        {Change::Other, "изменение словаря"},
    };
    // The names are nouns in lower case that read the same after "Нельзя отменить", after
    // "отменено:" or after a dictionary's path and a colon. A name reworded as a verb, or given a
    // final full stop, would break those sentences.
    for (const auto &[change, name] : changes)
        EXPECT_EQ(messages::changeName(change, QStringLiteral("дом")), QString::fromUtf8(name));
    // Kept out of the table because its argument is a target encoding, not the word "дом". It also
    // appears without quotation marks: the result is "перевод словаря в UTF-8", unlike the names
    // of entries and of the import's source, which stand inside «».
    EXPECT_EQ(messages::changeName(Change::Convert, QStringLiteral("UTF-8")),
              QStringLiteral("перевод словаря в UTF-8"));
}

} // namespace
