#pragma once
// The waveform layers: one source on one screen, fed point by point. A point keeps its row, so a
// sweep that repaints a record costs only the cells whose points moved; each cell counts the points
// in it. The dot layer shows the points; the vector layer joins them with column spans drawn in a
// dimmer line colour. On screens with a margin the layer draws its channel marker there.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "display/DrawingSurfaces.h"
#include "display/ScreenLayers.h"

namespace vt {

inline constexpr int MaxLayerPoints = 4096;
inline constexpr int MarkerColumns = 21;
// Marker rows besides a real row.
inline constexpr int mrNone = -1;
inline constexpr int mrAbove = -2;
inline constexpr int mrBelow = -3;

class TParentSignalLayer : public TScreenLayer {
public:
    // marginFlag: the XY screen's layer, without a margin.
    TParentSignalLayer(std::string name, bool marginFlag, int slot, int rows, int columns);

    bool IsWaveformLayer() const override { return true; }
    void Repaint() override;
    TColor CellColor(int x, int y) const override;
    void Erase() override;

    // Sources 0..13 give the marker label (C1, C2, F1..F4, M1..M4, S1, S2); others only the index.
    void SetSource(int source);
    int GetSource() const { return Source_; }

    // Begins a sweep of a record of count points at perDivision value units per division with offset
    // on the centre row; a new count erases the layer and maps the points to columns again.
    void SetScales(int count, double perDivision, double offset);
    void SetXYScales(int count, int xyCount, double xPerDivision, double xOffset, double yPerDivision, double yOffset);
    // A NaN releases the point's cell and draws nothing; infinities clip to the first or last row.
    virtual void PutPoint(int n, double value);
    // The run of points first, first + 1, ... at once, as PutPoint of each in turn would put them.
    virtual void PutPoints(int first, std::span<const double> values);
    virtual void PutXYPoint(int n, double x, double y);
    // Column and row of point n (row 0: not placed).
    std::pair<int, int> PointPosition(int n) const;
    int PointColumn(int n) const { return Columns_.at(static_cast<std::size_t>(n)); }
    int PointRow(int n) const { return Rows_.at(static_cast<std::size_t>(n)); }

    // Row of the zero level, or mrNone, mrAbove, mrBelow; drawn only within rows 0..H.
    void DrawChannelMarker(int row, bool highlighted);
    int MarkerRow() const { return MarkerRow_; }
    bool MarkerHighlighted() const { return MarkerHighlighted_; }
    bool HasMargin() const { return !MarginFlag(); }
    // Margin column 0..20 (layer x -21..-1) and row.
    bool MarginCell(int column, int row) const;

    // Black, with white where the layer draws; column 21 is layer x 0. With margin: the marker too.
    virtual void CopyToMonoBitmap(TSLBMP& bitmap, bool withMargin) const;

    int PointCount() const { return Count_; }
    double Scale() const { return Scale_; }
    double Offset() const { return Offset_; }

protected:
    // CellColors and CellPixels where the margin (x < 0) and every cell holding a point show own (the
    // layer's colour, or its pixel) and any other cell other(its index); out[c] for each column c listed.
    template <class TValue, class FOther>
    void ValuesOfCells(int y, int firstX, std::span<const std::uint16_t> columns, TValue* out, TValue own,
                       FOther&& other) const {
        if (columns.empty()) return;
        // The row and the last column checked once: the columns rise.
        const std::size_t rowStart = CellIndex(0, y);
        const std::size_t step = ColumnStep();
        CellIndex(std::max(columns.back() + firstX, 0), y);
        for (std::uint16_t c : columns) {
            const int x = c + firstX;
            if (x < 0) {
                out[c] = own;
                continue;
            }
            const std::size_t i = rowStart + static_cast<std::size_t>(x) * step;
            out[c] = Grid_[i] != 0 ? own : other(i);
        }
    }

    // CellPixels of a layer whose cells without a point all show one other colour.
    void PixelsOwnOrOther(int y, int firstX, std::span<const std::uint16_t> columns, std::uint32_t* row,
                          TColor opaqueBackground, TColor other) const;

    // The cell's count fell to 0 / rose from 0.
    virtual void UnplotCell(int x, int y, std::size_t cellIndex) = 0;
    virtual void PlotCell(int x, int y) = 0;
    // Every placing of a point, moved or not, where CountsHits_.
    virtual void OnHit(int /*x*/, int /*y*/) {}
    bool CountsHits_ = false;
    virtual void ColumnsChanged(bool /*isXY*/) {}
    virtual void BeforeSweep() {}
    bool CellHit(int x, int y) const override { return Cell(x, y) != 0; }
    bool MarginHitTest(int tolerance, int x, int y) const override;

    // The row of a value, clipped to 1..H - 1 and rounded.
    int RowOf(double value) const;
    // The rows of a run of values, NaNRow for a NaN; a run out of 0..MaxLayerPoints is an internal error.
    static constexpr std::uint16_t NaNRow = 0xFFFF;
    void RowsOf(int first, std::span<const double> values, std::uint16_t* rows) const;
    // Point n of a run, or one point, placed by place(n, row); NaN releases the point. Banded: whether
    // the layer lays its cells in bands.
    template <bool Banded, class FPlace>
    void PutRun(int first, std::span<const double> values, FPlace&& place);
    template <class FPlace>
    void PutOne(int n, double value, FPlace&& place);
    // Point n, not NaN, at row r.
    template <bool Banded>
    void PlacePoint(int n, int r);
    // Whether a class's layers lay their cells in bands (CellsInBands()).
    static constexpr bool CellsInBandsOfClass = false;
    // PlacePoint with the cell hooks of TLayer (which befriends this class) called directly: a run of
    // points makes no call through the table for each.
    template <class TLayer>
    void PlacePointOf(int n, int r) {
        constexpr bool Banded = TLayer::CellsInBandsOfClass;
        const auto k = static_cast<std::size_t>(n);
        const int col = Columns_[k];
        if (col >= MaxX()) return;
        auto& layer = static_cast<TLayer&>(*this);
        if (CountsHits_) layer.TLayer::OnHit(col, r);
        const int old = Rows_[k];
        Rows_[k] = static_cast<std::uint16_t>(r);
        if (r == old) return;
        // Both cells lie inside the plot: rows and columns were clipped to it when placed.
        if (old != 0) {
            const std::size_t i = InsideCellIndexIn<Banded>(col, old);
            if (--Grid_[i] == 0) layer.TLayer::UnplotCell(col, old, i);
        }
        const std::size_t j = InsideCellIndexIn<Banded>(col, r);
        if (Grid_[j]++ == 0) {
            SetPixel(col, r);
            layer.TLayer::PlotCell(col, r);
        }
    }
    // Asks for what placing point n at row r will read and write, a few points ahead of placing it:
    // the pixels of a sweep (and the cells, but in bands) lie a row apart in memory, and waiting for
    // each in turn is most of a point's cost on a large screen.
    template <bool Banded>
    void PrefetchPoint(int n, int r) const {
        const auto k = static_cast<std::size_t>(n);
        const int col = Columns_[k];
        if (col >= MaxX() || r == NaNRow) return;
        const int old = Rows_[k];
        const std::size_t from = InsideCellIndexIn<Banded>(col, old);
        const std::size_t to = InsideCellIndexIn<Banded>(col, r);
        __builtin_prefetch(&Grid_[from], 1);
        __builtin_prefetch(&Grid_[to], 1);
        // The cell left keeps its own word; the cell taken reads it only where hits are counted.
        if (CellWords_) {
            __builtin_prefetch(CellWords_ + from, 1);
            if (CountsHits_) __builtin_prefetch(CellWords_ + to, 1);
        }
        PrefetchPixel(col, old);
        PrefetchPixel(col, r);
    }
    void MovePoint(int oldX, int oldRow, int newRow, int newX) {
        if (CellsInBands()) MovePointIn<true>(oldX, oldRow, newRow, newX);
        else MovePointIn<false>(oldX, oldRow, newRow, newX);
    }
    template <bool Banded>
    void MovePointIn(int oldX, int oldRow, int newRow, int newX);
    // The point's cell loses it; its row becomes 0.
    void ReleasePoint(int n);
    std::size_t MarginIndex(int column, int row) const {
        return static_cast<std::size_t>(row) * MarkerColumns + static_cast<std::size_t>(column);
    }

private:
    void SetMarginPixel(int column, int row, bool set);

    std::vector<std::uint8_t> MarginImage_;
    std::uint8_t Source_ = 0;
    std::uint8_t LabelGroup_ = 0;
    std::uint8_t LabelNumber_ = 0;
    std::uint16_t Count_ = 0;
    double Offset_ = 0;
    double Scale_ = 0;
    std::array<std::uint16_t, MaxLayerPoints> Rows_{};
    std::array<std::uint16_t, MaxLayerPoints> Columns_{};
    std::uint16_t XYCount_ = 0;
    double XOffset_ = 0;
    double XScale_ = 0;
    std::array<std::uint16_t, MaxLayerPoints> XYColumns_{};
    bool XY_ = false;
    bool MarkerHighlighted_ = false;
    int MarkerRow_ = mrNone;
};

template <bool Banded, class FPlace>
void TParentSignalLayer::PutRun(int first, std::span<const double> values, FPlace&& place) {
    std::array<std::uint16_t, MaxLayerPoints> rows;
    RowsOf(first, values, rows.data());
    // The rows are all known: the memory of the points a little ahead is asked for while these are
    // placed.
    constexpr std::size_t Ahead = 8;
    const std::size_t count = values.size();
    for (std::size_t k = 0; k < std::min(Ahead, count); ++k) PrefetchPoint<Banded>(first + static_cast<int>(k), rows[k]);
    for (std::size_t k = 0; k < count; ++k) {
        if (k + Ahead < count) PrefetchPoint<Banded>(first + static_cast<int>(k + Ahead), rows[k + Ahead]);
        const int n = first + static_cast<int>(k);
        if (rows[k] == NaNRow) ReleasePoint(n);
        else place(n, rows[k]);
    }
}

class TSimpleSignalLayer : public TParentSignalLayer {
public:
    using TParentSignalLayer::TParentSignalLayer;
    // Points and marker alike in the layer's colour.
    bool UniformColor() const override { return true; }

protected:
    void UnplotCell(int x, int y, std::size_t) override { ClearPixel(x, y); }
    void PlotCell(int, int) override {}
};

class TVectorSignalLayer : public TParentSignalLayer {
public:
    TVectorSignalLayer(std::string name, bool marginFlag, int slot, int rows, int columns);

    void SetLayerColorAndOpacity(TColor colour) override;
    TColor CellColor(int x, int y) const override;
    bool HasCellColors() const override { return true; }
    void CellColors(int y, int firstX, std::span<const std::uint16_t> columns, TColor* colours) const override;
    void CellPixels(int y, int firstX, std::span<const std::uint16_t> columns, std::uint32_t* row,
                    TColor opaqueBackground) const override;
    void Erase() override;
    // The point cells and the line cells.
    void Repaint() override;
    void PutPoint(int n, double value) override;
    void PutPoints(int first, std::span<const double> values) override;
    void CopyToMonoBitmap(TSLBMP& bitmap, bool withMargin) const override;

    TColor LineColor() const { return LineColour_; }
    bool LineCell(int x, int y) const {
        CellIndex(x, y);
        return OnLine(x, y);
    }
    // Lowest and highest drawn row of a column (lowest 0: nothing drawn).
    std::pair<int, int> DrawnSpan(int column) const {
        const TColumnBounds& b = Bounds_.at(static_cast<std::size_t>(column));
        return {b.DrawnLo, b.DrawnHi};
    }

protected:
    friend class TParentSignalLayer;
    void UnplotCell(int x, int y, std::size_t) override {
        if (OnLine(x, y)) SetPixel(x, y);
        else ClearPixel(x, y);
    }
    void PlotCell(int, int) override {}
    void BeforeSweep() override { LastColumn_ = 0; }
    bool CellHit(int x, int y) const override { return Cell(x, y) != 0 || OnLine(x, y); }

private:
    // The line cells of a column are exactly its drawn span: asking the span rather than a plane of
    // line cells spares a sweep a memory line a row apart for every cell it draws, erases or leaves.
    bool OnLine(int x, int y) const {
        const auto k = static_cast<std::size_t>(x);
        const TColumnBounds& b = Bounds_[k];
        return b.DrawnLo != 0 && b.DrawnLo <= y && y <= b.DrawnHi;
    }
    // Point n, not NaN, at row r, joined to the points before it.
    // Inlined in the loop over a run, which would otherwise save and restore registers for each point.
    [[gnu::always_inline]] inline void PlaceVectorPoint(int n, int r);
    // Inline, as the column's bounds are kept for every point placed.
    void StartColumn(int c, int r) {
        const auto k = static_cast<std::size_t>(c);
        const auto v = static_cast<std::uint16_t>(r);
        TColumnBounds& b = Bounds_[k];
        b.First = b.Last = b.Max = b.Min = v;
        if (LastColumn_ != 0) LinkColumns(c);
        LastColumn_ = static_cast<std::uint16_t>(c);
    }
    void ExtendColumn(int c, int r) {
        const auto k = static_cast<std::size_t>(c);
        const auto v = static_cast<std::uint16_t>(r);
        TColumnBounds& b = Bounds_[k];
        b.Last = v;
        if (v < b.Min) b.Min = v;
        else if (v > b.Max) b.Max = v;
    }
    void LinkColumns(int c);
    void Widen(int c, int v) {
        const auto k = static_cast<std::size_t>(c);
        TColumnBounds& b = Bounds_[k];
        if (v < b.Min) b.Min = static_cast<std::uint16_t>(v);
        if (v > b.Max) b.Max = static_cast<std::uint16_t>(v);
    }
    // RoundHalfEven of an interpolated row (well inside +-2^51): adding and taking away 1.5 x 2^52
    // rounds it as nearbyint does in the default mode, without a call.
    static int RoundRow(double f) {
        constexpr double Rounder = 6755399441055744.0;
        return static_cast<int>((f + Rounder) - Rounder);
    }
    void DrawColumnSpan(int c, int lo, int hi);
    // Rows from..to of column c, inside the grid, drawn (or erased) as line where no point shows.
    template <bool Draw>
    void LineRows(int c, int from, int to);

    // A column's first, last, highest and lowest row of the sweep, and its drawn span, side by side:
    // a column's placing and linking read and write them together.
    struct TColumnBounds {
        std::uint16_t First = 0, Last = 0, Max = 0, Min = 0, DrawnLo = 0, DrawnHi = 0;
    };
    std::vector<TColumnBounds> Bounds_;
    std::uint16_t LastColumn_ = 0;
    // The last plotted point of this layer, for the interpolation to the right edge.
    int LastPlotColumn_ = 0;
    int LastPlotRow_ = 0;
    TColor LineColour_;
};

}  // namespace vt
