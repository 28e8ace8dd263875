#pragma once
// A widget's updates gathered over a display frame: the rectangles its screens mark during a frame go
// to Qt as one update of their region when the frame ends, so the widget is painted at most once a
// frame however often the acquisition changes its screens, and only where they changed: a strip at
// the top and one at the bottom do not repaint the screens between them.
#include <QRect>
#include <QTimer>
#include <array>

class QWidget;

namespace vt {

// 60 frames a second.
inline constexpr int DisplayFrameMs = 16;

class TFramePacedUpdates {
public:
    explicit TFramePacedUpdates(QWidget& widget);

    // A changed rectangle in the widget's coordinates; the first of a frame starts the frame.
    void Mark(const QRect& rect);
    // The frame's end (its timer's work): the region of the frame's rectangles, one update.
    void EndFrame();
    // The bounds of what waits for the frame's end.
    QRect Pending() const;

private:
    // A frame keeps a few rectangles: a change that meets one joins it, and past the last one a change
    // joins the rectangle it grows least. Single pixels changed outside a batch thus cost no more than
    // a look at each.
    static constexpr int MaxRects = 8;
    QWidget& Widget_;
    std::array<QRect, MaxRects> Rects_{};
    int Count_ = 0;
    QTimer Frame_;
};

}  // namespace vt
