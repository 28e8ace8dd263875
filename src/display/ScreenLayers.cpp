/*
 * Implements the signal-screen layers. Each layer keeps a grid of 16-bit cells, non-zero where it
 * draws, and mirrors them as pixels in its slot of the TSignalScreen it registers with. A layer
 * must have its screen before its colour is set. Drawing goes through BeginUpdate/EndUpdate pairs,
 * which nest: Refresh wraps ClearAll and Repaint in its own pair. The graticule rebuilds all its
 * cells for each style and then refreshes, the frame clears and redraws only its outline, and the
 * histogram lays out bin positions once per orientation and bin count, then grows or shrinks each
 * bar cell by cell.
 */
#include "display/ScreenLayers.h"

#include <algorithm>

#include "core/Decibels.h"
#include "core/InternalError.h"
#include "core/Numeric.h"
#include "display/LargePages.h"
#include "display/SignalScreen.h"

namespace vt {

// ---------------------------------------------------------------------------------------------------
TScreenLayer::TScreenLayer(std::string name, bool marginFlag, int slot, int rows, int columns)
    : Name_(std::move(name)), MarginFlag_(marginFlag) {
    // Sizes above 65535 would not fit the 16-bit extents kept below, and the slot must index one
    // of the screen's SlotCount slots.
    if (rows < 1 || rows > 65535 || columns < 1 || columns > 65535 || slot < 0 || slot >= SlotCount)
        VT_INTERNAL_ERROR(SignalLayersUnitName, "Range check error");
    Slot_ = static_cast<std::uint8_t>(slot);
    Columns_ = static_cast<std::uint16_t>(columns);
    MaxX_ = static_cast<std::uint16_t>(columns - 1);
    MaxY_ = static_cast<std::uint16_t>(rows - 1);
    // HalfHeight is the centre row: 401 rows give MaxY 400 and HalfHeight 200.
    HalfHeight_ = static_cast<std::uint16_t>((rows - 1) >> 1);
    // Stored row by row, so cell (x, y) sits at x + y * columns; every cell starts at zero, with
    // nothing drawn.
    AssignOnLargePages(Grid_, static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), std::uint16_t{0});
}

void TScreenLayer::LayCellsInBands() {
    Banded_ = true;
    // Whole bands: the last band's rows below the grid stay empty.
    const std::size_t bands = static_cast<std::size_t>(MaxY_) / BandRows + 1;
    // Reassigning zeroes the whole grid and loses anything drawn, so this must run before any cell
    // is set. With 8-row bands and MaxY 400, the grid holds 51 bands, or 408 rows.
    AssignOnLargePages(Grid_, bands * BandRows * Columns_, std::uint16_t{0});
}

void TScreenLayer::CellRangeError() { VT_INTERNAL_ERROR(SignalLayersUnitName, "Range check error"); }

void TScreenLayer::ClearGrid() { std::fill(Grid_.begin(), Grid_.end(), std::uint16_t{0}); }

void TScreenLayer::Repaint() {
    // Without a screen the cells are kept and are shown once a screen is set.
    if (!Screen_) return;
    BeginUpdate();
    for (int y = 0; y <= MaxY_; ++y)
        for (int x = 0; x <= MaxX_; ++x)
            if (Grid_[InsideCellIndex(x, y)] != 0)
                Screen_->SetLayerPixel(Slot_, x, y);
    EndUpdate();
}

void TScreenLayer::SetLayerColorAndOpacity(TColor colour) {
    if (colour == Colour_) return;
    Colour_ = colour;
    if (!Screen_)
        VT_INTERNAL_ERROR(SignalLayersUnitName, "SetLayerColorAndOpacity Must be after SetSignalScreenAndRegisterSelfInIt");
    // A colour value below 0xFF000000, meaning a top byte under 0xFF, marks the slot translucent.
    Screen_->SetSlotTranslucent(Slot_, colour.Value < 0xFF000000u);
    // The kept cells are drawn again so the screen composes them in the new colour.
    Repaint();
}

void TScreenLayer::Erase() {
    BeginUpdate();
    for (int y = 0; y <= MaxY_; ++y)
        for (int x = 0; x <= MaxX_; ++x) {
            std::uint16_t& cell = Grid_[InsideCellIndex(x, y)];
            // Only drawn cells are visited, and each is zeroed even when there is no screen to
            // clear.
            if (cell == 0) continue;
            if (Screen_) Screen_->ClearLayerPixel(Slot_, x, y);
            cell = 0;
        }
    EndUpdate();
}

void TScreenLayer::CellColors(int y, int firstX, std::span<const std::uint16_t> columns, TColor* colours) const {
    // The default asks the virtual CellColor once per listed column; c is a screen column and c +
    // firstX the layer x.
    for (std::uint16_t c : columns) colours[c] = CellColor(c + firstX, y);
}

void TScreenLayer::CellPixels(int y, int firstX, std::span<const std::uint16_t> columns, std::uint32_t* row,
                              TColor opaqueBackground) const {
    for (std::uint16_t c : columns) row[c] = SoleOwnerPixel(CellColor(c + firstX, y), opaqueBackground);
}

void TScreenLayer::DragTo(int, int) {}

void TScreenLayer::GrabAt(int x, int y) {
    GrabX_ = x;
    GrabY_ = y;
}

void TScreenLayer::SetSignalScreenAndRegisterSelfInIt(TSignalScreen* screen) {
    if (screen == Screen_) return;
    if (Screen_) {
        // The old screen loses this layer's pixels first, and the slot is freed only if it still
        // names this layer, so a layer registered there since keeps it.
        ClearAll();
        if (Screen_->SlotLayer(Slot_) == this) Screen_->RegisterLayer(Slot_, nullptr);
    }
    Screen_ = screen;
    if (!Screen_) return;
    Screen_->RegisterLayer(Slot_, this);
    // A layer that already has its colour brings the slot's opacity to the new screen.
    if (Colour_.Value != 0) Screen_->SetSlotTranslucent(Slot_, Colour_.Value < 0xFF000000u);
    // The pixels come from the kept cells, so a layer moved to another screen shows the same
    // picture.
    Repaint();
}

void TScreenLayer::Unregister() {
    // Screen_ stays set afterwards; the caller must erase the pixels before this, as the debug
    // check requires.
    if (!Screen_) VT_INTERNAL_ERROR(SignalLayersUnitName, "Screen Undefined???????");
#ifndef NDEBUG
    // Pixels left behind would be composed from a slot without a layer: erase before leaving.
    if (Screen_->SlotOwnsPixels(Slot_))
        VT_INTERNAL_ERROR(SignalLayersUnitName, "Layer unregistered with pixels on the screen");
#endif
    // Another layer registered in the slot since keeps its place.
    if (Screen_->SlotLayer(Slot_) == this) Screen_->RegisterLayer(Slot_, nullptr);
}

void TScreenLayer::SetPixelOnce(int x, int y) {
    if (Screen_) Screen_->SetLayerPixelOnce(Slot_, x, y);
}

void TScreenLayer::BeginUpdate() {
    if (Screen_) Screen_->BeginUpdate();
}

void TScreenLayer::EndUpdate() {
    if (Screen_) Screen_->EndUpdate();
}

void TScreenLayer::ClearAll() {
    if (!Screen_) return;
    // The layer's area, margin included, as far as the screen reaches.
    const int firstX = std::max(MarginFlag_ ? 0 : -ScreenMargin, Screen_->FirstLayerX());
    const int lastX = std::min<int>(MaxX_, Screen_->Width() - 1 + Screen_->FirstLayerX());
    const int lastY = std::min<int>(MaxY_, Screen_->Height() - 1);
    BeginUpdate();
    for (int y = 0; y <= lastY; ++y)
        for (int x = firstX; x <= lastX; ++x) Screen_->ClearLayerPixel(Slot_, x, y);
    EndUpdate();
}

void TScreenLayer::Refresh() {
    if (!Screen_) return;
    BeginUpdate();
    // Clearing first removes pixels whose cells were zeroed without Erase, for instance by
    // ClearGrid; Repaint then restores only the non-zero cells.
    ClearAll();
    Repaint();
    EndUpdate();
}

bool TScreenLayer::HitTest(int tolerance, int x, int y) const {
    // x 0 and anything left of it go to the margin test, which only waveform layers answer, so
    // column 0 is never tested against the grid.
    if (x <= 0) return IsWaveformLayer() && MarginHitTest(tolerance, x, y);
    // The window clipped to the grid: columns below max x, rows strictly inside.
    const int x0 = std::max(x - tolerance, 0);
    const int x1 = std::min(x + tolerance, MaxX_ - 1);
    const int y0 = std::max(y - tolerance, 1);
    const int y1 = std::min(y + tolerance, MaxY_ - 1);
    // For example, x 5, y 1 and tolerance 3 check columns 2..8 and rows 1..4.
    for (int cy = y0; cy <= y1; ++cy)
        for (int cx = x0; cx <= x1; ++cx)
            if (CellHit(cx, cy)) return true;
    return false;
}

bool TScreenLayer::MarginHitTest(int, int, int) const { return false; }

// ---------------------------------------------------------------------------------------------------
void TGraticLayer::SetStyle(int style) {
    // Style_ starts as gsNone, so the first call with any other style builds the grid.
    if (style == Style_) return;
    Style_ = static_cast<std::uint8_t>(style);
    DrawGrid();
    Refresh();
}

void TGraticLayer::DrawGrid() {
    const int W = MaxX();
    const int H = MaxY();
    const int D = Divisions_;
    const int g = 4 * D;
    // g counts the minor tick intervals down the height, four per division, and h is their spacing
    // rounded down: H 384 with 8 divisions gives g 32 and h 12.
    const int h = g > 0 ? H / g : 0;
    const int half = H >> 1;
    const bool xy = MarginFlag();
    auto set = [this](int x, int y) { SetCell(x, y, 1); };

    ClearGrid();
    // The border is drawn for every style; gsOff and gsNone stop right after it.
    for (int x = 0; x <= W; ++x) {
        set(x, 0);
        set(x, H);
    }
    for (int y = 1; y <= H - 1; ++y) {
        set(0, y);
        set(W, y);
    }
    if (Style_ != gsGrid && Style_ != gsFrame && Style_ != gsAxis) return;
    // The frame style ticks only the edges, while the others also tick both centre lines.
    const bool inner = Style_ != gsFrame;

    if (!xy) {
        // Non-XY screens get 49 ticks along x at W/50 spacing, every fifth one longer: W 500 and H
        // 384 place them 10 columns apart, 8 or 4 rows long.
        for (int k = 1; k <= 49; ++k) {
            const int x = k * (W / 50);
            const int length = k % 5 == 0 ? H / 50 + 1 : H / 100 + 1;
            for (int l = 1; l <= length; ++l) {
                set(x, l);
                set(x, H - l);
                if (inner) {
                    set(x, half + l);
                    set(x, half - l);
                }
            }
        }
    }
    for (int o = 1; o <= g - 1; ++o) {
        const int y = o * h;
        // Every fourth tick, one per division, is longer: W 500 gives 7 cells against 4.
        const int length = o % 4 == 0 ? W / 80 + 1 : W / 160 + 1;
        for (int l = 1; l <= length; ++l) {
            set(l, y);
            set(W - l, y);
            if (inner) {
                set((W >> 1) + l, y);
                set((W >> 1) - l, y);
            }
            // The XY screen also gets each row tick with x and y swapped, so its columns carry the
            // same ticks as its rows.
            if (xy) {
                set(y, l);
                set(y, W - l);
                if (inner) {
                    set(y, half + l);
                    set(y, half - l);
                }
            }
        }
    }
    if (Style_ == gsFrame) return;

    if (!xy) {
        // The grid style draws nine full vertical lines at W/10 spacing, and the axis style only
        // the fifth.
        for (int k = 1; k <= 9; ++k) {
            if (Style_ == gsAxis && k != 5) continue;
            const int x = k * (W / 10);
            for (int y = 1; y <= H - 1; ++y) set(x, y);
        }
    }
    for (int k = 1; k <= D - 1; ++k) {
        if (Style_ == gsAxis && k != (D >> 1)) continue;
        // Lines fall on every fourth minor tick: with h 12 at rows 48, 96 and so on up to 336, and
        // the axis style keeps row 192, where k is D/2.
        const int y = 4 * h * k;
        for (int x = 1; x <= W - 1; ++x) set(x, y);
        if (xy)
            for (int r = 1; r <= W - 1; ++r) set(y, r);
    }
}

// ---------------------------------------------------------------------------------------------------
void TFrameLayer::Outline(bool set) {
    // Setting marks both the cell and its pixel, and clearing zeroes both, so cells and screen
    // stay in step.
    auto mark = [&](int x, int y) {
        if (set) {
            SetCell(x, y, 1);
            SetPixelOnce(x, y);
        } else {
            SetCell(x, y, 0);
            ClearPixel(x, y);
        }
    };
    for (int x = Left_; x <= Right_; ++x) {
        mark(x, Top_);
        mark(x, Bottom_);
    }
    // The side columns skip the top and bottom rows, which are already marked, so no corner is
    // marked twice.
    for (int y = Top_ + 1; y < Bottom_; ++y) {
        mark(Left_, y);
        mark(Right_, y);
    }
}

void TFrameLayer::SetFrame(int x1, int y1, int y2, int x2) {
    // The moving corner stays off the border: with MaxX 499, an x2 of 600 becomes 498 and an x2 of
    // -5 becomes 1.
    x2 = std::max(std::min(x2, MaxX() - 1), 1);
    y2 = std::max(std::min(y2, MaxY() - 1), 1);
    // The anchor is kept inside the grid too: a corner outside would be drawn outside it.
    x1 = std::clamp(x1, 0, MaxX());
    y1 = std::clamp(y1, 0, MaxY());
    BeginUpdate();
    // The old outline is cleared with the old sides, before they are replaced.
    Outline(false);
    Left_ = std::min(x1, x2);
    Right_ = std::max(x1, x2);
    Top_ = std::min(y1, y2);
    Bottom_ = std::max(y1, y2);
    Outline(true);
    EndUpdate();
}

// ---------------------------------------------------------------------------------------------------
void THistLayer::Erase() {
    TScreenLayer::Erase();
    // Lengths are reset together with the cells, so later SetBar calls grow each bar from 0.
    Lengths_.fill(0);
}

void THistLayer::SetBar(int position, int length) {
    if (position < 0 || position >= HistBinCount) VT_INTERNAL_ERROR(SignalLayersUnitName, "Range check error");
    // Bars stop one cell short of the far edge.
    const int limit = AlongX_ ? MaxY() - 1 : MaxX() - 1;
    length = std::max(std::min(length, limit), 0);
    std::uint16_t& old = Lengths_[static_cast<std::size_t>(position)];
    if (length == old) return;
    // Bars along x stand on the bottom edge; bars along y start at column 1.
    auto cell = [&](int j, int value) {
        const int x = AlongX_ ? position : j;
        // Along x, j 1 is the row just above the bottom edge.
        const int y = AlongX_ ? MaxY() - j : position;
        SetCell(x, y, static_cast<std::uint16_t>(value));
        if (value) {
            SetPixelOnce(x, y);
        } else {
            ClearPixel(x, y);
        }
    };
    BeginUpdate();
    // Shrinking clears from the old tip down to length + 1, and growing sets from old + 1 up:
    // going from 5 to 3 clears j 5 and 4, and going from 5 to 8 sets 6, 7 and 8.
    for (int j = old; j > length; --j) cell(j, 0);
    for (int j = old + 1; j <= length; ++j) cell(j, 1);
    EndUpdate();
    // The new length is recorded only after the cells change, so the loops above read the old tip.
    old = static_cast<std::uint16_t>(length);
}

void THistLayer::DrawHistogram(bool alongX, int binCount, double divisor, double perDivision, double offset,
                               bool dB, int lastIndex, std::span<const double> bins) {
    binCount = std::clamp(binCount, 0, HistBinCount);
    const int W = MaxX();
    const int H = MaxY();
    BeginUpdate();
    // Positions are laid out again, and the old bars erased, only when the orientation or the bin
    // count changes.
    if (alongX != AlongX_ || binCount != BinCount_) {
        Erase();
        AlongX_ = alongX;
        BinCount_ = binCount;
        for (int i = 0; i < binCount; ++i) {
            std::int64_t p;
            if (alongX) {
                // For example, W 500 with 512 bins gives one column per bin, placing bin i at
                // column i + 1; bins 499 and up reach column 500 and are marked 0, off the screen.
                p = RoundHalfEven(W / (binCount * 500.0 / 512.0) * i - 0.49999) + 1;
                if (p >= W) p = 0;  // off the screen
            } else {
                // Along y the bins spread evenly over the height and are kept to rows 1..H-1.
                p = RoundHalfEven(static_cast<double>(H) / binCount * i);
                if (p == 0) p = 1;
                if (p >= H) p = H - 1;
            }
            Positions_[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(std::max<std::int64_t>(p, 0));
        }
    }
    // Scale is pixels per value unit, with the height holding 8 divisions and the width 10: H 400
    // at 10 units per division gives 5. A perDivision of zero gives bars of length 0.
    Scale_ = perDivision == 0 ? 0 : alongX ? H / (perDivision * 8) : W / (perDivision * 10);

    auto barLength = [&](double m) {
        // For example, a peak of 12 with divisor 2, offset 1 and scale 5 gives (6 - 1) * 5 = 25
        // cells. A zero divisor reads as 0, and the -1 floor is raised to 0 by SetBar.
        double v = divisor == 0 ? 0 : m / divisor;
        if (dB) v = Db20(v);
        const std::int64_t length = RoundHalfEven((v - offset) * Scale_);
        return static_cast<int>(std::clamp<std::int64_t>(length, -1, 65535));
    };
    // Each position shows the largest of its bins; off-screen bins (position 0) take no part.
    const int last = std::min({lastIndex, binCount - 1, static_cast<int>(bins.size()) - 1});
    // f is the position being collected and m its largest value; the first position's maximum
    // starts from 0.
    int f = 1;
    double m = 0;
    for (int i = 0; i <= last; ++i) {
        const int p = Positions_[static_cast<std::size_t>(i)];
        const double value = bins[static_cast<std::size_t>(i)];
        if (p == 0) continue;
        // A new position flushes the previous one: positions 1, 1, 2 with values 3, 7, 4 set bar 1
        // from 7 when the third bin arrives, and bar 2 from 4 after the loop.
        if (p > f) {
            SetBar(f, barLength(m));
            f = p;
            m = value;
        } else if (value > m) {
            m = value;
        }
    }
    // When no bin is walked, no bar is set.
    if (last >= 0) SetBar(f, barLength(m));
    EndUpdate();
}

}  // namespace vt
