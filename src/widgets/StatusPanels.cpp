#include "StatusPanels.h"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QSizeGrip>
#include <QStatusBar>

namespace
{

constexpr int kStatusBarHeight = 19;
constexpr int kFirstPanelWidth = 200;
constexpr int kSecondPanelWidth = 90;
constexpr int kPanelIndent = 2;
// QStatusBar keeps this much room before its first item.
constexpr int kStatusBarLeftGap = 2;
constexpr int kSmallestPanelFont = 8;

} // namespace

StatusPanels::StatusPanels(QStatusBar *bar, int clientWidth) : QObject(bar), bar_(bar)
{
    bar_->setFixedHeight(kStatusBarHeight);
    // The status bar's own grip would take its room from the last panel; this
    // one lies over the panel's far corner instead, as the layout intends.
    bar_->setSizeGripEnabled(false);
    // The panels sit side by side in one strip, so that the status bar's own
    // gaps between items do not eat the last panel's room.
    auto *strip = new QWidget(bar_);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const std::array<QString, kPanels> initial = {
        QStringLiteral("Словарь: "), QStringLiteral("Слов: 0"), QStringLiteral("Выражений: 0"),
        QStringLiteral("Windows-1251")};
    for (int i = 0; i < kPanels; ++i) {
        auto *panel = new QLabel(initial[i], strip);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setIndent(kPanelIndent);
        // A panel never widens the window: a long text is cut at its edge.
        panel->setMinimumWidth(1);
        panels_[i] = panel;
    }
    panels_[0]->setFixedWidth(kFirstPanelWidth);
    panels_[1]->setFixedWidth(kSecondPanelWidth);
    row->addWidget(panels_[0]);
    row->addWidget(panels_[1]);
    row->addWidget(panels_[2], 1);
    row->addWidget(panels_[3]);
    bar_->addWidget(strip, 1);

    // Desktop fonts run wider than the one the layout was drawn for: the
    // panels step down a pixel at a time until a seven-digit count fits the
    // third panel at the window's normal width.
    const int lastPanelRoom = clientWidth - kStatusBarLeftGap - kFirstPanelWidth -
                              kSecondPanelWidth - 2 * panels_[2]->frameWidth() - kPanelIndent;
    QFont font = panels_[2]->font();
    const QString widest = QStringLiteral("Выражений: 1234567");
    while (QFontMetrics(font).horizontalAdvance(widest) > lastPanelRoom &&
           QFontInfo(font).pixelSize() > kSmallestPanelFont)
        font.setPixelSize(QFontInfo(font).pixelSize() - 1);
    for (QLabel *panel : panels_)
        panel->setFont(font);
    setText(3, initial[3]);

    sizeGrip_ = new QSizeGrip(bar_);
    sizeGrip_->resize(sizeGrip_->sizeHint());
    sizeGrip_->raise();
    // Kept in the corner as the status bar resizes.
    bar_->installEventFilter(this);
}

QString StatusPanels::text(int panel) const
{
    if (panel == kEncodingPanel)
        return encoding_;
    return panels_.at(panel)->text();
}

void StatusPanels::setText(int panel, const QString &text)
{
    if (panel == kEncodingPanel) {
        encoding_ = text;
        panels_[kEncodingPanel]->setToolTip(QStringLiteral("Кодировка словаря: ") + text);
        panels_[kEncodingPanel]->setAccessibleName(QStringLiteral("Кодировка словаря: ") + text);
    } else {
        panels_.at(panel)->setText(text);
    }
    fitEncodingPanel();
}

namespace
{

// The code page's own number is how its users name it when room is short.
QString shortEncodingName(const QString &name)
{
    return name == QLatin1String("Windows-1251") ? QStringLiteral("1251") : name;
}

int panelWidthFor(const QLabel *panel, const QString &text)
{
    return panel->fontMetrics().horizontalAdvance(text) + 2 * panel->frameWidth() +
           2 * kPanelIndent;
}

} // namespace

// The three panels the window was drawn with keep their room: the encoding's
// panel takes only what the expression count leaves, with its full name when
// that fits, the short one when not, and steps aside when not even that fits
// (the menu's check mark still says it).
void StatusPanels::fitEncodingPanel()
{
    QLabel *count = panels_[2];
    QLabel *encoding = panels_[kEncodingPanel];
    const int stripWidth = bar_->width() - kStatusBarLeftGap;
    const int left =
        stripWidth - kFirstPanelWidth - kSecondPanelWidth - panelWidthFor(count, count->text());
    const QString shortName = shortEncodingName(encoding_);
    if (panelWidthFor(encoding, encoding_) <= left) {
        encoding->setText(encoding_);
    } else if (panelWidthFor(encoding, shortName) <= left) {
        encoding->setText(shortName);
    } else {
        encoding->setText(encoding_);
        encoding->hide();
        return;
    }
    encoding->setFixedWidth(panelWidthFor(encoding, encoding->text()));
    encoding->show();
}

bool StatusPanels::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == bar_ && event->type() == QEvent::Resize) {
        sizeGrip_->move(bar_->width() - sizeGrip_->width(), bar_->height() - sizeGrip_->height());
        fitEncodingPanel();
    }
    return false;
}
