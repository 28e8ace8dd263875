/*
 * Gathers the rectangles a widget's screens mark during one display frame and hands Qt their
 * region as a single update when the frame ends. Mark starts the single-shot frame timer on the
 * frame's first change and merges each change into at most MaxRects rectangles. The timer's
 * timeout calls EndFrame, which turns the rectangles into repaint spans at the widget's device
 * pixel ratio and empties the list for the next frame.
 */
#include "ui/FramePacedUpdates.h"

#include <QRegion>
#include <QWidget>
#include <limits>

#include "display/AreaScaling.h"
#include "ui/TimerRunning.h"

namespace vt {

namespace {
// Widened to 64 bits before multiplying, so a large rectangle's area stays exact rather than
// overflowing int.
qint64 Area(const QRect& r) { return static_cast<qint64>(r.width()) * r.height(); }
}  // namespace

TFramePacedUpdates::TFramePacedUpdates(QWidget& widget) : Widget_(widget) {
    Frame_.setSingleShot(true);
    Frame_.setInterval(DisplayFrameMs);
    QObject::connect(&Frame_, &QTimer::timeout, [this] { EndFrame(); });
}

void TFramePacedUpdates::Mark(const QRect& rect) {
    // An empty change neither starts a frame nor takes a slot.
    if (rect.isEmpty()) return;
    if (!TimerRunning(Frame_)) Frame_.start();
    // Touching counts as meeting: the pixels of a sweep change side by side.
    const QRect near = rect.adjusted(-1, -1, 1, 1);
    for (int i = 0; i < Count_; ++i) {
        QRect& r = Rects_[static_cast<std::size_t>(i)];
        if (!r.intersects(near)) continue;
        r |= rect;
        return;
    }
    if (Count_ < MaxRects) {
        Rects_[static_cast<std::size_t>(Count_++)] = rect;
        return;
    }
    // All slots are taken: the change joins the rectangle whose area grows least, e.g. a 10×10
    // rectangle at (0,0) grows by 110 to take a pixel at (20,0), since their union is 21×10.
    int best = 0;
    qint64 growth = std::numeric_limits<qint64>::max();
    for (int i = 0; i < Count_; ++i) {
        const QRect& r = Rects_[static_cast<std::size_t>(i)];
        const qint64 g = Area(r | rect) - Area(r);
        if (g < growth) growth = g, best = i;
    }
    Rects_[static_cast<std::size_t>(best)] |= rect;
}

QRect TFramePacedUpdates::Pending() const {
    QRect bounds;
    for (int i = 0; i < Count_; ++i) bounds |= Rects_[static_cast<std::size_t>(i)];
    return bounds;
}

void TFramePacedUpdates::EndFrame() {
    Frame_.stop();
    // A frame with nothing marked ends without an update.
    if (Count_ == 0) return;
    const double scale = Widget_.devicePixelRatioF();
    QRegion region;
    for (int i = 0; i < Count_; ++i) region += RepaintSpan(Rects_[static_cast<std::size_t>(i)], scale);
    // Emptied before the update, so marks made after this point start a new frame.
    Count_ = 0;
    Widget_.update(region);
}

}  // namespace vt
