#pragma once
// The screens' bitmaps shown at a fractional scale of the desktop (1.25, 1.5, 1.75): each device pixel
// takes the mean of the bitmap pixels it covers, by area, so that every line of one pixel is as wide
// as every other and the gaps between letters stay open. Repeating pixels instead makes every second
// line twice as wide. The bitmaps themselves keep their size: only what the window shows is scaled.
#include <QImage>
#include <QRect>
#include <QRegion>

class QPainter;

namespace vt {

// Whether the scale needs the area mean: a whole number repeats every pixel alike.
bool ScalesByArea(double scale);

// The device pixels that show a logical rectangle: its edges rounded, so that neighbouring
// rectangles share no device pixel and leave none between them.
QRect DeviceSpan(const QRect& logical, double scale);

// The widget's pixels to repaint for a changed logical rectangle. By area, a device pixel at the
// rectangle's edge also shows the pixel beyond, and the toolkit's clip of a repainted rectangle may
// leave out a device pixel its edge covers only in part: the rectangle grows by a pixel each way.
QRect RepaintSpan(const QRect& changed, double scale);

// The device pixels `device` (window device pixels, inside DeviceSpan of the image's place) of the
// image standing at `place` (logical pixels), as an RGB32 image of device's size.
QImage ScaledByArea(const QImage& image, QPoint place, double scale, const QRect& device);

// Draws the part `area` of an image standing at `place` (both in the painted widget's pixels) with a
// painter on a device of the scale: by area where the scale is fractional, else pixel by pixel.
// origin: the widget's place in its window, where device pixels are counted from.
void DrawImagePart(QPainter& painter, const QImage& image, const QRect& place, const QRect& area, double scale,
                   QPoint origin);
// The same for each rectangle of a region (a paint event's), not for the rectangle around them all.
void DrawImageRegion(QPainter& painter, const QImage& image, const QRect& place, const QRegion& region, double scale,
                     QPoint origin);

}  // namespace vt
