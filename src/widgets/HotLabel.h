#pragma once

#include <QColor>
#include <QLabel>

/// A text label that acts as a link: while the mouse pointer is over it, its
/// text takes HotColor, and a left click emits clicked(). It takes the focus
/// with Tab, and Enter or Space then emits clicked() as well; a screen reader
/// meets it as a link named by its text, which it can press.
class THotLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QColor HotColor READ hotColor WRITE setHotColor)

  public:
    explicit THotLabel(QWidget *parent = nullptr);

    QColor hotColor() const { return hotColor_; }
    void setHotColor(const QColor &color) { hotColor_ = color; }
    /// Follows the link as a click would.
    void activate() { emit clicked(); }

  signals:
    void clicked();

  protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

  private:
    void setTextColor(const QColor &color);

    QColor hotColor_{Qt::magenta};
    // The colour the text had when the pointer came in, given back when it leaves.
    QColor savedColor_;
    bool pressed_ = false;
};
