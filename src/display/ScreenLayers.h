#pragma once
// The layers of a signal screen: the base every picture element derives from (a grid of 16-bit cells
// drawn through the screen's slot), and the three simple layers: the graticule, the zoom frame and
// the histogram bars, each colouring its drawn cells with the layer colour.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Color.h"
#include "display/SignalScreen.h"

namespace vt {

inline constexpr std::string_view SignalLayersUnitName = "_SHELL\\SRC\\SignalLayersUnit";

class TScreenLayer {
public:
    // marginFlag: the layer spans the whole screen width (the XY screen); otherwise its x 0 is
    // screen column 21. Rows and columns are at least 1.
    TScreenLayer(std::string name, bool marginFlag, int slot, int rows, int columns);
    virtual ~TScreenLayer() = default;
    TScreenLayer(const TScreenLayer&) = delete;
    TScreenLayer& operator=(const TScreenLayer&) = delete;

    virtual void ClearGrid();
    // Draws every non-zero cell.
    virtual void Repaint();
    virtual void SetLayerColorAndOpacity(TColor colour);
    virtual TColor CellColor(int x, int y) const = 0;
    // True where CellColor is the layer's colour at every cell: a redraw then composes a pixel such
    // layers own once per owner word, not once per pixel.
    virtual bool UniformColor() const { return false; }
    // Where HasCellColors: CellColors gives the colours of many cells of row y at once, colours[c] =
    // CellColor(c + firstX, y) for each screen column c listed, any x of the layer's area on its
    // screen, the margin's (x < 0) included. A redraw of the whole screen then asks a row at a time.
    virtual bool HasCellColors() const { return false; }
    virtual void CellColors(int y, int firstX, std::span<const std::uint16_t> columns, TColor* colours) const;
    // Where HasCellColors: the pixels of the listed cells of row y, which the layer owns alone, written
    // into row at their columns: row[c] = SoleOwnerPixel(CellColor(c + firstX, y), opaqueBackground).
    virtual void CellPixels(int y, int firstX, std::span<const std::uint16_t> columns, std::uint32_t* row,
                            TColor opaqueBackground) const;
    // Clears the pixel of every non-zero cell and zeroes the cell.
    virtual void Erase();
    virtual void DragTo(int x, int y);
    virtual void GrabAt(int x, int y);
    // The waveform layers redraw when the intensified ranges change.
    virtual bool IsWaveformLayer() const { return false; }

    void SetSignalScreenAndRegisterSelfInIt(TSignalScreen* screen);
    void Unregister();
    TSignalScreen* GetScreen() const { return Screen_; }

    // The screen asks CellColor for the colour.
    void SetPixel(int x, int y) {
        if (Screen_) Screen_->SetSlotPixel(Slot_, x, y);
    }
    void SetPixelOnce(int x, int y);
    void ClearPixel(int x, int y) {
        if (Screen_) Screen_->ClearSlotPixel(Slot_, x, y);
    }
    void BeginUpdate();
    void EndUpdate();
    // Clears every pixel of the layer's area on the screen, whatever the cells hold.
    void ClearAll();
    void Refresh();
    bool HitTest(int tolerance, int x, int y) const;

    // Asks for what the cell's colour reads (its count, and its own word where ColourWords_) ahead of
    // reading it; a cell outside asks for nothing.
    void PrefetchCell(int x, int y) const {
        if (static_cast<unsigned>(x) > MaxX_ || static_cast<unsigned>(y) > MaxY_) return;
        const std::size_t i = InsideCellIndex(x, y);
        __builtin_prefetch(&Grid_[i]);
        if (ColourWords_) __builtin_prefetch(CellWords_ + i);
    }

    // Cells outside the grid are internal errors.
    std::uint16_t Cell(int x, int y) const { return Grid_[CellIndex(x, y)]; }
    void SetCell(int x, int y, std::uint16_t value) { Grid_[CellIndex(x, y)] = value; }

    const std::string& Name() const { return Name_; }
    bool MarginFlag() const { return MarginFlag_; }
    int Slot() const { return Slot_; }
    int Columns() const { return Columns_; }
    int Rows() const { return MaxY_ + 1; }
    int MaxX() const { return MaxX_; }
    int MaxY() const { return MaxY_; }
    int HalfHeight() const { return HalfHeight_; }
    TColor Color() const { return Colour_; }
    int GrabX() const { return GrabX_; }
    int GrabY() const { return GrabY_; }

    // The mouse may take the layer.
    bool Grabbable = false;

protected:
    // Inline: every placed point and every settled pixel of a layer asks it.
    std::size_t CellIndex(int x, int y) const {
        if (x < 0 || x > MaxX_ || y < 0 || y > MaxY_) [[unlikely]]
            CellRangeError();
        return InsideCellIndex(x, y);
    }
    [[noreturn]] static void CellRangeError();
    // For a cell known to lie in the grid. The cells lie row by row, or by bands (see LayCellsInBands).
    std::size_t InsideCellIndex(int x, int y) const { return Banded_ ? BandedCellIndex(x, y) : RowCellIndex(x, y); }
    std::size_t RowCellIndex(int x, int y) const {
        return static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * Columns_;
    }
    // By bands of 8 rows, each band column by column, the 8 cells of a column together: a sweep walks
    // down the columns, and the cells a point leaves and takes share a memory line where rows put them
    // a row apart. A row's cells lie BandRows apart and a row's reading takes more lines: only a layer
    // whose sweeps touch many cells a point lays its cells so.
    static constexpr int BandRows = RowsInBand;
    std::size_t BandedCellIndex(int x, int y) const {
        return IndexInBands(static_cast<std::size_t>(x), static_cast<std::size_t>(y), Columns_);
    }
    // InsideCellIndex of a layer known to lay its cells in bands, or not.
    template <bool Banded>
    std::size_t InsideCellIndexIn(int x, int y) const {
        if constexpr (Banded) {
            return BandedCellIndex(x, y);
        } else {
            return RowCellIndex(x, y);
        }
    }
    // Before any cell is used.
    void LayCellsInBands();
    bool CellsInBands() const { return Banded_; }
    // The distance of a row's neighbouring cells.
    std::size_t ColumnStep() const { return Banded_ ? BandRows : 1; }
    // The cell of an index.
    std::pair<int, int> CellOfIndex(std::size_t i) const {
        if (!Banded_) return {static_cast<int>(i % Columns_), static_cast<int>(i / Columns_)};
        const std::size_t column = i / BandRows;
        return {static_cast<int>(column % Columns_), static_cast<int>(column / Columns_ * BandRows + i % BandRows)};
    }
    // Asks for the owner word of the layer's pixel ahead of a change to it.
    void PrefetchPixel(int x, int y) const {
        if (Screen_) Screen_->PrefetchLayerPixel(x, y);
    }

    // Whether a cell counts for a hit; the persistence, grade and vector layers ask more.
    virtual bool CellHit(int x, int y) const { return Cell(x, y) != 0; }
    // A hit left of the plot, in the margin marker image of a waveform layer.
    virtual bool MarginHitTest(int tolerance, int x, int y) const;

    TLargePageVector<std::uint16_t> Grid_;
    bool Banded_ = false;
    // A layer's own word per cell, at the cell's index (none: only the counts).
    const std::uint32_t* CellWords_ = nullptr;
    // Whether the colour of a cell without a point reads its own word.
    bool ColourWords_ = false;

private:
    std::string Name_;
    TSignalScreen* Screen_ = nullptr;  // not owned
    bool MarginFlag_;
    std::uint16_t HalfHeight_;
    std::uint8_t Slot_;
    std::uint16_t Columns_;
    std::uint16_t MaxX_;
    std::uint16_t MaxY_;
    TColor Colour_;
    int GrabX_ = 0;
    int GrabY_ = 0;
};

// Graticule styles.
inline constexpr int gsGrid = 0;
inline constexpr int gsFrame = 1;
inline constexpr int gsAxis = 2;
inline constexpr int gsOff = 3;
inline constexpr int gsNone = 4;

class TGraticLayer : public TScreenLayer {
public:
    using TScreenLayer::TScreenLayer;
    TColor CellColor(int, int) const override { return Color(); }
    bool UniformColor() const override { return true; }

    void SetStyle(int style);
    int Style() const { return Style_; }
    // The vertical division count; DrawGrid uses it.
    void SetDivisionCount(int divisions) { Divisions_ = static_cast<std::uint8_t>(divisions); }
    int DivisionCount() const { return Divisions_; }
    // Rebuilds the cells of the current style (the pixels follow on Refresh).
    void DrawGrid();

private:
    std::uint8_t Style_ = gsNone;
    std::uint8_t Divisions_ = 8;
};

class TFrameLayer : public TScreenLayer {
public:
    using TScreenLayer::TScreenLayer;
    TColor CellColor(int, int) const override { return Color(); }
    bool UniformColor() const override { return true; }

    // (x1, y1) is the anchor, (x2, y2) the moving corner, clamped inside the border.
    void SetFrame(int x1, int y1, int y2, int x2);
    int FrameLeft() const { return Left_; }
    int FrameRight() const { return Right_; }
    int FrameTop() const { return Top_; }
    int FrameBottom() const { return Bottom_; }

private:
    void Outline(bool set);
    int Left_ = 0;
    int Right_ = 0;
    int Top_ = 0;
    int Bottom_ = 0;
};

inline constexpr int HistBinCount = 4096;

class THistLayer : public TScreenLayer {
public:
    using TScreenLayer::TScreenLayer;
    TColor CellColor(int, int) const override { return Color(); }
    bool UniformColor() const override { return true; }
    void Erase() override;

    // alongX: bins along x with bars rising from the bottom edge, else bins along y with bars
    // growing from the left edge. Bins 0..lastIndex are walked; each bar shows the largest value of
    // the bins that fall on its position, divided by the divisor, in dB when asked, less the offset,
    // at perDivision value units per division.
    void DrawHistogram(bool alongX, int binCount, double divisor, double perDivision, double offset, bool dB,
                       int lastIndex, std::span<const double> bins);
    // Clamped to the plot; only the cells that change are drawn or cleared.
    void SetBar(int position, int length);

    int Position(int bin) const { return Positions_.at(static_cast<std::size_t>(bin)); }
    int BarLength(int position) const { return Lengths_.at(static_cast<std::size_t>(position)); }
    double Scale() const { return Scale_; }

private:
    double Scale_ = 0;
    int BinCount_ = 0;
    bool AlongX_ = true;
    std::array<std::uint16_t, HistBinCount> Lengths_{};
    std::array<std::uint16_t, HistBinCount> Positions_{};
};

}  // namespace vt
