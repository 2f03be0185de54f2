// The font that draws stress marks over their vowels, told by where the
// mark's ink lands, and the choice of one when the default does not.

#include "MarkFont.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace
{

TEST(MarkFont, TheChosenFontDrawsTheMarkOverItsLetterOrIsTheDefault)
{
    const QFont base = QApplication::font();
    const QFont chosen = markfont::withMarks(base);
    EXPECT_EQ(chosen.pixelSize(), base.pixelSize());
    EXPECT_EQ(chosen.pointSizeF(), base.pointSizeF());
    EXPECT_EQ(chosen.weight(), base.weight());
    if (markfont::drawsMarksOver(base)) {
        EXPECT_EQ(chosen, base); // a good default is kept
        return;
    }
    bool any = false;
    for (const QString &family : markfont::candidates()) {
        QFont f = base;
        f.setFamilies({family});
        any = any || (QFontInfo(f).family().startsWith(family) && markfont::drawsMarksOver(f));
    }
    EXPECT_EQ(markfont::drawsMarksOver(chosen), any) << QFontInfo(chosen).family().toStdString();
}

TEST(MarkFont, ToldByTheFontsThatThisMachineHas)
{
    // DejaVu Sans (fonts-dejavu-core, which CI installs) lifts the acute off
    // a Cyrillic letter a line up; Nimbus Sans (fonts-urw-base35) puts it on.
    const QStringList installed = QFontDatabase::families();
    if (installed.contains(QStringLiteral("DejaVu Sans"))) {
        QFont dejavu(QStringLiteral("DejaVu Sans"));
        dejavu.setPixelSize(11);
        EXPECT_FALSE(markfont::drawsMarksOver(dejavu));
        QFont nimbus(QStringLiteral("Nimbus Sans"));
        if (QFontInfo(nimbus).family().startsWith(QStringLiteral("Nimbus Sans"))) {
            const QFont chosen = markfont::withMarks(dejavu, {QStringLiteral("Nimbus Sans")});
            EXPECT_TRUE(QFontInfo(chosen).family().startsWith(QStringLiteral("Nimbus Sans")));
            EXPECT_EQ(chosen.pixelSize(), 11);
            EXPECT_TRUE(markfont::drawsMarksOver(chosen));
        }
        // A family the system lacks is never taken for one it has.
        EXPECT_EQ(markfont::withMarks(dejavu, {QStringLiteral("No Such Family 42")}), dejavu);
    }
}

TEST(MarkFont, OnlyTheWidgetsThatShowDictionaryTextTakeIt)
{
    const QFont base = QApplication::font();
    const QFont marks = markfont::withMarks(base);
    markfont::useForDictionaryText();
    QListView list;
    QLineEdit field;
    QPlainTextEdit text;
    QLabel label;
    QPushButton button;
    QMenu menu;
    // A class's font reaches a widget as it is polished, before it is shown.
    for (QWidget *w :
         std::initializer_list<QWidget *>{&list, &field, &text, &label, &button, &menu})
        w->ensurePolished();
    EXPECT_EQ(QFontInfo(list.font()).family(), QFontInfo(marks).family());
    EXPECT_EQ(QFontInfo(field.font()).family(), QFontInfo(marks).family());
    EXPECT_EQ(QFontInfo(text.font()).family(), QFontInfo(marks).family());
    EXPECT_EQ(QFontInfo(label.font()).family(), QFontInfo(base).family());
    EXPECT_EQ(QFontInfo(button.font()).family(), QFontInfo(base).family());
    EXPECT_EQ(QFontInfo(menu.font()).family(), QFontInfo(base).family());
    for (const QString &name : markfont::textWidgetClasses())
        QApplication::setFont(base, name.toLatin1().constData());
}

} // namespace
