// The link label on its own, outside the About box that shows two of them.

#include "HotLabel.h"

#include <QApplication>
#include <QEnterEvent>

#include <gtest/gtest.h>

namespace
{

TEST(HotLabel, GivesBackWhateverColourItHadOnEntering)
{
    THotLabel label;
    label.setHotColor(Qt::red);
    QPalette pal = label.palette();
    pal.setColor(QPalette::WindowText, Qt::darkGreen);
    label.setPalette(pal);

    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&label, &enter);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(Qt::red));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&label, &leave);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(Qt::darkGreen));
}

} // namespace
