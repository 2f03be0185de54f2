#include "AboutU.h"

#include "DialogFrame.h"
#include "ProgramName.h"
#include "Version.h"
#include "ui_AboutU.h"

#include <QDesktopServices>
#include <QPixmap>
#include <QStyle>
#include <QUrl>

TAbout *About = nullptr;

namespace
{

// Designer forms cannot give a font in pixels, and these sizes are pixels.
void setPixelFont(QLabel *label, const QStringList &families, int pixels, bool bold, bool italic,
                  QFont::StyleHint hint)
{
    QFont font = label->font();
    font.setFamilies(families);
    font.setStyleHint(hint);
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    label->setFont(font);
}

} // namespace

TAbout::TAbout(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TAbout>())
{
    // The picture lives in the window library's resources; make sure the
    // linker keeps them whoever links the library.
    Q_INIT_RESOURCE(lexomir);

    ui->setupUi(this);
    ui->Label3->setText(ui->Label3->text().arg(QStringLiteral(LEXOMIR_VERSION)));
    // A screen reader reads a box's loose labels when it opens, but only those
    // of three words or more: the name and the version, drawn in three big
    // pieces, would go unheard while the copyright is read.
    const QString version = QStringLiteral("версия %1").arg(QStringLiteral(LEXOMIR_VERSION));
    ui->Label1->setAccessibleName(programname::title() + QStringLiteral(", ") + version);
    ui->Label3->setAccessibleName(version);
    ui->Image1->setAccessibleName(QStringLiteral("Эмблема ") + programname::title());
    dialogs::fixDialogFrame(this, QPoint(342, 262));

    // The box is set in the small sans serif of its links; where that face
    // is missing, one with the same narrow metrics keeps "Homepage:" clear of
    // the link beside it.
    QFont small = font();
    small.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                       QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                       QStringLiteral("Nimbus Sans")});
    small.setStyleHint(QFont::SansSerif);
    small.setPixelSize(11);
    setFont(small);

    // The maker's display face is rarely installed; a calligraphic face comes
    // closest, and any decorative one will do.
    setPixelFont(
        ui->Label1,
        {QStringLiteral("Matisse ITC"), QStringLiteral("Z003"), QStringLiteral("URW Chancery L")},
        35, true, false, QFont::Decorative);
    const QStringList times{QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
                            QStringLiteral("Nimbus Roman"), QStringLiteral("Tinos")};
    setPixelFont(ui->Label2, times, 19, true, true, QFont::Serif);
    setPixelFont(ui->Label3, times, 48, false, false, QFont::Serif);
    for (QLabel *link :
         {static_cast<QLabel *>(ui->HotLabel1), static_cast<QLabel *>(ui->HotLabel2)}) {
        QFont underlined = link->font();
        underlined.setUnderline(true);
        link->setFont(underlined);
    }

    ui->BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton, nullptr, this));
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->HotLabel1, &THotLabel::clicked, this, &TAbout::HotLabel1Click);
    connect(ui->HotLabel2, &THotLabel::clicked, this, &TAbout::HotLabel2Click);

    About = this;
}

TAbout::~TAbout()
{
    if (About == this)
        About = nullptr;
}

void TAbout::HotLabel1Click()
{
    // Whether a browser opened is the desktop's business; nothing is reported.
    QDesktopServices::openUrl(QUrl(QStringLiteral("https://") + ui->HotLabel1->text()));
}

void TAbout::HotLabel2Click()
{
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + ui->HotLabel2->text()));
}

void TAbout::showEvent(QShowEvent *event)
{
    // Decoding the picture loads the JPEG reader; the program's start need
    // not wait for a box that may never be opened.
    if (ui->Image1->pixmap().isNull())
        ui->Image1->setPixmap(QPixmap(QStringLiteral(":/about.jpg")));
    ui->BitBtn1->setFocus(Qt::OtherFocusReason);
    QDialog::showEvent(event);
}
