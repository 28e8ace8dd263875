#include "display/PersistenceLayers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/InternalError.h"
#include "core/Numeric.h"
#include "display/LargePages.h"
#include "display/SignalScreen.h"

namespace vt {

namespace {

std::uint32_t HundredthsOf(double seconds) {
    const double s = std::clamp(seconds, 0.0, static_cast<double>(MaxStoredSeconds));
    return static_cast<std::uint32_t>(RoundHalfEven(s * 100));
}

#if defined(__SSE2__)
// Regrade of the cells of a band's column that rows marks, by the hit bounds of its points (as
// Regrade grades one cell): the changed stamps are written, and their bits answered. The 8 stamps of
// a band's column lie together and are graded side by side.
std::uint8_t RegradeColumn(std::uint32_t* stamps, std::uint8_t rows, const std::array<std::uint32_t, GradeCount + 1>& bounds) {
    // Signed comparisons: hits stay below 2^28, so a bound above that compares as 2^28.
    __m128i bound[GradeCount] = {};
    for (std::size_t k = 1; k < GradeCount; ++k)
        bound[k] = _mm_set1_epi32(static_cast<int>(std::min<std::uint32_t>(bounds[k], MaxHitCount + 1)));
    const __m128i hitMask = _mm_set1_epi32(static_cast<int>(MaxHitCount));
    const __m128i rowBits = _mm_set1_epi32(rows);
    unsigned changedBits = 0;
    for (int half = 0; half < 2; ++half) {
        auto* at = reinterpret_cast<__m128i*>(stamps + 4 * half);
        const __m128i words = _mm_loadu_si128(at);
        const __m128i hits = _mm_and_si128(words, hitMask);
        // 1 + the bounds reached: 5 less one for each bound above the hits (all ones, minus 1).
        __m128i level = _mm_set1_epi32(GradeCount);
        for (std::size_t k = 1; k < GradeCount; ++k) level = _mm_add_epi32(level, _mm_cmpgt_epi32(bound[k], hits));
        const __m128i regraded = _mm_or_si128(_mm_slli_epi32(level, 28), hits);
        const __m128i lanes = _mm_setr_epi32(1 << (4 * half), 2 << (4 * half), 4 << (4 * half), 8 << (4 * half));
        const __m128i marked = _mm_cmpeq_epi32(_mm_and_si128(rowBits, lanes), lanes);
        const __m128i changed = _mm_andnot_si128(_mm_cmpeq_epi32(regraded, words), marked);
        _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(changed, regraded), _mm_andnot_si128(changed, words)));
        changedBits |= static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(changed))) << (4 * half);
    }
    return static_cast<std::uint8_t>(changedBits);
}
#endif

}  // namespace

// ---------------------------------------------------------------------------------------------------
TComplicatedSignalLayer::TComplicatedSignalLayer(std::string name, bool marginFlag, int slot, int rows, int columns,
                                                 bool cellsInBands)
    : TParentSignalLayer(std::move(name), marginFlag, slot, rows, columns) {
    if (cellsInBands) LayCellsInBands();
    AssignOnLargePages(Stamps_, Grid_.size(), std::uint32_t{0});
    CellWords_ = Stamps_.data();
    // One block and one band more than the last column and row need: every cell has its bits.
    Width_ = static_cast<std::size_t>(columns);
    KC_ = static_cast<std::size_t>(MaxX()) / 8 + 1;
    KR_ = static_cast<std::size_t>(MaxY()) / 8 + 1;
    Kv_.assign(KC_ * KR_, 0);
    Band_.assign(Width_ * KR_, 0);
}

void TComplicatedSignalLayer::BandRangeError() { VT_INTERNAL_ERROR(SignalLayersUnitName, "Vot ono BAND"); }

void TComplicatedSignalLayer::KvRangeError() { VT_INTERNAL_ERROR(SignalLayersUnitName, "Vot ono Kv"); }

bool TComplicatedSignalLayer::Marked(int x, int y) const {
    const std::size_t i = static_cast<std::size_t>(x) + static_cast<std::size_t>(y >> 3) * Width_;
    return i < Band_.size() && ((Band_[i] >> (y & 7)) & 1) != 0;
}

void TComplicatedSignalLayer::SetFiled(int x, int y, bool on) {
    std::uint8_t& bits = Filed_[static_cast<std::size_t>(x) + static_cast<std::size_t>(y >> 3) * Width_];
    const auto bit = static_cast<std::uint8_t>(1u << (y & 7));
    bits = static_cast<std::uint8_t>(on ? bits | bit : bits & ~bit);
}

void TComplicatedSignalLayer::ClearPlanes() {
    std::fill(Band_.begin(), Band_.end(), std::uint8_t{0});
    std::fill(Kv_.begin(), Kv_.end(), std::uint8_t{0});
}

int TComplicatedSignalLayer::MarkedCount() const {
    int n = 0;
    ForEachMarked([&n](int, int) { ++n; });
    return n;
}

void TComplicatedSignalLayer::Repaint() {
    if (!GetScreen()) return;
    BeginUpdate();
    TParentSignalLayer::Repaint();
    ForEachMarked([this](int x, int y) { SetPixel(x, y); });
    EndUpdate();
}

void TComplicatedSignalLayer::Erase() {
    BeginUpdate();
    // The marked cells are the ones the base knows nothing of; the point cells go with the base.
    SweepMarked([this](int x, int y, std::size_t) {
        ClearPixel(x, y);
        return true;
    });
    TParentSignalLayer::Erase();
    std::fill(Stamps_.begin(), Stamps_.end(), 0u);
    ClearPlanes();
    EndUpdate();
}

void TComplicatedSignalLayer::CopyToMonoBitmap(TSLBMP& bitmap, bool withMargin) const {
    TParentSignalLayer::CopyToMonoBitmap(bitmap, withMargin);
    ForEachMarked([&bitmap](int x, int y) { bitmap.SetPixel(x + MarkerColumns, y, clWhite); });
}

// ---------------------------------------------------------------------------------------------------
TColor TPersistSignalLayer::CellColor(int x, int y) const {
    if (x < 0 || Cell(x, y) != 0) return Color();
    return OldColour_;
}

void TPersistSignalLayer::CellColors(int y, int firstX, std::span<const std::uint16_t> columns, TColor* colours) const {
    ValuesOfCells(y, firstX, columns, colours, Color(), [this](std::size_t) { return OldColour_; });
}

void TPersistSignalLayer::CellPixels(int y, int firstX, std::span<const std::uint16_t> columns, std::uint32_t* row,
                                     TColor opaqueBackground) const {
    PixelsOwnOrOther(y, firstX, columns, row, opaqueBackground, OldColour_);
}

void TPersistSignalLayer::SetLayerColorAndOpacity(TColor colour) {
    if (colour == Color()) return;
    // The base repaints: the dimmer colour must be in place first.
    OldColour_ = DivideColor(colour, 1.4);
    TComplicatedSignalLayer::SetLayerColorAndOpacity(colour);
}

void TPersistSignalLayer::SetPersistTime(double seconds) {
    PersistTime_ = HundredthsOf(seconds);
    const std::uint32_t grain = PersistTime_ / (ExpirySlots / 2) + 1;
    if (grain == Grain_) return;
    Grain_ = grain;
    RefileMarked();
}

void TPersistSignalLayer::PutPoints(int first, std::span<const double> values) {
    PutRun<CellsInBandsOfClass>(first, values, [this](int n, int r) { PlacePointOf<TPersistSignalLayer>(n, r); });
}

// A sweep leaves a cell and stamps it for almost every point it places, and the screen's words lie in
// bands too: the cells lie in bands, so that a point's cells and pixels share their memory lines.
TPersistSignalLayer::TPersistSignalLayer(std::string name, bool marginFlag, int slot, int rows, int columns)
    : TComplicatedSignalLayer(std::move(name), marginFlag, slot, rows, columns, CellsInBandsOfClass),
      Expiry_(ExpirySlots) {
    AllocateFiledPlane();
}

// A cell still filed (marked before, then plotted over) is not heard of: its slot comes no later
// than its new stamp's.
void TPersistSignalLayer::CellMarked(std::size_t cellIndex) { File(static_cast<std::uint32_t>(cellIndex)); }

void TPersistSignalLayer::File(std::uint32_t cellIndex) {
    const auto [x, y] = CellOfIndex(cellIndex);
    SetFiled(x, y, true);
    Expiry_[KeyOf(Stamps_[cellIndex]) % ExpirySlots].push_back(cellIndex);
}

void TPersistSignalLayer::RefileMarked() {
    for (auto& slot : Expiry_) slot.clear();
    ClearFiledPlane();
    NextKey_ = 0;
    ForEachMarked([&](int x, int y) { File(static_cast<std::uint32_t>(InsideCellIndex(x, y))); });
}

void TPersistSignalLayer::AgeCells(bool expireAll) {
    const std::uint32_t clock = ClockNow();
    const std::uint32_t limit = clock > PersistTime_ ? clock - PersistTime_ : 0;
    if (!expireAll && limit == 0) return;
    bool opened = false;
    const auto open = [&] {
        if (opened) return;
        BeginUpdate();
        opened = true;
    };
    if (expireAll) {
        // The filed cells left behind are unmarked: their slots drop them when they come up.
        SweepMarked([&](int x, int y, std::size_t i) {
            open();
            ClearPixel(x, y);
            Stamps_[i] = 0;
            return true;
        });
        if (opened) EndUpdate();
        return;
    }
    // Stamps below the limit expire: the slots up to the last such stamp's, the last one only in part
    // (it is visited again next time). The clock going back leaves the keys where they were.
    const std::uint32_t first = NextKey_;
    const std::uint32_t last = std::max((limit - 1) / Grain_, first);
    NextKey_ = last;
    const std::uint32_t count = std::min(last - first, ExpirySlots - 1) + 1;
    for (std::uint32_t n = 0; n < count; ++n) {
        const std::uint32_t slot = (last - n) % ExpirySlots;
        std::vector<std::uint32_t>& cells = Expiry_[slot];
        std::size_t kept = 0;
        for (std::size_t k = 0; k < cells.size(); ++k) {
            const std::uint32_t i = cells[k];
            const auto [x, y] = CellOfIndex(i);
            if (!Marked(x, y)) {
                SetFiled(x, y, false);
            } else if (Stamps_[i] < limit) {
                open();
                ClearPixel(x, y);
                Stamps_[i] = 0;
                UnmarkCell(x, y);
                SetFiled(x, y, false);
            } else if (const std::uint32_t to = KeyOf(Stamps_[i]) % ExpirySlots; to == slot) {
                cells[kept++] = i;
            } else {
                Expiry_[to].push_back(i);
            }
        }
        cells.resize(kept);
    }
    if (opened) EndUpdate();
}

// ---------------------------------------------------------------------------------------------------
// A sweep hits, leaves and takes cells, and regrades every marked cell at each new limit: the cells
// lie in bands.
TColorGrSignalLayer::TColorGrSignalLayer(std::string name, bool marginFlag, int slot, int rows, int columns)
    : TComplicatedSignalLayer(std::move(name), marginFlag, slot, rows, columns, CellsInBandsOfClass) {
    CountsHits_ = true;
    ColourWords_ = true;
    PointsPerColumn_.assign(static_cast<std::size_t>(columns) + 1, 1);
    GradeColours_ = {TColor(0), TColor(0xFF800000), TColor(0xFF000080), TColor(0xFF008080), TColor(0xFF800080),
                     TColor(0xFF808000)};
    BoundHits();
}

void TColorGrSignalLayer::SetRefreshTime(double seconds) { RefreshTime_ = HundredthsOf(seconds); }

void TColorGrSignalLayer::SetGradeColor(int k, TColor colour) {
    if (k < 1 || k > GradeCount) VT_INTERNAL_ERROR(SignalLayersUnitName, "Range check error");
    GradeColours_[static_cast<std::size_t>(k)] = colour.WithAlpha(0xFF);
}

TColor TColorGrSignalLayer::CellColor(int x, int y) const {
    if (x < 0 || Cell(x, y) != 0) return Color();
    const int level = Level(x, y);
    return level > 0 ? GradeColours_[static_cast<std::size_t>(level)] : Color();
}

void TColorGrSignalLayer::CellColors(int y, int firstX, std::span<const std::uint16_t> columns, TColor* colours) const {
    ValuesOfCells(y, firstX, columns, colours, Color(), [this](std::size_t i) {
        const std::uint32_t level = Stamps_[i] >> 28;
        return level > 0 ? GradeColours_[level] : Color();
    });
}

void TColorGrSignalLayer::CellPixels(int y, int firstX, std::span<const std::uint16_t> columns, std::uint32_t* row,
                                     TColor opaqueBackground) const {
    // Level 0 shows the layer's colour; the level sits in the stamp's top four bits. A settling asks
    // a few cells at a time: the pixels are made again only when their colours change.
    std::array<TColor, GradeCount + 2> from{};
    from[0] = opaqueBackground;
    from[1] = Color();
    std::copy(GradeColours_.begin() + 1, GradeColours_.end(), from.begin() + 2);
    if (!LevelPixelsKnown_ || from != LevelPixelsFrom_) {
        LevelPixelsKnown_ = true;
        LevelPixelsFrom_ = from;
        LevelPixels_[0] = SoleOwnerPixel(Color(), opaqueBackground);
        for (std::size_t level = 1; level < LevelPixels_.size(); ++level)
            LevelPixels_[level] =
                level < GradeColours_.size() ? SoleOwnerPixel(GradeColours_[level], opaqueBackground) : LevelPixels_[0];
    }
    const std::array<std::uint32_t, 16>& pixels = LevelPixels_;
    ValuesOfCells(y, firstX, columns, row, pixels[0], [this, &pixels](std::size_t i) { return pixels[Stamps_[i] >> 28]; });
}

std::uint32_t TColorGrSignalLayer::NormalisedCount(int x, std::uint32_t hits) const {
    // The XY layer's count (hits x 55555) outgrows 32 bits after 77,311 hits: it saturates.
    const std::uint64_t n =
        static_cast<std::uint64_t>(hits) * Fewest_ / PointsPerColumn_[static_cast<std::size_t>(x)];
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, 0xFFFFFFFFu));
}

void TColorGrSignalLayer::ColumnsChanged(bool isXY) {
    XYLayer_ = isXY;
    const auto w = static_cast<std::size_t>(MaxX());
    if (isXY) {
        std::fill(PointsPerColumn_.begin(), PointsPerColumn_.end(), std::uint16_t{1});
        Fewest_ = 55555;
        return;
    }
    std::vector<std::uint32_t> counts(w + 1, 0);
    for (int j = 0; j < PointCount(); ++j) {
        const auto c = static_cast<std::size_t>(PointColumn(j));
        if (c < w) ++counts[c];
    }
    std::uint32_t fewest = 55555;
    for (std::size_t c = 0; c <= w; ++c) {
        if (counts[c] == 0) {
            PointsPerColumn_[c] = 1;
        } else {
            PointsPerColumn_[c] = static_cast<std::uint16_t>(std::min<std::uint32_t>(counts[c], 0xFFFF));
            fewest = std::min(fewest, counts[c]);
        }
    }
    Fewest_ = static_cast<std::uint16_t>(fewest);
    BoundHits();
}

void TColorGrSignalLayer::BoundHits() {
    // trunc(hits x fewest / p) > limit exactly when hits x fewest >= (limit + 1) x p, that is when
    // hits >= ceil((limit + 1) x p / fewest); the saturated limit is never passed. Counts of hits
    // never reach 2^32 - 1, which stands for a bound beyond them.
    const std::uint64_t fewest = std::max<std::uint16_t>(Fewest_, 1);
    for (std::size_t p = 0; p < BoundedPoints; ++p)
        for (std::size_t k = 1; k <= GradeCount; ++k) {
            const std::uint32_t limit = Limits_[k];
            const std::uint64_t bound = limit == 0xFFFFFFFFu ? 0xFFFFFFFFu : ((limit + std::uint64_t{1}) * p + fewest - 1) / fewest;
            HitBounds_[p][k] = static_cast<std::uint32_t>(std::min<std::uint64_t>(bound, 0xFFFFFFFFu));
        }
}

template <class FAtMost>
std::pair<int, bool> TColorGrSignalLayer::GradeLevelBy(int level, FAtMost&& atMost) const {
    int k = level;
    if (k > 0 && atMost(Limits_[static_cast<std::size_t>(k)])) {
        while (k > 1 && atMost(Limits_[static_cast<std::size_t>(k - 1)])) --k;
    } else {
        k = std::max(k, 1);
        while (k < GradeCount && !atMost(Limits_[static_cast<std::size_t>(k)])) ++k;
    }
    return {k, k != level};
}

std::pair<int, bool> TColorGrSignalLayer::GradeLevel(int level, std::uint32_t n) const {
    return GradeLevelBy(level, [n](std::uint32_t limit) { return n <= limit; });
}

void TColorGrSignalLayer::SetLimits(std::uint32_t n) {
    Limits_[GradeCount] = n;
    if (n > 6) {
        double a = n;
        const double q = n <= 15 ? std::pow(static_cast<double>(n), 0.25) : 2.0;
        for (int k = 4; k >= 1; --k) {
            a /= q;
            Limits_[static_cast<std::size_t>(k)] = static_cast<std::uint32_t>(RoundHalfEven(a));
        }
    } else {
        std::uint32_t m = n;
        for (int k = 4; k >= 1; --k) {
            m = m == 6 ? 4 : (m >= 1 ? m - 1 : 0);
            Limits_[static_cast<std::size_t>(k)] = m;
        }
    }
    BoundHits();
    RegradeAll();
}

bool TColorGrSignalLayer::RegradeByLimits(int x, std::size_t cellIndex) {
    std::uint32_t& stamp = Stamps_[cellIndex];
    const std::uint32_t hits = stamp & MaxHitCount;
    // NormalisedCount(x, hits) <= limit without its division: trunc(hits x fewest / points) <= limit
    // while hits x fewest < (limit + 1) x points; the saturated count passes every limit but the top.
    const std::uint64_t scaled = static_cast<std::uint64_t>(hits) * Fewest_;
    const std::uint64_t points = PointsPerColumn_[static_cast<std::size_t>(x)];
    const auto [level, changed] = GradeLevelBy(static_cast<int>(stamp >> 28), [scaled, points](std::uint32_t limit) {
        return limit == 0xFFFFFFFFu || scaled < (static_cast<std::uint64_t>(limit) + 1) * points;
    });
    if (changed) stamp = (static_cast<std::uint32_t>(level) << 28) | hits;
    return changed;
}

void TColorGrSignalLayer::RegradeAll() {
    BeginUpdate();
    // A column's 8 cells of a band lie together: they are graded at once.
    ForEachMarkedColumn([this](std::size_t x, std::size_t k, std::uint8_t rows, std::size_t first) {
        std::uint8_t changed = 0;
#if defined(__SSE2__)
        if (const std::size_t p = PointsPerColumn_[x]; p < BoundedPoints)
            changed = RegradeColumn(&Stamps_[first], rows, HitBounds_[p]);
        else
#endif
            for (std::uint8_t r = rows; r != 0; r = static_cast<std::uint8_t>(r & (r - 1))) {
                const int j = std::countr_zero(r);
                if (Regrade(static_cast<int>(x), first + static_cast<std::size_t>(j)))
                    changed = static_cast<std::uint8_t>(changed | (1u << j));
            }
        for (; changed != 0; changed = static_cast<std::uint8_t>(changed & (changed - 1)))
            SetPixel(static_cast<int>(x), static_cast<int>(k) * BandRows + std::countr_zero(changed));
    });
    EndUpdate();
}

void TColorGrSignalLayer::PutPoints(int first, std::span<const double> values) {
    PutRun<CellsInBandsOfClass>(first, values, [this](int n, int r) { PlacePointOf<TColorGrSignalLayer>(n, r); });
}

void TColorGrSignalLayer::Erase() {
    TComplicatedSignalLayer::Erase();
    Limits_.fill(0);
    BoundHits();
}

void TColorGrSignalLayer::BeforeSweep() {
    if (RefreshTime_ == 0) return;
    const std::uint32_t clock = ClockNow();
    const std::uint32_t elapsed = clock > RefreshTime_ ? clock - RefreshTime_ : 0;
    if (LastRestart_ < elapsed) {
        LastRestart_ = clock;
        Erase();
    }
}

}  // namespace vt
