#pragma once

// StatusPanels: the main window's status bar, four sunken panels side by
// side in a font small enough for a seven-digit count, with a size grip over
// the last panel's far corner. The encoding's panel gives way to the three
// before it when the window is narrow.

#include <QObject>
#include <QString>

#include <array>

class QLabel;
class QSizeGrip;
class QStatusBar;

/// Fills a status bar with the four panels (dictionary, word count,
/// expression count, the dictionary's encoding) and keeps its size grip in
/// the corner.
class StatusPanels : public QObject
{
  public:
    /// Lays the panels into \a bar, sized for a window whose client area is
    /// \a clientWidth wide at its normal size.
    StatusPanels(QStatusBar *bar, int clientWidth);

    static constexpr int kPanels = 4;

    static constexpr int kEncodingPanel = 3;

    /// The text of panel \a panel (0 to 3); for the encoding's panel its full
    /// name, whichever form the panel has room to show.
    QString text(int panel) const;
    void setText(int panel, const QString &text);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void fitEncodingPanel();

    QString encoding_;
    QStatusBar *bar_;
    std::array<QLabel *, kPanels> panels_{};
    QSizeGrip *sizeGrip_ = nullptr;
};
