#include "display/AreaScaling.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vt {

namespace {

// One device pixel along an axis: the first bitmap pixel under it and that pixel's share in 1/256
// (the next pixel takes the rest). A device pixel is never wider than a bitmap pixel at a scale
// above 1, so it covers two at most.
struct TTap {
    int First = 0;
    int Share = 256;
};

// The taps of device pixels [from, to) for a bitmap of `length` pixels whose first pixel starts at
// logical `origin`; the parts of a device pixel outside the bitmap do not count.
std::vector<TTap> Taps(int from, int to, int origin, int length, double scale) {
    std::vector<TTap> taps;
    taps.reserve(static_cast<std::size_t>(std::max(0, to - from)));
    for (int d = from; d < to; ++d) {
        const double u0 = std::max(0.0, d / scale - origin);
        const double u1 = std::min(static_cast<double>(length), (d + 1) / scale - origin);
        TTap t;
        t.First = std::clamp(static_cast<int>(std::floor(u0)), 0, length - 1);
        const double split = t.First + 1;
        if (u1 > split && t.First + 1 < length && u1 > u0) {
            t.Share = static_cast<int>(std::lround(256 * (split - u0) / (u1 - u0)));
        }
        taps.push_back(t);
    }
    return taps;
}

// The mean of two pixels, a's share in 1/256, channel by channel.
inline std::uint32_t Mix(std::uint32_t a, std::uint32_t b, int share) {
    if (share >= 256 || a == b) return a;
    const std::uint32_t s = static_cast<std::uint32_t>(share), r = 256 - s;
    const std::uint32_t rb = ((a & 0xFF00FFu) * s + (b & 0xFF00FFu) * r + 0x800080u) >> 8;
    const std::uint32_t g = ((a & 0x00FF00u) * s + (b & 0x00FF00u) * r + 0x008000u) >> 8;
    return 0xFF000000u | (rb & 0xFF00FFu) | (g & 0x00FF00u);
}

}  // namespace

bool ScalesByArea(double scale) { return scale > 1 && std::abs(scale - std::round(scale)) > 1e-6; }

QRect DeviceSpan(const QRect& logical, double scale) {
    const int left = static_cast<int>(std::lround(logical.left() * scale));
    const int top = static_cast<int>(std::lround(logical.top() * scale));
    const int right = static_cast<int>(std::lround((logical.right() + 1) * scale));
    const int bottom = static_cast<int>(std::lround((logical.bottom() + 1) * scale));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QRect RepaintSpan(const QRect& changed, double scale) {
    return ScalesByArea(scale) ? changed.adjusted(-1, -1, 1, 1) : changed;
}

QImage ScaledByArea(const QImage& image, QPoint place, double scale, const QRect& device) {
    QImage out(device.size(), QImage::Format_RGB32);
    if (device.isEmpty() || image.isNull()) return out;
    const QImage source = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    const std::vector<TTap> xs = Taps(device.left(), device.right() + 1, place.x(), source.width(), scale);
    const std::vector<TTap> ys = Taps(device.top(), device.bottom() + 1, place.y(), source.height(), scale);
    const int lastX = source.width() - 1, lastY = source.height() - 1;
    for (int j = 0; j < device.height(); ++j) {
        const TTap& ty = ys[static_cast<std::size_t>(j)];
        const auto* row0 = reinterpret_cast<const std::uint32_t*>(source.constScanLine(ty.First));
        const auto* row1 = reinterpret_cast<const std::uint32_t*>(source.constScanLine(std::min(ty.First + 1, lastY)));
        auto* line = reinterpret_cast<std::uint32_t*>(out.scanLine(j));
        for (int i = 0; i < device.width(); ++i) {
            const TTap& tx = xs[static_cast<std::size_t>(i)];
            const int x1 = std::min(tx.First + 1, lastX);
            const std::uint32_t top = Mix(row0[tx.First], row0[x1], tx.Share);
            const std::uint32_t bottom = ty.Share >= 256 ? top : Mix(row1[tx.First], row1[x1], tx.Share);
            line[i] = Mix(top, bottom, ty.Share);
        }
    }
    return out;
}

void DrawImagePart(QPainter& painter, const QImage& image, const QRect& place, const QRect& area, double scale,
                   QPoint origin) {
    const QRect part = place.intersected(area);
    if (part.isEmpty() || image.isNull()) return;
    if (!ScalesByArea(scale)) {
        // Clipped to the one rectangle, the copy stays a plain blit: under a paint event's region of
        // several rectangles it would blend span by span, waking a pool of threads for each paint.
        painter.save();
        painter.setClipRect(part, Qt::IntersectClip);
        painter.drawImage(part, image, part.translated(-place.topLeft()));
        painter.restore();
        return;
    }
    // Every device pixel the part touches, inside the image's own device pixels.
    const QRect changed = part.translated(origin);
    const QRect device = QRect(QPoint(static_cast<int>(std::floor(changed.left() * scale)),
                                      static_cast<int>(std::floor(changed.top() * scale))),
                               QPoint(static_cast<int>(std::ceil((changed.right() + 1) * scale)) - 1,
                                      static_cast<int>(std::ceil((changed.bottom() + 1) * scale)) - 1))
                             .intersected(DeviceSpan(place.translated(origin), scale));
    if (device.isEmpty()) return;
    QImage shown = ScaledByArea(image, place.topLeft() + origin, scale, device);
    shown.setDevicePixelRatio(scale);
    painter.drawImage(QPointF(device.left() / scale - origin.x(), device.top() / scale - origin.y()), shown);
}

void DrawImageRegion(QPainter& painter, const QImage& image, const QRect& place, const QRegion& region, double scale,
                     QPoint origin) {
    if (image.isNull() || !region.intersects(place)) return;
    for (const QRect& area : region) DrawImagePart(painter, image, place, area, scale, origin);
}

}  // namespace vt
