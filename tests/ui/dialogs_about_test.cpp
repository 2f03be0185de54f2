// The About box: its picture, its links and the link label's hover colour.

#include "AboutU.h"
#include "HotLabel.h"
#include "ui_AboutU.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QImageReader>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace
{

/// Stands in for the desktop's browser and mail program.
class UrlCatcher : public QObject
{
    Q_OBJECT
  public:
    // Kept in the order of opening, so a test can compare the whole list and notice an extra or
    // missing call.
    QList<QUrl> urls;
  public slots:
    // QDesktopServices calls this by its name, so it must stay a slot taking one QUrl; renaming it
    // means changing the strings passed to setUrlHandler.
    void open(const QUrl &url) { urls.append(url); }
};

class AboutBox : public ::testing::Test
{
  protected:
    TAbout about;
    // Borrowed from the dialog, which owns it. It must be declared after about, because members
    // are initialised in order of declaration.
    Ui::TAbout *ui = about.ui.get();
};

TEST(AboutPicture, DecodesAsJpegTo124By74)
{
    // Qt reads JPEG through an image plugin, so a null image can mean a missing plugin as well as
    // a damaged resource; the error string printed on failure helps to tell them apart.
    QImageReader reader(QStringLiteral(":/about.jpg"), "jpeg");
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(image.size(), QSize(124, 74));
}

TEST_F(AboutBox, ShowsTheVersionOfTheBuild)
{
    // A literal, so it has to be changed together with the version the dialog shows.
    EXPECT_EQ(ui->Label3->text(), QStringLiteral("v 1.0"));
}

TEST_F(AboutBox, ShowsThePictureAtItsOwnSize)
{
    // Shown first, so that the layout has given the label its final size before it is measured.
    about.show();
    EXPECT_EQ(ui->Image1->pixmap().size(), QSize(124, 74));
    EXPECT_EQ(ui->Image1->size(), QSize(124, 74));
}

TEST_F(AboutBox, LinksHandTheirAddressesToTheDesktop)
{
    UrlCatcher desktop;
    // Both schemes go to the same catcher before any click, so no real browser or mail program is
    // started.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &desktop, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &desktop, "open");

    about.show();
    QTest::mouseClick(ui->HotLabel1, Qt::LeftButton);
    QTest::mouseClick(ui->HotLabel2, Qt::LeftButton);
    QTest::mouseClick(ui->HotLabel1, Qt::RightButton); // only the left button follows a link

    // The handlers are global to the process, while the catcher is local to this test; they are
    // removed before it goes out of scope.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));

    // Three clicks give two addresses. The labels show bare text, so the scheme in front of each
    // has to come from the program.
    EXPECT_EQ(desktop.urls, (QList<QUrl>{QUrl(QStringLiteral("https://") + ui->HotLabel1->text()),
                                         QUrl(QStringLiteral("mailto:") + ui->HotLabel2->text())}));
    // The homepage is a bare host name that the desktop opens as a web address.
    EXPECT_FALSE(ui->HotLabel1->text().contains(u':'));
    EXPECT_TRUE(ui->HotLabel1->text().endsWith(QStringLiteral(".example")));
    EXPECT_TRUE(ui->HotLabel2->text().endsWith(QStringLiteral("@veltrano.example")));
}

TEST_F(AboutBox, LinkTakesItsHotColourWhileThePointerIsOver)
{
    for (THotLabel *link : {ui->HotLabel1, ui->HotLabel2}) {
        SCOPED_TRACE(link->objectName().toStdString());
        EXPECT_EQ(link->hotColor(), QColor(128, 0, 128));
        // Taken before the pointer enters, to check later that leaving brings back this very
        // colour.
        const QColor normal = link->palette().color(QPalette::WindowText);
        EXPECT_EQ(normal, QColor(Qt::blue));

        // The events are sent straight to the label, so the test does not depend on where the real
        // pointer is; sendEvent returns once they are handled.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(link, &enter);
        EXPECT_EQ(link->palette().color(QPalette::WindowText), link->hotColor());

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(link, &leave);
        EXPECT_EQ(link->palette().color(QPalette::WindowText), normal);
    }
}

TEST_F(AboutBox, OpensWithTheFocusOnOkAndEnterCloses)
{
    about.show();
    QApplication::setActiveWindow(&about);
    // Keyboard focus exists only in an active window; without this wait focusWidget() could still
    // be null.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&about));
    EXPECT_EQ(QApplication::focusWidget(), ui->BitBtn1);
    EXPECT_TRUE(ui->BitBtn1->isDefault());
    QTest::keyClick(ui->BitBtn1, Qt::Key_Return);
    EXPECT_FALSE(about.isVisible());
    // The result outlives the closing, and Accepted shows that Enter went through the button and
    // did not merely hide the dialog.
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

} // namespace

#include "dialogs_about_test.moc"
