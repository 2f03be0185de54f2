#pragma once

// SliderScrollBar: a scroll bar that, when only its value changes, redraws
// where its slider was and where it is, not the whole bar.

#include <QRect>
#include <QScrollBar>

/// A QScrollBar that draws the same pixels with less painting. A list's
/// scroll bar moves with every key that moves the list far, and QScrollBar
/// then redraws all of itself and what lies under it; in the Fusion style
/// the groove alone is a gradient and a line as tall as the bar, which Qt's
/// raster engine hands to worker threads, and waking them costs more than
/// the drawing. Where the style draws everything but the slider the same at
/// every value (Fusion, its scroll bars not transient), a change of value
/// alone updates the slider's old and new rectangles; every other change,
/// and every change in another style, the whole bar, as QScrollBar does.
/// Fusion's groove also covers the whole bar with opaque colours, so what
/// lies under the bar is not drawn first.
class SliderScrollBar : public QScrollBar
{
    Q_OBJECT

  public:
    explicit SliderScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

    /// Whether a change of value alone redraws only the slider's places.
    bool redrawsSliderAlone() const;

  protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

  private:
    QRect sliderRect() const;

    // Where the slider was last drawn; invalid before the first paint.
    QRect shownSlider_;
    // From a press on the bar to its release, while QScrollBar draws a part
    // pressed.
    bool mouseHeld_ = false;
};
