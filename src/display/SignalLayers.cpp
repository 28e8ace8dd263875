/*
 * Keeps one waveform source's points on a layer grid: SetScales or SetXYScales fixes how values
 * and indices map to rows and columns, then PutPoint, PutPoints or PutXYPoint place points one by
 * one. Each grid cell counts the points in it, and a pixel changes only when a count rises from or
 * falls to 0. A point moves only when its row changes, so a repeated sweep costs little. Rows_
 * holds each point's row, with 0 meaning not placed. The vector layer adds, per column, a span of
 * line rows linking neighbouring points, drawn only where no point shows. Layers with a margin
 * also draw a channel marker beside the plot.
 */
#include "display/SignalLayers.h"

#include <algorithm>
#include <cmath>

#include "core/InternalError.h"
#include "core/Numeric.h"
#include "display/SignalScreen.h"

namespace vt {

namespace {

// Glyph columns, bit 0 the bottom row.
constexpr std::array<std::uint8_t, 7> GlyphC = {0, 60, 66, 129, 129, 129, 66};
constexpr std::array<std::uint8_t, 6> GlyphF = {0, 255, 144, 144, 144, 128};
constexpr std::array<std::uint8_t, 8> GlyphM = {0, 255, 96, 28, 3, 28, 96, 255};
constexpr std::array<std::uint8_t, 7> GlyphS = {0, 98, 145, 145, 137, 137, 67};
constexpr std::array<std::uint8_t, 4> Digit1 = {0, 32, 64, 255};
constexpr std::array<std::uint8_t, 6> Digit2 = {0, 65, 131, 133, 137, 113};
constexpr std::array<std::uint8_t, 6> Digit3 = {0, 66, 129, 145, 145, 110};
constexpr std::array<std::uint8_t, 6> Digit4 = {0, 12, 52, 68, 255, 4};
constexpr std::array<std::uint8_t, 7> ArrowRight = {0, 16, 16, 84, 56, 16, 16};
constexpr std::array<std::uint8_t, 7> ArrowUp = {0, 0, 16, 32, 255, 32, 16};
constexpr std::array<std::uint8_t, 7> ArrowDown = {0, 0, 8, 4, 255, 4, 8};

// Copies the glyph's columns to the end of the label, left to right.
template <std::size_t N>
void Append(std::vector<std::uint8_t>& label, const std::array<std::uint8_t, N>& glyph) {
    label.insert(label.end(), glyph.begin(), glyph.end());
}

// Groups 1..4 pick a letter; any other group, such as the initial 0, adds no columns.
void AppendGroup(std::vector<std::uint8_t>& label, int group) {
    switch (group) {
        case 1: Append(label, GlyphC); break;
        case 2: Append(label, GlyphF); break;
        case 3: Append(label, GlyphM); break;
        case 4: Append(label, GlyphS); break;
        default: break;
    }
}

// Digits 1..4 pick a glyph; any other number adds no columns.
void AppendDigit(std::vector<std::uint8_t>& label, int digit) {
    switch (digit) {
        case 1: Append(label, Digit1); break;
        case 2: Append(label, Digit2); break;
        case 3: Append(label, Digit3); break;
        case 4: Append(label, Digit4); break;
        default: break;
    }
}

// Rows of the marker band around a marker row.
int BandRow(int row, int maxY) {
    // The marker is drawn over rows band-4..band+5. For mrAbove, 4 gives rows 0..9, and for
    // mrBelow, maxY-5 gives rows maxY-9..maxY: the same rows DrawChannelMarker fills.
    if (row == mrAbove) return 4;
    if (row == mrBelow) return maxY - 5;
    return row;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
TParentSignalLayer::TParentSignalLayer(std::string name, bool marginFlag, int slot, int rows, int columns)
    : TScreenLayer(std::move(name), marginFlag, slot, rows, columns) {
    // marginFlag set means no margin (HasMargin is its negation), so only margin layers get an
    // image and can be grabbed.
    if (!marginFlag) {
        Grabbable = true;
        MarginImage_.assign(static_cast<std::size_t>(MarkerColumns) * static_cast<std::size_t>(rows), 0);
    }
}

void TParentSignalLayer::SetSource(int source) {
    // Source_ is one byte, so values outside 0..255 are refused before narrowing.
    if (source < 0 || source > 255) VT_INTERNAL_ERROR(SignalLayersUnitName, "Range check error");
    Source_ = static_cast<std::uint8_t>(source);
    // Example: source 5 falls in 4..7, giving group 2 and number 5 - 3 = 2. Above 13, the label
    // fields keep their previous values.
    if (source <= 1) {
        LabelGroup_ = 1, LabelNumber_ = 1;
    } else if (source <= 3) {
        LabelGroup_ = 1, LabelNumber_ = 2;
    } else if (source <= 7) {
        LabelGroup_ = 2, LabelNumber_ = static_cast<std::uint8_t>(source - 3);
    } else if (source <= 11) {
        LabelGroup_ = 3, LabelNumber_ = static_cast<std::uint8_t>(source - 7);
    } else if (source <= 13) {
        LabelGroup_ = 4, LabelNumber_ = static_cast<std::uint8_t>(source - 11);
    }
}

// Every cell reports the layer's colour.
TColor TParentSignalLayer::CellColor(int, int) const { return Color(); }

void TParentSignalLayer::PixelsOwnOrOther(int y, int firstX, std::span<const std::uint16_t> columns, std::uint32_t* row,
                                          TColor opaqueBackground, TColor other) const {
    // The other pixel is computed once, so the per-cell callback only returns a constant.
    const std::uint32_t otherPixel = SoleOwnerPixel(other, opaqueBackground);
    ValuesOfCells(y, firstX, columns, row, SoleOwnerPixel(Color(), opaqueBackground),
                  [otherPixel](std::size_t) { return otherPixel; });
}

// Rows run downward, so a larger value gives a smaller row, and value == Offset_ lands on
// HalfHeight. Clamping to 1..MaxY-1 keeps row 0 free to mean "not placed".
int TParentSignalLayer::RowOf(double value) const {
    const double r = HalfHeight() - (value - Offset_) * Scale_;
    return static_cast<int>(RoundHalfEven(std::clamp(r, 1.0, static_cast<double>(MaxY() - 1))));
}

void TParentSignalLayer::SetScales(int count, double perDivision, double offset) {
    // BeforeSweep runs before any early return, so every SetScales call starts a sweep (the vector
    // layer drops its open column here).
    BeforeSweep();
    if (count < 0 || count > MaxLayerPoints) VT_INTERNAL_ERROR(SignalLayersUnitName, "Range check error");
    // An unchanged count in non-XY mode keeps the placed points, so the next sweep moves only
    // those that changed.
    if (count != Count_ || XY_) {
        Erase();
        XY_ = false;
        Count_ = static_cast<std::uint16_t>(count);
        const int w = MaxX();
        // The record spans w * 512/500 columns. Example: w = 500 and count = 512 give c = 1, so
        // point j sits at column j.
        const double c = count > 0 ? w / (count * 500.0 / 512.0) : 0;
        for (int j = 0; j < MaxLayerPoints; ++j) {
            // Points past the record's end fall beyond the right edge.
            const double exact = j < count ? std::trunc(c * j + 0.0001) : 65535.0;
            int col = static_cast<int>(std::min(exact, 65535.0));
            // Left-half points are kept off column 0 and right-half points off column w. With the
            // example, j = 0 moves to 1 and j = 500 to 499, while j = 501..511 stay at or past w
            // and PlacePoint skips them.
            if (j < count / 2 + 1) {
                if (col == 0) col = 1;
            } else if (col == w) {
                col = w - 1;
            }
            Columns_[static_cast<std::size_t>(j)] = static_cast<std::uint16_t>(col);
        }
        ColumnsChanged(false);
    }
    Offset_ = offset;
    // Eight divisions fill the height: MaxY 400 at 1 unit per division gives 50 rows per unit. A
    // non-positive per-division value gives scale 0, which puts every value on the centre row.
    Scale_ = perDivision > 0 ? MaxY() / (perDivision * 8) : 0;
    if (HasMargin()) {
        // Zero lands at HalfHeight + offset * Scale_. The clamp keeps the product in int range
        // before rounding, and rows off the layer become the above or below marker.
        const double zero = std::clamp(offset * Scale_, -1e6, 1e6);
        int row = static_cast<int>(RoundHalfEven(zero)) + HalfHeight();
        if (row < 0) row = mrAbove;
        else if (row > MaxY()) row = mrBelow;
        DrawChannelMarker(row, MarkerHighlighted_);
    }
}

void TParentSignalLayer::SetXYScales(int count, int xyCount, double xPerDivision, double xOffset, double yPerDivision,
                                     double yOffset) {
    BeforeSweep();
    if (count < 0 || count > MaxLayerPoints || xyCount < 0 || xyCount > MaxLayerPoints)
        VT_INTERNAL_ERROR(SignalLayersUnitName, "Range check error");
    // Leaving non-XY mode, or changing either count, erases the layer.
    if (count != Count_ || xyCount != XYCount_ || !XY_) {
        Erase();
        XY_ = true;
        Count_ = static_cast<std::uint16_t>(count);
        XYCount_ = static_cast<std::uint16_t>(xyCount);
    }
    Offset_ = yOffset;
    Scale_ = yPerDivision > 0 ? MaxY() / (yPerDivision * 8) : 0;
    XOffset_ = xOffset;
    // X is also scaled by MaxY, so x and y share rows per unit and x is centred on HalfHeight.
    XScale_ = xPerDivision > 0 ? MaxY() / (xPerDivision * 8) : 0;
    // Called on every XY scale change, not only when the counts change.
    ColumnsChanged(true);
}

template <bool Banded>
void TParentSignalLayer::MovePointIn(int oldX, int oldRow, int newRow, int newX) {
    // Both cells lie inside the plot: rows and columns were clipped to it when placed.
    if (oldRow != 0) {
        const std::size_t i = InsideCellIndexIn<Banded>(oldX, oldRow);
        if (--Grid_[i] == 0) UnplotCell(oldX, oldRow, i);
    }
    const std::size_t j = InsideCellIndexIn<Banded>(newX, newRow);
    // Only the first point entering a cell draws it; later points just raise the count.
    if (Grid_[j]++ == 0) {
        SetPixel(newX, newRow);
        PlotCell(newX, newRow);
    }
}

void TParentSignalLayer::ReleasePoint(int n) {
    const auto k = static_cast<std::size_t>(n);
    const int row = Rows_[k];
    // Releasing an unplaced point, or releasing one twice, does nothing.
    if (row == 0) return;
    // XY points keep their column in XYColumns_; sweep points use the fixed column map.
    const int col = XY_ ? XYColumns_[k] : Columns_[k];
    Rows_[k] = 0;
    const std::size_t i = CellIndex(col, row);
    if (--Grid_[i] == 0) UnplotCell(col, row, i);
}

void TParentSignalLayer::RowsOf(int first, std::span<const double> values, std::uint16_t* rows) const {
    // Checks that first..first+size fits the MaxLayerPoints slots; the subtraction form avoids
    // overflow in first + size.
    if (first < 0 || values.size() > static_cast<std::size_t>(MaxLayerPoints - first))
        VT_INTERNAL_ERROR(SignalLayersUnitName, "Range check error");
    // RowOf of each, in a loop the compiler may widen; a NaN is marked after. The clipped row lies in
    // 1..65534: adding and taking away 1.5 x 2^52 rounds it as nearbyint does in the default mode (to
    // nearest, ties to even) without a call.
    constexpr double Rounder = 6755399441055744.0;
    const double half = HalfHeight();
    const double offset = Offset_;
    const double scale = Scale_;
    const double last = MaxY() - 1;
    const std::size_t n = values.size();
    for (std::size_t k = 0; k < n; ++k) {
        const double v = values[k];
        const double r = (std::clamp(half - (v - offset) * scale, 1.0, last) + Rounder) - Rounder;
        // The conditional computes the cast only for a non-NaN value. Clipped rows never reach
        // 0xFFFF, so NaNRow cannot collide with a real row.
        rows[k] = std::isnan(v) ? NaNRow : static_cast<std::uint16_t>(r);
    }
}

template <class FPlace>
void TParentSignalLayer::PutOne(int n, double value, FPlace&& place) {
    // The unsigned cast makes a negative n huge, so one compare also rejects n < 0.
    if (static_cast<unsigned>(n) >= static_cast<unsigned>(MaxLayerPoints))
        VT_INTERNAL_ERROR(SignalLayersUnitName, "Range check error");
    if (std::isnan(value)) ReleasePoint(n);
    else place(n, RowOf(value));
}

void TParentSignalLayer::PutPoints(int first, std::span<const double> values) {
    // The banded or row-wise template is chosen once per run rather than once per point.
    if (CellsInBands()) PutRun<true>(first, values, [this](int n, int r) { PlacePoint<true>(n, r); });
    else PutRun<false>(first, values, [this](int n, int r) { PlacePoint<false>(n, r); });
}

void TParentSignalLayer::PutPoint(int n, double value) {
    PutOne(n, value, [this](int k, int r) {
        if (CellsInBands()) PlacePoint<true>(k, r);
        else PlacePoint<false>(k, r);
    });
}

template <bool Banded>
void TParentSignalLayer::PlacePoint(int n, int r) {
    const auto k = static_cast<std::size_t>(n);
    const int col = Columns_[k];
    // Columns at or past the right edge (65535 for points past the record) are never placed, so
    // their row stays 0.
    if (col >= MaxX()) return;
    // OnHit runs on every placing, even when the row is unchanged.
    if (CountsHits_) OnHit(col, r);
    const int old = Rows_[k];
    Rows_[k] = static_cast<std::uint16_t>(r);
    if (r != old) MovePointIn<Banded>(col, old, r, col);
}

void TParentSignalLayer::PutXYPoint(int n, double x, double y) {
    if (static_cast<unsigned>(n) >= static_cast<unsigned>(MaxLayerPoints))
        VT_INTERNAL_ERROR(SignalLayersUnitName, "Range check error");
    if (std::isnan(x) || std::isnan(y)) {
        ReleasePoint(n);
        return;
    }
    const double last = MaxY() - 1;
    // Rounding happens before the clip to 1..MaxY-1, and the clamp to +-1e6 keeps the cast in
    // range for huge inputs; infinities clip the same way.
    const double rr = HalfHeight() - RoundHalfEven(std::clamp((y - Offset_) * Scale_, -1e6, 1e6));
    const double cc = RoundHalfEven(std::clamp((x - XOffset_) * XScale_, -1e6, 1e6)) + HalfHeight();
    const int r = static_cast<int>(std::clamp(rr, 1.0, last));
    // Columns are also limited to MaxX-1, for a layer narrower than its height.
    const int c = std::min(static_cast<int>(std::clamp(cc, 1.0, last)), MaxX() - 1);
    const auto k = static_cast<std::size_t>(n);
    const int oldRow = Rows_[k];
    const int oldCol = XYColumns_[k];
    // An unchanged XY point returns before OnHit, unlike a sweep point in PlacePoint.
    if (r == oldRow && c == oldCol) return;
    Rows_[k] = static_cast<std::uint16_t>(r);
    XYColumns_[k] = static_cast<std::uint16_t>(c);
    if (CountsHits_) OnHit(c, r);
    MovePoint(oldCol, oldRow, r, c);
}

std::pair<int, int> TParentSignalLayer::PointPosition(int n) const {
    const auto k = static_cast<std::size_t>(n);
    if (k >= Rows_.size()) VT_INTERNAL_ERROR(SignalLayersUnitName, "Range check error");
    return {XY_ ? XYColumns_[k] : Columns_[k], Rows_[k]};
}

void TParentSignalLayer::Erase() {
    BeginUpdate();
    const int w = MaxX();
    // Each placed point clears its cell once. When several points share a cell, the first zeroes
    // the count and clears the pixel, and the others find 0 and skip.
    for (std::size_t k = 0; k < Rows_.size(); ++k) {
        const int row = Rows_[k];
        if (row == 0) continue;
        const int col = XY_ ? XYColumns_[k] : Columns_[k];
        Rows_[k] = 0;
        XYColumns_[k] = 0;
        if (col >= w) continue;
        std::uint16_t& cell = Grid_[CellIndex(col, row)];
        if (cell == 0) continue;
        cell = 0;
        ClearPixel(col, row);
    }
    // Also removes the channel marker, leaving MarkerRow_ at mrNone.
    if (HasMargin()) DrawChannelMarker(mrNone, false);
    EndUpdate();
}

void TParentSignalLayer::Repaint() {
    // With no screen there is nothing to draw, and the update bracket is not opened.
    if (!GetScreen()) return;
    BeginUpdate();
    // Only the marker band's rows can hold margin pixels, so only they are scanned.
    if (HasMargin() && MarkerRow_ != mrNone) {
        const int band = BandRow(MarkerRow_, MaxY());
        for (int y = std::max(0, band - 4); y <= std::min(MaxY(), band + 5); ++y)
            for (int m = 0; m < MarkerColumns; ++m)
                if (MarginImage_[MarginIndex(m, y)] != 0) SetPixel(m - MarkerColumns, y);
    }
    TScreenLayer::Repaint();
    EndUpdate();
}

bool TParentSignalLayer::MarginCell(int column, int row) const {
    // Out-of-range columns or rows, or a layer without a margin, read as empty instead of indexing
    // outside the image.
    if (!HasMargin() || column < 0 || column >= MarkerColumns || row < 0 || row > MaxY()) return false;
    return MarginImage_[MarginIndex(column, row)] != 0;
}

void TParentSignalLayer::SetMarginPixel(int column, int row, bool set) {
    MarginImage_[MarginIndex(column, row)] = set ? 1 : 0;
    // Margin column m is drawn at layer x = m - 21, left of the plot.
    if (set) SetPixel(column - MarkerColumns, row);
    else ClearPixel(column - MarkerColumns, row);
}

void TParentSignalLayer::DrawChannelMarker(int row, bool highlighted) {
    if (!HasMargin()) return;
    // Repeating the current row and highlight changes nothing.
    if (row == MarkerRow_ && highlighted == MarkerHighlighted_) return;
    const int h = MaxY();
    BeginUpdate();
    // The old band's set pixels are cleared before the new marker is drawn, since bands may
    // overlap.
    if (MarkerRow_ != mrNone) {
        const int band = BandRow(MarkerRow_, h);
        for (int y = std::max(0, band - 4); y <= std::min(h, band + 5); ++y)
            for (int m = 0; m < MarkerColumns; ++m)
                if (MarginImage_[MarginIndex(m, y)] != 0) SetMarginPixel(m, y, false);
    }
    MarkerRow_ = row;
    MarkerHighlighted_ = highlighted;
    if (row != mrNone) {
        // For a real row r, bottom r+4 puts the glyph rows at r-3..r+4 and the highlight at
        // r-4..r+5, as BandRow expects.
        int bottom = row + 4;
        const std::array<std::uint8_t, 7>* arrow = &ArrowRight;
        if (row == mrAbove) {
            bottom = 8;
            arrow = &ArrowUp;
        } else if (row == mrBelow) {
            bottom = h - 1;
            arrow = &ArrowDown;
        }
        // Highlighting fills the band, and the label bits are then cleared in it, so the label
        // shows inverted.
        if (highlighted)
            for (int y = std::max(0, bottom - 8); y <= std::min(h, bottom + 1); ++y)
                for (int m = 0; m < MarkerColumns; ++m) SetMarginPixel(m, y, true);
        std::vector<std::uint8_t> label;
        label.reserve(MarkerColumns);
        AppendGroup(label, LabelGroup_);
        AppendDigit(label, LabelNumber_);
        Append(label, *arrow);
        // The label is right-aligned against the plot. Example: C, 1 and an arrow give 7 + 4 + 7 =
        // 18 columns, so it starts at margin column 3; the widest, M with a six-column digit,
        // fills all 21.
        const int start = MarkerColumns - static_cast<int>(label.size());
        // Rows outside the layer would land on the neighbouring screen area: clip to 0..H.
        for (int bit = 0; bit < 8; ++bit) {
            const int y = bottom - bit;
            if (y < 0 || y > h) continue;
            for (std::size_t k = 0; k < label.size(); ++k)
                if ((label[k] >> bit) & 1) SetMarginPixel(start + static_cast<int>(k), y, !highlighted);
        }
    }
    EndUpdate();
}

bool TParentSignalLayer::MarginHitTest(int tolerance, int x, int y) const {
    if (!HasMargin()) return false;
    // Layer x maps to margin column x + 21. Example: x = -5 with tolerance 2 scans columns 14..18.
    const int m0 = std::max(0, x - tolerance + MarkerColumns);
    const int m1 = std::min(MarkerColumns - 1, x + tolerance + MarkerColumns);
    for (int r = std::max(0, y - tolerance); r <= std::min(MaxY(), y + tolerance); ++r)
        for (int m = m0; m <= m1; ++m)
            if (MarginImage_[MarginIndex(m, r)] != 0) return true;
    return false;
}

void TParentSignalLayer::CopyToMonoBitmap(TSLBMP& bitmap, bool withMargin) const {
    // The bitmap is 21 columns wider, so layer x 0 lands at bitmap column 21.
    bitmap.SetSize(MaxX() + 1 + MarkerColumns, MaxY() + 1);
    bitmap.Fill(bitmap.Bounds(), clBlack);
    // Only interior cells are copied; rows 0 and MaxY and columns 0 and MaxX never hold points.
    for (int y = 1; y < MaxY(); ++y)
        for (int x = 1; x < MaxX(); ++x)
            if (Cell(x, y) != 0) bitmap.SetPixel(x + MarkerColumns, y, clWhite);
    if (withMargin && HasMargin())
        for (int y = 0; y <= MaxY(); ++y)
            for (int m = 0; m < MarkerColumns; ++m)
                if (MarginImage_[MarginIndex(m, y)] != 0) bitmap.SetPixel(m, y, clWhite);
}

// ---------------------------------------------------------------------------------------------------
TVectorSignalLayer::TVectorSignalLayer(std::string name, bool marginFlag, int slot, int rows, int columns)
    : TParentSignalLayer(std::move(name), marginFlag, slot, rows, columns) {
    // Column W and one beyond it take the closing and the right-edge columns.
    const auto n = static_cast<std::size_t>(columns) + 1;
    // Column 0 is never used, so LastColumn_ 0 can mean no open column.
    Bounds_.assign(n, TColumnBounds{});
}

void TVectorSignalLayer::SetLayerColorAndOpacity(TColor colour) {
    // Setting the same colour again returns before the line colour is recomputed.
    if (colour == Color()) return;
    LineColour_ = DivideColor(colour, 1.7);
    TParentSignalLayer::SetLayerColorAndOpacity(colour);
}

TColor TVectorSignalLayer::CellColor(int x, int y) const {
    // Margin pixels and point cells show the layer colour; any other cell asked about gets the
    // line colour.
    if (x < 0 || Cell(x, y) != 0) return Color();
    return LineColour_;
}

void TVectorSignalLayer::CellColors(int y, int firstX, std::span<const std::uint16_t> columns, TColor* colours) const {
    ValuesOfCells(y, firstX, columns, colours, Color(), [this](std::size_t) { return LineColour_; });
}

void TVectorSignalLayer::CellPixels(int y, int firstX, std::span<const std::uint16_t> columns, std::uint32_t* row,
                                    TColor opaqueBackground) const {
    PixelsOwnOrOther(y, firstX, columns, row, opaqueBackground, LineColour_);
}

void TVectorSignalLayer::Erase() {
    BeginUpdate();
    // Line spans are cleared before the parent's Erase clears the points and marker. The bounds
    // are reset only afterwards, so OnLine stays true until every drawn span is gone.
    for (int x = 0; x <= MaxX(); ++x) {
        const auto k = static_cast<std::size_t>(x);
        const TColumnBounds& b = Bounds_[k];
        if (b.DrawnLo == 0) continue;
        for (int y = b.DrawnLo; y <= b.DrawnHi; ++y) ClearPixel(x, y);
    }
    TParentSignalLayer::Erase();
    for (TColumnBounds& b : Bounds_) b.DrawnLo = b.DrawnHi = 0;
    LastColumn_ = 0;
    EndUpdate();
}

void TVectorSignalLayer::Repaint() {
    if (!GetScreen()) return;
    BeginUpdate();
    TParentSignalLayer::Repaint();
    // Line rows are set only where the grid count is 0, so point cells keep the layer colour.
    for (int x = 0; x <= MaxX(); ++x) {
        const auto k = static_cast<std::size_t>(x);
        const TColumnBounds& b = Bounds_[k];
        if (b.DrawnLo == 0) continue;
        for (int y = b.DrawnLo; y <= b.DrawnHi; ++y)
            if (Grid_[CellIndex(x, y)] == 0) SetPixel(x, y);
    }
    EndUpdate();
}

void TVectorSignalLayer::PutPoint(int n, double value) {
    PutOne(n, value, [this](int k, int r) { PlaceVectorPoint(k, r); });
}

void TVectorSignalLayer::PutPoints(int first, std::span<const double> values) {
    PutRun<CellsInBandsOfClass>(first, values, [this](int n, int r) { PlaceVectorPoint(n, r); });
}

inline void TVectorSignalLayer::PlaceVectorPoint(int n, int r) {
    const int w = MaxX();
    const int col = PointColumn(n);
    if (col >= w) {
        // On the first point at or past the right edge, the row where the line meets column w is
        // interpolated. Example: last plot (498, 100) and a point at (502, 140) give slope 10 and
        // an edge row of 100 + 20 = 120.
        if (LastColumn_ != 0 && col > LastPlotColumn_) {
            const double slope = static_cast<double>(r - LastPlotRow_) / (col - LastPlotColumn_);
            const int edge = LastPlotRow_ + static_cast<int>(RoundHalfEven(slope * (w - LastPlotColumn_)));
            StartColumn(w, edge);
            // LastColumn_ 0 makes later points past the edge do nothing until a new sweep.
            LastColumn_ = 0;
        }
        return;
    }
    PlacePointOf<TVectorSignalLayer>(n, r);
    // A column's span is drawn when the next column is started, by LinkColumns.
    if (col != LastColumn_) StartColumn(col, r);
    else ExtendColumn(col, r);
    LastPlotColumn_ = col;
    LastPlotRow_ = r;
    // The last point of the record starts column col+1 so that its own column is linked and drawn.
    if (n == PointCount() - 1) StartColumn(col + 1, r);
}

void TVectorSignalLayer::LinkColumns(int c) {
    const int p = LastColumn_;
    // A column at or left of the open one starts fresh without a link.
    if (c <= p) return;
    const auto pk = static_cast<std::size_t>(p);
    // Neighbouring columns (nearly every link of a long record) skip the division.
    const double rise = static_cast<double>(Bounds_[static_cast<std::size_t>(c)].First) - Bounds_[pk].Last;
    const double d = c == p + 1 ? rise : rise / (c - p);
    // The first step goes half a row-step from p's last row, so columns split the rise. Example: p
    // = 10 at 100 and c = 12 at 110 give d = 5. Column 10 widens to 102, column 11 spans 102..108
    // (107.5 rounds to even), and column 12 widens to 108.
    double f = Bounds_[pk].Last + d / 2;
    int v = RoundRow(f);
    Widen(p, v);
    DrawColumnSpan(p, Bounds_[pk].Min, Bounds_[pk].Max);
    for (int i = p + 1; i < c; ++i) {
        const auto ik = static_cast<std::size_t>(i);
        Bounds_[ik].Min = Bounds_[ik].Max = static_cast<std::uint16_t>(v);
        f += d;
        v = RoundRow(f);
        Widen(i, v);
        DrawColumnSpan(i, Bounds_[ik].Min, Bounds_[ik].Max);
    }
    // Column c is widened but not drawn; it is drawn when the next column links from it.
    Widen(c, v);
}

template <bool Draw>
inline void TVectorSignalLayer::LineRows(int c, int from, int to) {
    static_assert(!CellsInBandsOfClass, "a vector layer's cells lie row by row");
    // Row-wise cells lie one row a stride of Columns() apart, so the index advances by adding.
    const auto stride = static_cast<std::size_t>(Columns());
    std::size_t i = RowCellIndex(c, from);
    for (int y = from; y <= to; ++y, i += stride)
        if (Grid_[i] == 0) {
            if constexpr (Draw) SetPixel(c, y);
            else ClearPixel(c, y);
        }
}

void TVectorSignalLayer::DrawColumnSpan(int c, int lo, int hi) {
    const auto k = static_cast<std::size_t>(c);
    TColumnBounds& b = Bounds_[k];
    const int dlo = b.DrawnLo;
    const int dhi = b.DrawnHi;
    // A sweep over an unchanged trace draws most columns as they were.
    if (dlo != 0 && lo == dlo && hi == dhi) return;
    // The new span's ends checked, the old span's were when it was drawn: every row below lies inside.
    CellIndex(c, lo);
    CellIndex(c, hi);
    // Example: old 100..110 and new 103..112 erase 100..102 and draw 111..112. Disjoint old
    // 100..105 and new 110..115 erase 100..105 and draw 110..115.
    if (dlo != 0) {
        // Only the ends that moved: a span most often moves a row or two.
        if (lo > dlo) LineRows<false>(c, dlo, std::min(lo - 1, dhi));
        if (hi < dhi) LineRows<false>(c, std::max(hi + 1, dlo), dhi);
        if (lo < dlo) LineRows<true>(c, lo, std::min(dlo - 1, hi));
        if (hi > dhi) LineRows<true>(c, std::max(dhi + 1, lo), hi);
    } else {
        LineRows<true>(c, lo, hi);
    }
    // DrawnLo 0 marks an undrawn column; rows are at least 1, so a drawn span never stores 0.
    b.DrawnLo = static_cast<std::uint16_t>(lo);
    b.DrawnHi = static_cast<std::uint16_t>(hi);
}

void TVectorSignalLayer::CopyToMonoBitmap(TSLBMP& bitmap, bool withMargin) const {
    TParentSignalLayer::CopyToMonoBitmap(bitmap, withMargin);
    // Line cells are added over the parent's point cells and margin, with the same 21-column
    // shift.
    for (int y = 1; y < MaxY(); ++y)
        for (int x = 1; x < MaxX(); ++x)
            if (OnLine(x, y)) bitmap.SetPixel(x + MarkerColumns, y, clWhite);
}

}  // namespace vt
