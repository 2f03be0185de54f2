// Spelling as the user types in the entry dialogs: which words are
// underlined, what the context menu offers, which languages check which
// dictionary, and that loading a language never holds up typing. Each test
// makes its own small Hunspell dictionaries; the system's are never read.

#include "TestSupport.h"

#include "AddU.h"
#include "AddVirU.h"
#include "SpellFields.h"
#include "SpellLangsU.h"
#include "SpellLanguages.h"
#include "Speller.h"
#include "StressKey.h"
#include "ui_AddU.h"
#include "ui_AddVirU.h"
#include "ui_SpellLangsU.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSemaphore>
#include <QTest>

#include <atomic>
#include <iostream>
#include <memory>
#include <string>

using namespace testsupport;

namespace
{

// Hunspell's TRY: the letters a correction may swap in.
const QByteArray kRussianTry = "TRY оеаинтсрвлкмдпуяыьгзбчйхжшюцщэфъё\n";

// A Russian language in UTF-8, as the Debian packages have it.
const QByteArray kRussianAff = "SET UTF-8\n" + kRussianTry;
const QByteArray kRussianDic = "5\nдом\nкот\nзамок\nи\nсобака\n";

// A Russian language in KOI8-R: «мир», «лес»; its TRY is «оиреслм».
const QByteArray kKoiAff = "SET KOI8-R\nTRY \xcf\xc9\xd2\xc5\xd3\xcc\xcd\n";
const QByteArray kKoiDic = "2\n\xcd\xc9\xd2\n\xcc\xc5\xd3\n";

// An English language in ISO8859-1, with no SET line of its own.
const QByteArray kEnglishAff = "TRY esianrtolcdugmphbyfvkwz\n";
const QByteArray kEnglishDic = "3\nhouse\ncat\ndog\n";

class Spelling : public DialogTest
{
  protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        writeFile(dictPath, QByteArray());
    }

    void install(const QString &code, const QByteArray &aff, const QByteArray &dic) const
    {
        QDir().mkpath(box.hunspellDir());
        writeFile(QDir(box.hunspellDir()).filePath(code + QStringLiteral(".aff")), aff);
        writeFile(QDir(box.hunspellDir()).filePath(code + QStringLiteral(".dic")), dic);
    }
    void installAll() const
    {
        install(QStringLiteral("ru_RU"), kRussianAff, kRussianDic);
        install(QStringLiteral("ru_KOI"), kKoiAff, kKoiDic);
        install(QStringLiteral("en_US"), kEnglishAff, kEnglishDic);
    }

    /// Shows the word dialog checking with \a codes and waits until they
    /// are loaded.
    void showAdd(const QStringList &codes)
    {
        spell::setLanguagesFor(dictPath, codes);
        add().hide();
        ASSERT_TRUE(showActive(add()));
        QTRY_VERIFY(spell::Speller::shared().isReady());
    }

    static QStringList underlined(QWidget *field)
    {
        QApplication::processEvents();
        return spell::underlinedWords(*spell::checkedDocument(field));
    }

    /// Opens the context menu of \a field over the character at
    /// \a position and returns it.
    static QMenu *contextMenu(QWidget *field, int position)
    {
        QWidget *target = field;
        QPoint at;
        if (auto *memo = qobject_cast<QPlainTextEdit *>(field)) {
            QTextCursor cursor(memo->document());
            cursor.setPosition(position);
            at = memo->cursorRect(cursor).center();
            target = memo->viewport();
        } else {
            auto *edit = static_cast<QLineEdit *>(field);
            edit->setCursorPosition(position);
            at = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
            edit->setCursorPosition(0);
        }
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &event);
        QMenu *menu = nullptr;
        [&] { QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget()))); }();
        return menu;
    }

    static QStringList captions(const QMenu &menu)
    {
        QStringList texts;
        for (const QAction *action : menu.actions())
            texts += action->isSeparator() ? QStringLiteral("—") : action->text();
        return texts;
    }

    static void trigger(QMenu *menu, const QString &text)
    {
        for (QAction *action : menu->actions()) {
            if (action->text() == text) {
                action->trigger();
                menu->close();
                return;
            }
        }
        ADD_FAILURE() << "no item " << text.toStdString();
        menu->close();
    }

    Ui::TAdd &addUi() const { return *add().ui; }
};

TEST_F(Spelling, UnderlinesExactlyTheWordsThatNoChosenLanguageKnows)
{
    installAll();
    struct Case {
        const char *name;
        QStringList languages;
        const char *text;
        QStringList expected;
    };
    const Case cases[] = {
        {"Russian in UTF-8",
         {QStringLiteral("ru_RU")},
         "дом и собака, кошка",
         {QStringLiteral("кошка")}},
        {"a stress mark is no part of the word",
         {QStringLiteral("ru_RU")},
         "за\u0301мок замак",
         {QStringLiteral("замак")}},
        {"Russian in KOI8-R",
         {QStringLiteral("ru_KOI")},
         "мир, лес и море",
         {QStringLiteral("и"), QStringLiteral("море")}},
        {"two languages at once",
         {QStringLiteral("ru_RU"), QStringLiteral("en_US")},
         "дом house кошка cats",
         {QStringLiteral("кошка"), QStringLiteral("cats")}},
        {"no language chosen", {}, "кошка cats", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        showAdd(c.languages);
        const QString text = QString::fromUtf8(c.text);
        addUi().DescMemo1->setPlainText(text);
        addUi().WordEdit1->setText(text);
        EXPECT_EQ(underlined(addUi().DescMemo1), c.expected);
        EXPECT_EQ(underlined(addUi().WordEdit1), c.expected);
    }
}

TEST_F(Spelling, EveryFieldOfBothDialogsIsChecked)
{
    install(QStringLiteral("ru_RU"), kRussianAff, kRussianDic);
    showAdd({QStringLiteral("ru_RU")});
    for (QWidget *field : std::initializer_list<QWidget *>{
             addUi().WordEdit1, addUi().DescMemo1, addUi().SinMemo, addUi().AntMemo,
             addVir().ui->VirEdit, addVir().ui->VirMemo}) {
        SCOPED_TRACE(field->objectName().toStdString());
        if (auto *edit = qobject_cast<QLineEdit *>(field))
            edit->setText(QStringLiteral("кот котт"));
        else
            static_cast<QPlainTextEdit *>(field)->setPlainText(QStringLiteral("кот котт"));
        EXPECT_EQ(underlined(field), QStringList{QStringLiteral("котт")});
    }
}

// The one-line field's underline is drawn by a layer over it: it must stand
// under the word where the field shows it, also once the field has scrolled.
TEST_F(Spelling, TheOneLineFieldsUnderlineStandsUnderTheWordAsShown)
{
    install(QStringLiteral("ru_RU"), kRussianAff, kRussianDic);
    showAdd({QStringLiteral("ru_RU")});
    QLineEdit *edit = addUi().WordEdit1;
    for (const QString &text :
         {QStringLiteral("кот котт"), QStringLiteral("кот кот кот кот кот кот кот кот котт кот")}) {
        SCOPED_TRACE(text.toStdString());
        edit->setText(text);
        edit->setFocus();
        edit->end(false); // the long text scrolls to show its end
        QApplication::processEvents();
        const QImage shot = edit->grab().toImage();
        // Where the field drew the word: measured back from its cursor at the
        // end, as the field placed it when it painted.
        const int start = int(text.indexOf(QStringLiteral("котт")));
        const int end = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().x() + 5;
        const QFontMetrics metrics(edit->font());
        const int left = end - metrics.horizontalAdvance(text.mid(start));
        const int right = end - metrics.horizontalAdvance(text.mid(start + 4));
        int first = -1, last = -1;
        for (int x = 0; x < shot.width(); ++x) {
            for (int y = 0; y < shot.height(); ++y) {
                const QColor c = shot.pixelColor(x, y);
                if (c.red() > 150 && c.green() < 110 && c.blue() < 110) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
            }
        }
        ASSERT_GE(first, 0) << "no red underline drawn";
        EXPECT_NEAR(first, left, 3);
        EXPECT_NEAR(last, right, 3);
    }
}

TEST_F(Spelling, TheDictionarysOwnWordsAreNeverUnderlined)
{
    install(QStringLiteral("ru_RU"), kRussianAff, kRussianDic);
    writeFile(dictPath, cp("Кошка= \r\nкотVir=не слово;\r\n"));
    openInMain();
    showAdd({QStringLiteral("ru_RU")});
    addUi().DescMemo1->setPlainText(QStringLiteral("кошка КОШКА котVir мышка"));
    EXPECT_EQ(underlined(addUi().DescMemo1),
              (QStringList{QStringLiteral("котVir"), QStringLiteral("мышка")}));
}

TEST_F(Spelling, TheContextMenuOffersCorrectionsBeforeTheFieldsOwnItems)
{
    install(QStringLiteral("ru_RU"), kRussianAff, kRussianDic);
    showAdd({QStringLiteral("ru_RU")});
    for (QWidget *field : std::initializer_list<QWidget *>{addUi().DescMemo1, addUi().WordEdit1}) {
        SCOPED_TRACE(field->objectName().toStdString());
        auto *memo = qobject_cast<QPlainTextEdit *>(field);
        auto *edit = qobject_cast<QLineEdit *>(field);
        const auto text = [&] { return memo ? memo->toPlainText() : edit->text(); };
        if (memo)
            memo->setPlainText(QStringLiteral("кот дам"));
        else
            edit->setText(QStringLiteral("кот дам"));

        // A right word gets the field's own menu only.
        QMenu *menu = contextMenu(field, 1);
        const QStringList own = captions(*menu);
        EXPECT_FALSE(own.contains(spell::skipText()));
        menu->close();

        menu = contextMenu(field, 5);
        const QStringList items = captions(*menu);
        ASSERT_GE(items.size(), 4 + own.size()) << items.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(items.contains(QStringLiteral("дом")))
            << items.join(QStringLiteral(" | ")).toStdString();
        const qsizetype add = items.indexOf(spell::addToListText());
        ASSERT_GE(add, 1);
        EXPECT_LE(add, 8);
        EXPECT_EQ(items.at(add + 1), spell::skipText());
        EXPECT_EQ(items.mid(add + 2), QStringList{QStringLiteral("—")} + own);
        // One menu: the stress mark's item is still there, after the field's own.
        EXPECT_EQ(items.count(stresskey::actionText()), 1);
        EXPECT_EQ(own.count(stresskey::actionText()), 1);
        trigger(menu, QStringLiteral("дом"));
        EXPECT_EQ(text(), QStringLiteral("кот дом"));
        EXPECT_EQ(underlined(field), QStringList());
    }
}

TEST_F(Spelling, AddToTheListKeepsTheWordForLaterRunsAndSkipForThisRunOnly)
{
    install(QStringLiteral("ru_RU"), kRussianAff, kRussianDic);
    showAdd({QStringLiteral("ru_RU")});
    addUi().DescMemo1->setPlainText(QStringLiteral("замак кошак"));
    ASSERT_EQ(underlined(addUi().DescMemo1),
              (QStringList{QStringLiteral("замак"), QStringLiteral("кошак")}));

    trigger(contextMenu(addUi().DescMemo1, 1), spell::addToListText());
    EXPECT_EQ(underlined(addUi().DescMemo1), QStringList{QStringLiteral("кошак")});
    trigger(contextMenu(addUi().DescMemo1, 8), spell::skipText());
    EXPECT_EQ(underlined(addUi().DescMemo1), QStringList());
    EXPECT_EQ(visible(readFile(box.path(QStringLiteral("userdata/spelling-words.txt")))),
              visible(QByteArray("замак\n")));

    // The next run reads the list again; what was skipped is forgotten.
    spell::Speller::shared().reset();
    showAdd({QStringLiteral("ru_RU")});
    addUi().DescMemo1->setPlainText(QStringLiteral("замак кошак"));
    EXPECT_EQ(underlined(addUi().DescMemo1), QStringList{QStringLiteral("кошак")});
}

TEST_F(Spelling, LanguagesAreChosenPerDictionaryAndDefaultToRussianAndEnglish)
{
    installAll();
    install(QStringLiteral("de_DE"), "SET ISO8859-15\n", "1\nHaus\n");
    const QString other = box.path(QStringLiteral("other.dic"));
    EXPECT_EQ(spell::languagesFor(dictPath),
              (QStringList{QStringLiteral("ru_RU"), QStringLiteral("en_US")}));

    QStringList listed;
    ModalScript script;
    script.then([&](QWidget *modal) {
        auto *dialog = qobject_cast<TSpellLangs *>(modal);
        ASSERT_NE(dialog, nullptr);
        QListWidget *list = dialog->ui->LangList;
        for (int row = 0; row < list->count(); ++row) {
            QListWidgetItem *item = list->item(row);
            listed += item->data(Qt::UserRole).toString() +
                      (item->checkState() == Qt::Checked ? QStringLiteral("+") : QString());
            // German and the KOI8-R Russian on, English off.
            const QString code = item->data(Qt::UserRole).toString();
            if (code == QLatin1String("de_DE") || code == QLatin1String("ru_KOI"))
                item->setCheckState(Qt::Checked);
            if (code == QLatin1String("en_US"))
                item->setCheckState(Qt::Unchecked);
        }
        dialog->accept();
    });
    main().N23Click();
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(listed, (QStringList{QStringLiteral("de_DE"), QStringLiteral("en_US+"),
                                   QStringLiteral("ru_KOI"), QStringLiteral("ru_RU+")}));
    EXPECT_EQ(
        spell::languagesFor(dictPath),
        (QStringList{QStringLiteral("de_DE"), QStringLiteral("ru_KOI"), QStringLiteral("ru_RU")}));
    EXPECT_EQ(spell::languagesFor(other),
              (QStringList{QStringLiteral("ru_RU"), QStringLiteral("en_US")}));

    // None at all is a choice too, and stays one.
    spell::setLanguagesFor(dictPath, {});
    EXPECT_EQ(spell::languagesFor(dictPath), QStringList());
}

TEST_F(Spelling, WithNoHunspellDictionaryNothingIsUnderlinedAndTheWindowSaysWhy)
{
    EXPECT_EQ(spell::languagesFor(dictPath), QStringList());
    ASSERT_TRUE(showActive(add()));
    addUi().DescMemo1->setPlainText(QStringLiteral("кошка cats"));
    EXPECT_EQ(underlined(addUi().DescMemo1), QStringList());
    add().hide();

    QString said;
    bool offered = true;
    ModalScript script;
    script.then([&](QWidget *modal) {
        auto *dialog = qobject_cast<TSpellLangs *>(modal);
        ASSERT_NE(dialog, nullptr);
        said = dialog->ui->PromptLabel->text();
        offered = dialog->offersLanguages();
        dialog->accept();
    });
    main().N23Click();
    EXPECT_FALSE(offered);
    EXPECT_TRUE(said.contains(QStringLiteral("не установлен ни один словарь Hunspell")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QDir::toNativeSeparators(box.hunspellDir()))) << said.toStdString();
}

TEST_F(Spelling, AKeystrokeWhileALanguageLoadsIsNotHeldUp)
{
    install(QStringLiteral("ru_RU"), kRussianAff, kRussianDic);
    // The load stops at the gate until the test lets it go. A keystroke that
    // waited for the load (or a load run on the window's own thread) would
    // wait there until the gate gives up: so the proof is that it never does,
    // however slowly a loaded machine runs the keystrokes themselves.
    struct Gate {
        QSemaphore release;
        std::atomic<bool> reached{false};
        std::atomic<bool> gaveUp{false};
    };
    const auto gate = std::make_shared<Gate>();
    spell::Speller::setLoadGate([gate] {
        gate->reached = true;
        if (!gate->release.tryAcquire(1, 30000))
            gate->gaveUp = true;
    });
    struct Ungate {
        std::shared_ptr<Gate> gate;
        ~Ungate()
        {
            gate->release.release(8);
            spell::Speller::setLoadGate({});
        }
    } ungate{gate};

    spell::setLanguagesFor(dictPath, {QStringLiteral("ru_RU")});
    ASSERT_TRUE(showActive(add()));
    // The keystrokes come while the load is under way, not before it starts.
    QTRY_VERIFY_WITH_TIMEOUT(gate->reached, 30000);
    addUi().DescMemo1->setFocus();
    qint64 longest = 0;
    for (const QChar c : QStringLiteral("кошка ")) {
        QElapsedTimer key;
        key.start();
        typeText(addUi().DescMemo1, QString(c));
        QApplication::processEvents();
        longest = std::max(longest, key.elapsed());
    }
    std::cout << "[ figure ] longest keystroke while loading: " << longest << " ms\n";
    EXPECT_FALSE(gate->gaveUp) << "a keystroke waited for the language to load";
    EXPECT_EQ(addUi().DescMemo1->toPlainText(), QStringLiteral("кошка "));
    EXPECT_FALSE(spell::Speller::shared().isReady());
    EXPECT_EQ(underlined(addUi().DescMemo1), QStringList());

    gate->release.release();
    QTRY_COMPARE(underlined(addUi().DescMemo1), QStringList{QStringLiteral("кошка")});
    EXPECT_FALSE(gate->gaveUp);
}

// What the program ships with or finds installed: the Russian and English
// dictionaries of the system (on Windows, "hunspell" beside the program,
// where the installer puts them and the build copies them). Skipped where
// they are not there.
TEST_F(Spelling, TheSystemsRussianAndEnglishCheckWhereTheyAreInstalled)
{
    spell::setSearchPath({});
    const QStringList defaults = spell::defaultLanguages(spell::installedLanguages());
    if (defaults != QStringList{QStringLiteral("ru_RU"), QStringLiteral("en_US")})
        GTEST_SKIP() << "no ru_RU and en_US in "
                     << spell::searchPath().join(QStringLiteral(", ")).toStdString();
    showAdd(defaults);
    addUi().DescMemo1->setPlainText(QStringLiteral("большой дом, a big house; бальшой хауз"));
    EXPECT_EQ(underlined(addUi().DescMemo1),
              (QStringList{QStringLiteral("бальшой"), QStringLiteral("хауз")}));
    QMenu *menu = contextMenu(addUi().DescMemo1, 28);
    EXPECT_TRUE(captions(*menu).contains(QStringLiteral("большой")))
        << captions(*menu).join(QStringLiteral(" | ")).toStdString();
    menu->close();
}

} // namespace
