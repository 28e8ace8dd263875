#pragma once
// A waveform screen composed of layers. Each of 32 priority slots holds at most one layer; every pixel
// keeps a word with one bit per slot telling which layers own it, and the colour shown is composed
// from those owners by priority and opacity. Layers never write the bitmap: they set and clear their
// pixels here. A changed pixel reaches the window's dirty rectangle at once but is composed only when
// the bitmap is next read, once however often it changed meanwhile: a sweep clears and sets the
// same pixels many times between two frames of the window.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/Color.h"
#include "display/DrawingSurfaces.h"

namespace vt {

class TScreenLayer;

inline constexpr std::string_view SignalScreenUnitName = "_SHELL\\SRC\\SignalScreenUnit";

inline constexpr int SlotCount = 32;
// Screens with a margin shift every layer x right by this many columns (room for channel markers).
inline constexpr int ScreenMargin = 21;

// Screen-sized arrays that sweeps walk down the columns of may lie in bands of RowsInBand rows, each
// band column by column: a column's rows of a band then share a memory line.
inline constexpr int RowsInBand = 8;
// The index of column x, row y in such an array of width columns.
constexpr std::size_t IndexInBands(std::size_t x, std::size_t y, std::size_t width) {
    return ((y / RowsInBand) * width + x) * RowsInBand + y % RowsInBand;
}

// Slots: a lower index lies above a higher one; the current slot lies above all.
inline constexpr int slZoomFrame = 0;
inline constexpr int slAnnotation1 = 1;
inline constexpr int slAnnotation2 = 2;
inline constexpr int slMarker2 = 3;
inline constexpr int slMarker1 = 4;  // or the one overlay of the screen
inline constexpr int slMaskErrors = 5;
inline constexpr int slHistogram = 6;
inline constexpr int slMaskEdit = 7;
inline constexpr int slCh1 = 8;  // also the XY trace on the XY screen
inline constexpr int slCh1B2 = 9;
inline constexpr int slCh2 = 10;
inline constexpr int slCh2B2 = 11;
inline constexpr int slF1 = 16;  // F1..F4, M1..M4, S1, S2 follow in 16..25
inline constexpr int slDatabase = 26;
inline constexpr int slMaskTemplate = 27;
inline constexpr int slGraticule = 30;
inline constexpr std::uint8_t NoSlot = 55;

// The slot of each signal source (Ch1, Ch1B2, Ch2, Ch2B2, F1-F4, M1-M4, S1, S2, XY, DB, Hist, Const,
// None).
inline constexpr std::array<std::uint8_t, 19> SourceToSlot = {8,  9,  10, 11, 16, 17, 18, 19, 20, 21,
                                                              22, 23, 24, 25, 8,  26, 6,  55, 55};

// Channel traces inside an intensified x range are drawn in this opaque colour.
inline constexpr TColor IntensifiedColor{0xFFFF80FF};
// A pixel whose owners give no colour at all.
inline constexpr TColor NoOwnerColor{0x0000FF};

// The translucent colour t over u with alpha = t's top byte / 255; each byte rounded half to even.
// Integers only: 255 is odd, so the exact value is never a half and the division rounds it right.
inline constexpr TColor BlendColor(TColor t, TColor u) {
    const std::uint32_t a = t.Alpha();
    auto mix = [a](std::uint32_t tb, std::uint32_t ub) {
        return (2 * (a * tb + (255 - a) * ub) + 255) / 510;
    };
    return TColor(mix(t.Red(), u.Red()) | (mix(t.Green(), u.Green()) << 8) | (mix(t.Blue(), u.Blue()) << 16));
}

// The pixel of the colour a pixel's only owner gives: opaque as it is, translucent over the opaque
// background, no colour (0) the no-owner colour; as composing the pixel gives it.
inline constexpr std::uint32_t SoleOwnerPixel(TColor c, TColor opaqueBackground) {
    return c.Alpha() == 0xFF ? c.ToPixel() : c.Value == 0 ? NoOwnerColor.ToPixel() : BlendColor(c, opaqueBackground).ToPixel();
}

struct TSlotRecord {
    std::uint32_t Bit = 0;
    std::uint32_t CoveringMask = 0;  // owners of these slots hide this slot at a pixel
    bool Translucent = false;
    TScreenLayer* Layer = nullptr;  // not owned
};

class TSignalScreen : public TScanLinesScreen {
public:
    // noMargin: the XY screen, whose layers span the whole width.
    explicit TSignalScreen(TScreenSink* sink = nullptr, bool noMargin = false);

    // The base resize, then one zeroed owner word per pixel.
    void Resize(int left, int top, int width, int height) override;
    // The base clears to the new colour; owned pixels are composed over it again.
    void SetColor(TColor colour) override;

    bool NoMargin() const { return NoMargin_; }
    // Layer x of screen column 0.
    int FirstLayerX() const { return NoMargin_ ? 0 : -ScreenMargin; }

    void RecalcLayerMasks();
    void RegisterLayer(int slot, TScreenLayer* layer);
    TScreenLayer* SlotLayer(int slot) const { return Slots_[CheckedSlot(slot)].Layer; }
    const TSlotRecord& Slot(int slot) const { return Slots_[CheckedSlot(slot)]; }
    int CurrentSlot() const { return CurrentSlot_; }
    std::uint32_t TranslucentMask() const { return TranslucentMask_; }

    // Layer point (x, y); outside the owner words is an internal error. Inline: a sweep sets and
    // clears a pixel or two for every point it places.
    void SetLayerPixel(int slot, int x, int y) { SetSlotPixel(static_cast<std::uint8_t>(CheckedSlot(slot)), x, y); }
    // SetLayerPixel of a slot already known to be one (a layer's own, checked when it was made).
    void SetSlotPixel(std::uint8_t slot, int x, int y) {
        const TSlotRecord& s = Slots_[slot];
        int column;
        std::size_t pixel;
        const std::size_t i = WordIndex(x, y, column, pixel);
        const std::uint32_t w = Words_[i] | s.Bit;
        Words_[i] = w;
        // Hidden below an opaque owner: the bit is enough, the pixel shows the same colour.
        if ((w & s.CoveringMask) == 0) Touch(pixel, column, y);
    }
    // Asks for the pixel's owner word ahead of a change to it; a point outside asks for nothing.
    void PrefetchLayerPixel(int x, int y) const {
        const int column = x + ColumnShift_;
        if (static_cast<unsigned>(column) < static_cast<unsigned>(Width()) && static_cast<unsigned>(y) < static_cast<unsigned>(Height()))
            __builtin_prefetch(&Words_[BandedIndex(column, y)], 1);
    }
    // Nothing at all when the slot already owns the pixel.
    void SetLayerPixelOnce(int slot, int x, int y);
    void ClearLayerPixel(int slot, int x, int y) { ClearSlotPixel(static_cast<std::uint8_t>(CheckedSlot(slot)), x, y); }
    void ClearSlotPixel(std::uint8_t slot, int x, int y) {
        const TSlotRecord& s = Slots_[slot];
        int column;
        std::size_t pixel;
        const std::size_t i = WordIndex(x, y, column, pixel);
        const std::uint32_t old = Words_[i];
        if ((old & s.Bit) == 0) return;
        Words_[i] = old & ~s.Bit;
        if ((old & s.CoveringMask) == 0) Touch(pixel, column, y);
    }
    TColor ComposePixelColor(std::uint32_t word, int x, int y) const;
    std::uint32_t OwnerWord(int x, int y) const { return Words_[WordIndex(x, y)]; }
    // The rows of a band of owner words; a row's neighbouring words lie this many apart.
    static constexpr int WordBandRows = RowsInBand;
    // Whether any pixel still carries the slot's bit.
    bool SlotOwnsPixels(int slot) const;
    // Every owned pixel composed again, in one batch; pixels without owners stay as they are.
    void RedrawAll();

    void SetOnTop(int slot);
    void SetSlotTranslucent(int slot, bool translucent);

    // Lengths and starts in x screen units 0..4000.
    void SetIntensifiedRanges(int lenA, int startA, int startB, int lenB);
    bool InIntensifiedRange(int x) const {
        return (RangeAOn_ && RangeAFrom_ <= x && x <= RangeATo_) || (RangeBOn_ && RangeBFrom_ <= x && x <= RangeBTo_);
    }
    bool RangeAOn() const { return RangeAOn_; }
    int RangeAFrom() const { return RangeAFrom_; }
    int RangeATo() const { return RangeATo_; }
    bool RangeBOn() const { return RangeBOn_; }
    int RangeBFrom() const { return RangeBFrom_; }
    int RangeBTo() const { return RangeBTo_; }
    int PixelToScreenX(int x) const;
    int PixelToScreenY(int y) const;

    // The frame-drawing mode of the panel's zoom frame and its drag in progress.
    void SetFrameMode(bool on);
    bool FrameMode() const { return FrameMode_; }
    void CancelFrameDrag() { FrameDragging_ = false; }
    bool FrameDragging() const { return FrameDragging_; }

    // Slot whose channel marker is highlighted, 255 none.
    std::uint8_t HighlightedMarkerSlot = 255;

    // Compositions made so far, the pixels waiting included: what a change costs.
    std::uint64_t CompositionCount() {
        SettlePixels();
        return Compositions_;
    }

protected:
    void SettlePixels() override;

private:
    [[noreturn]] static void RangeError();
    static int CheckedSlot(int slot) {
        if (slot < 0 || slot >= SlotCount) [[unlikely]]
            RangeError();
        return slot;
    }
    std::size_t WordIndex(int x, int y) const {
        int column;
        std::size_t pixel;
        return WordIndex(x, y, column, pixel);
    }
    // The index, and the screen column of layer x and the pixel's index in the bitmap.
    std::size_t WordIndex(int x, int y, int& column, std::size_t& pixel) const {
        column = x + ColumnShift_;
        const int width = Width();
        if (static_cast<unsigned>(column) >= static_cast<unsigned>(width) ||
            static_cast<unsigned>(y) >= static_cast<unsigned>(Height())) [[unlikely]]
            RangeError();
        pixel = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(column);
        return BandedIndex(column, y);
    }
    // The owner words lie in bands of WordBandRows rows, each band column by column, a column's words
    // of the band together: a sweep walks down the columns, and the pixels a point leaves and takes
    // then mostly share a memory line where rows put them a row apart.
    std::size_t BandedIndex(int column, int y) const {
        return RowWords_[static_cast<std::size_t>(y)] + static_cast<std::size_t>(column) * WordBandRows;
    }
    // The pixel at index i of the bitmap, screen column and row y, changed: it waits for the next
    // reading of the bitmap. The waiting bits lie row by row, as the bitmap's pixels.
    void Touch(std::size_t i, int column, int y) {
        const std::size_t block = i / 64;
        Pending_[block] |= std::uint64_t{1} << (i % 64);
        PendingBlocks_[block / 64] |= std::uint64_t{1} << (block % 64);
        AnyPending_ = true;
        MarkChanged(column, y, column, y);
    }

    std::array<TSlotRecord, SlotCount> Slots_{};
    std::uint8_t CurrentSlot_ = 0;
    std::uint32_t TranslucentMask_ = 0;
    bool NoMargin_ = false;
    // Screen column less layer x: every pixel change adds it.
    int ColumnShift_ = ScreenMargin;
    bool FrameMode_ = false;
    bool FrameDragging_ = false;
    bool RangeAOn_ = false;
    int RangeAFrom_ = 0;
    int RangeATo_ = 0;
    bool RangeBOn_ = false;
    int RangeBFrom_ = 0;
    int RangeBTo_ = 0;
    // In bands (BandedIndex), the last band filled out to whole rows with words of no owner.
    TLargePageVector<std::uint32_t> Words_;
    // The index of each row's word of column 0: a look-up costs a pixel change less than working
    // out its band and its row in the band.
    std::vector<std::size_t> RowWords_;
    // One bit a pixel, by the pixel's index in the bitmap, for the pixels waiting to be composed, and one bit for each
    // block of 64 of those that has any: a frame visits only the blocks with waiting pixels.
    std::vector<std::uint64_t> Pending_;
    std::vector<std::uint64_t> PendingBlocks_;
    bool AnyPending_ = false;
    // A redraw's colours of the slots it colours by row, one row of the screen's width per slot.
    std::vector<TColor> RowColours_;
    std::vector<std::uint16_t> RowColumns_;
    mutable std::uint64_t Compositions_ = 0;
};

}  // namespace vt
