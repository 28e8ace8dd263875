#include "display/SignalScreen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <span>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/InternalError.h"
#include "core/Numeric.h"
#include "display/LargePages.h"
#include "display/ScreenLayers.h"

namespace vt {

TSignalScreen::TSignalScreen(TScreenSink* sink, bool noMargin)
    : TScanLinesScreen(sink), NoMargin_(noMargin), ColumnShift_(noMargin ? 0 : ScreenMargin) {
    for (int i = 0; i < SlotCount; ++i) Slots_[static_cast<std::size_t>(i)].Bit = 1u << i;
    RecalcLayerMasks();
}

void TSignalScreen::RangeError() { VT_INTERNAL_ERROR(SignalScreenUnitName, "Range check error"); }

void TSignalScreen::Resize(int left, int top, int width, int height) {
    // The waiting pixels were of the old size: the new bitmap starts from the screen's colour.
    AnyPending_ = false;
    TScanLinesScreen::Resize(left, top, width, height);
    const auto bandedRows = static_cast<std::size_t>((Height() + WordBandRows - 1) / WordBandRows * WordBandRows);
    AssignOnLargePages(Words_, static_cast<std::size_t>(Width()) * bandedRows, std::uint32_t{0});
    RowWords_.resize(static_cast<std::size_t>(Height()));
    for (std::size_t y = 0; y < RowWords_.size(); ++y)
        RowWords_[y] = IndexInBands(0, y, static_cast<std::size_t>(Width()));
    Pending_.assign(static_cast<std::size_t>(Width()) * static_cast<std::size_t>(Height()) / 64 + 1, 0);
    PendingBlocks_.assign(Pending_.size() / 64 + 1, 0);
}

void TSignalScreen::SetColor(TColor colour) {
    if (colour == Color()) return;
    TScanLinesScreen::SetColor(colour);
    RedrawAll();
}

void TSignalScreen::RecalcLayerMasks() {
    std::uint32_t above = 1u << CurrentSlot_;
    for (int i = 0; i < SlotCount; ++i) {
        TSlotRecord& slot = Slots_[static_cast<std::size_t>(i)];
        slot.CoveringMask = i == CurrentSlot_ ? 0 : above & ~TranslucentMask_;
        above |= slot.Bit;
    }
}

void TSignalScreen::RegisterLayer(int slot, TScreenLayer* layer) {
    // The waiting pixels take their colours from the layers they were changed by.
    SettlePixels();
    Slots_[CheckedSlot(slot)].Layer = layer;
}

void TSignalScreen::SettlePixels() {
    if (!AnyPending_) return;
    AnyPending_ = false;
    TSLBMP& canvas = HeldCanvas();
    const auto width = static_cast<std::size_t>(Width());
    const int firstX = FirstLayerX();
    const std::uint32_t background = Color().ToPixel();
    // A pixel of one owner (most of a sweep's) takes that owner's colour as the walk of the owners
    // gives it; a layer of one colour gives the same pixel all over, found once a settling.
    const TColor screenColour = Color();
    std::array<std::uint32_t, SlotCount> uniformPixel{};  // 0: not known yet
    std::uint32_t notUniform = 0;
    const auto soleOwnerPixel = [&](std::uint32_t w, int x, int y) {
        ++Compositions_;
        const int slot = std::countr_zero(w);
        const TScreenLayer* layer = Slots_[static_cast<std::size_t>(slot)].Layer;
        if (!layer) return SoleOwnerPixel(TColor(0), screenColour);
        if ((slot == slCh1 || slot == slCh2) && InIntensifiedRange(x)) return SoleOwnerPixel(IntensifiedColor, screenColour);
        if ((notUniform & w) == 0) {
            std::uint32_t& pixel = uniformPixel[static_cast<std::size_t>(slot)];
            if (pixel != 0) return pixel;
            if (layer->UniformColor()) return pixel = SoleOwnerPixel(layer->Color(), screenColour);
            notUniform |= w;
        }
        return SoleOwnerPixel(layer->CellColor(x, y), screenColour);
    };
    // The waiting pixels in the order of the bitmap's memory, whatever order they changed in.
    std::uint32_t* const pixels = canvas.Row(0);
    // The pixels a layer of many colours owns alone on one row, given by the layer at once: its cells
    // read in a loop of its own rather than a call each.
    constexpr std::size_t GroupSize = 256;
    const TScreenLayer* groupLayer = nullptr;
    std::size_t groupRow = 0;
    // The owner word and the row on which a pixel joins the group by its word alone (outside
    // intensified ranges); no row yet.
    std::uint32_t groupWord = 0;
    std::size_t joinRow = ~std::size_t{0};
    // The group's compositions, counted in a register.
    std::uint64_t grouped = 0;
    std::array<std::uint16_t, GroupSize> groupColumns;
    std::size_t groupCount = 0;
    const TColor opaqueBackground(screenColour.Value & 0xFFFFFF);
    const bool ranged = RangeAOn_ || RangeBOn_;
    const auto flushGroup = [&] {
        groupLayer->CellPixels(static_cast<int>(groupRow), firstX, std::span<const std::uint16_t>(groupColumns.data(), groupCount),
                               canvas.Row(static_cast<int>(groupRow)), opaqueBackground);
        groupCount = 0;
    };
    std::size_t rowStart = 0;
    std::size_t y = 0;
    // The owner word of row y's column 0; a row's words lie WordBandRows apart.
    std::size_t rowWords = 0;
    // The arrays' addresses held here: the calls and stores below would make the compiler read them
    // from the screen again for every pixel.
    const std::uint32_t* const words = Words_.data();
    const std::size_t* const rowWordsOf = RowWords_.data();
    std::uint64_t* const pending = Pending_.data();
    std::uint64_t* const pendingBlocks = PendingBlocks_.data();
    const std::size_t groups = PendingBlocks_.size();
    for (std::size_t group = 0; group < groups; ++group) {
        for (std::uint64_t blocks = std::exchange(pendingBlocks[group], 0); blocks != 0; blocks &= blocks - 1) {
            const std::size_t block = group * 64 + static_cast<unsigned>(std::countr_zero(blocks));
            const std::size_t blockStart = block * 64;
            for (std::uint64_t bits = std::exchange(pending[block], 0); bits != 0; bits &= bits - 1) {
                const std::size_t i = blockStart + static_cast<unsigned>(std::countr_zero(bits));
                if (i - rowStart >= width) {
                    do {
                        rowStart += width;
                        ++y;
                    } while (i - rowStart >= width);
                    rowWords = rowWordsOf[y];
                }
                const auto column = static_cast<std::uint16_t>(i - rowStart);
                const std::uint32_t w = words[rowWords + std::size_t{column} * WordBandRows];
                // Most of a sweep's pixels join the group of the one before: same sole owner, same row.
                if (w == groupWord && y == joinRow && groupCount != GroupSize) {
                    ++grouped;
                    groupColumns[groupCount++] = column;
                    continue;
                }
                const int x = column + firstX;
                if (w == 0 || (w & (w - 1)) != 0) {
                    pixels[i] = w == 0 ? background : ComposePixelColor(w, x, static_cast<int>(y)).ToPixel();
                    continue;
                }
                const int slot = std::countr_zero(w);
                const TScreenLayer* layer = Slots_[static_cast<std::size_t>(slot)].Layer;
                if ((notUniform & w) == 0 || (ranged && (slot == slCh1 || slot == slCh2) && InIntensifiedRange(x))) {
                    pixels[i] = soleOwnerPixel(w, x, static_cast<int>(y));
                    continue;
                }
                ++grouped;
                if (layer != groupLayer || y != groupRow || groupCount == GroupSize) {
                    if (groupCount != 0) flushGroup();
                    groupLayer = layer;
                    groupRow = y;
                }
                // Outside intensified ranges a pixel's owner word alone decides that it joins a group.
                if (!ranged) {
                    groupWord = w;
                    joinRow = y;
                }
                groupColumns[groupCount++] = column;
            }
        }
    }
    if (groupCount != 0) flushGroup();
    Compositions_ += grouped;
}

void TSignalScreen::SetLayerPixelOnce(int slot, int x, int y) {
    const TSlotRecord& s = Slots_[CheckedSlot(slot)];
    int column;
    std::size_t pixel;
    const std::size_t i = WordIndex(x, y, column, pixel);
    if (Words_[i] & s.Bit) return;
    const std::uint32_t w = Words_[i] | s.Bit;
    Words_[i] = w;
    if ((w & s.CoveringMask) == 0) Touch(pixel, column, y);
}

namespace {

// The colour of an owner word from the colours its slots give (colourOf(slot); 0: the slot adds
// nothing): the current slot first, then by priority; the first opaque colour ends the walk, the
// last translucent colour met above it is blended over it (over the background where none is opaque).
template <class FColourOf>
inline TColor ComposeOwners(std::uint32_t word, int currentSlot, TColor background, FColourOf&& colourOf) {
    TColor translucent;
    bool haveTranslucent = false;
    auto visit = [&](int slot, TColor& result) {
        const TColor c = colourOf(slot);
        if (c.Value == 0) return false;
        if (c.Alpha() != 0xFF) {
            translucent = c;
            haveTranslucent = true;
            return false;
        }
        const TColor opaque(c.Value & 0xFFFFFF);
        result = haveTranslucent ? BlendColor(translucent, opaque) : opaque;
        return true;
    };
    TColor result;
    const std::uint32_t currentBit = 1u << currentSlot;
    if ((word & currentBit) && visit(currentSlot, result)) return result;
    for (std::uint32_t rest = word & ~currentBit; rest != 0; rest &= rest - 1)
        if (visit(std::countr_zero(rest), result)) return result;
    if (haveTranslucent) return BlendColor(translucent, TColor(background.Value & 0xFFFFFF));
    return NoOwnerColor;
}

}  // namespace

TColor TSignalScreen::ComposePixelColor(std::uint32_t word, int x, int y) const {
    ++Compositions_;
    return ComposeOwners(word, CurrentSlot_, Color(), [&](int slot) {
        // A slot whose layer left the screen without erasing its pixels adds nothing.
        const TScreenLayer* layer = Slots_[static_cast<std::size_t>(slot)].Layer;
        if (!layer) return TColor(0);
        return (slot == slCh1 || slot == slCh2) && InIntensifiedRange(x) ? IntensifiedColor : layer->CellColor(x, y);
    });
}

bool TSignalScreen::SlotOwnsPixels(int slot) const {
    const std::uint32_t bit = Slots_[CheckedSlot(slot)].Bit;
    for (std::uint32_t w : Words_)
        if (w & bit) return true;
    return false;
}

namespace {

constexpr std::size_t WordStep = TSignalScreen::WordBandRows;

// The rows of a band's column (its WordStep words) whose words are not 0, a bit a row.
inline unsigned OwnedRows(const std::uint32_t* column) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(column));
    const __m128i bottom = _mm_loadu_si128(reinterpret_cast<const __m128i*>(column + 4));
    const int empty = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(top, zero))) |
                      (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(bottom, zero))) << 4);
    return ~static_cast<unsigned>(empty) & 0xFFu;
#else
    unsigned rows = 0;
    for (std::size_t k = 0; k < WordStep; ++k) rows |= static_cast<unsigned>(column[k] != 0) << k;
    return rows;
#endif
}

// A row's owned columns sorted by owner: the columns each slot coloured by row owns alone (by its
// index of the lists), and the mixed ones, owned by more slots or by a slot coloured otherwise. Every
// list rises. The lists live in the redraw's buffers until the next band is sorted.
struct TSortedRow {
    const std::uint16_t* Lists = nullptr;  // list r at r * Width, the mixed list after the last
    std::size_t Width = 0;
    int RowSlots = 0;
    std::array<int, SlotCount> SoleCount{};
    int MixedCount = 0;
    std::uint32_t MixedOwners = 0;  // every owner of a mixed column
    // The row's first and last owned columns; Last < 0: the row owns none.
    int First = 0, Last = -1;

    std::span<const std::uint16_t> Sole(int r) const {
        return {Lists + static_cast<std::size_t>(r) * Width, static_cast<std::size_t>(SoleCount[static_cast<std::size_t>(r)])};
    }
    std::span<const std::uint16_t> Mixed() const {
        return {Lists + static_cast<std::size_t>(RowSlots) * Width, static_cast<std::size_t>(MixedCount)};
    }
};

// A full redraw, a band of rows at a time: sort the band's owned columns by row and owner, then for
// each row paint the columns a slot coloured by row owns alone and compose the mixed cells owner by
// owner.
class TFullRedraw {
public:
    TFullRedraw(const TSignalScreen& screen, std::vector<std::uint16_t>& columns, std::vector<TColor>& colours);

    using TSortedBand = std::array<TSortedRow, WordStep>;
    // band: the band's owner words (TSignalScreen::BandedIndex).
    void SortBand(const std::uint32_t* band, TSortedBand& sorted);
    void PaintSoleOwners(int y, const TSortedRow& sorted, std::uint32_t* row);
    // words: the row's owner word of column 0, the others WordStep apart.
    void ComposeMixedCells(int y, const TSortedRow& sorted, const std::uint32_t* words, std::uint32_t* row);

    std::uint64_t Composed() const { return Composed_; }

private:
    TColor* RowColours(int r) { return Colours_.data() + static_cast<std::size_t>(r) * Width_; }
    // The colours slot gives cells: its layer's, the intensified colour inside a range.
    void ColourCells(int y, int slot, std::span<const std::uint16_t> cells, TColor* colours) const;
    // The pixels of cells slot owns alone, written into the row.
    void SolePixels(int y, int slot, std::span<const std::uint16_t> cells, std::uint32_t* row) const;
    bool Ranged(int slot) const { return RangedSlots_ & (1u << slot); }
    // run(from, to) for each run of the rising cells that lies inside an intensified range.
    template <class FRun>
    void ForEachRangeRun(std::span<const std::uint16_t> cells, FRun&& run) const;

    const TSignalScreen& Screen_;
    // Per row of a band, per slot coloured by row its sole columns, then the mixed.
    std::vector<std::uint16_t>& Columns_;
    std::vector<TColor>& Colours_;         // per slot coloured by row the colours of a row's cells
    std::size_t Width_;
    int FirstX_;
    TColor Background_, OpaqueBackground_;
    // Each slot gives its colours one of three ways. Fixed: one colour wherever it owns a pixel (a
    // layer of one colour, or none: 0, nothing). By row: the layer gives the colours of a row's owned
    // cells at once (the waveform layers), or is of one colour but crossed by an intensified range.
    // Otherwise pixel by pixel, each asked of the layer as a single change asks it.
    std::array<TColor, SlotCount> Fixed_{};
    std::array<int, SlotCount> RowOf_{};      // index of the slot's lists, -1: not coloured by row
    std::array<int, SlotCount> SlotOfRow_{};  // list index -> slot
    std::uint32_t FixedMask_ = 0, RowMask_ = 0, UniformRowMask_ = 0, RangedSlots_ = 0;
    int RowSlots_ = 0;
    // The intensified ranges as column intervals, rising and apart.
    std::array<std::pair<int, int>, 2> Ranges_{};
    int RangeCount_ = 0;
    std::uint64_t Composed_ = 0;
    // Owner words of fixed slots alone repeat along the rows: a few are kept with their pixels.
    static constexpr int MemoSize = 16;
    std::array<std::uint32_t, MemoSize> MemoWord_{};  // 0: empty (a word of 0 is never composed)
    std::array<std::uint32_t, MemoSize> MemoPixel_{};
};

TFullRedraw::TFullRedraw(const TSignalScreen& screen, std::vector<std::uint16_t>& columns,
                         std::vector<TColor>& colours)
    : Screen_(screen), Columns_(columns), Colours_(colours), Width_(static_cast<std::size_t>(screen.Width())),
      FirstX_(screen.FirstLayerX()), Background_(screen.Color()), OpaqueBackground_(screen.Color().Value & 0xFFFFFF) {
    const bool ranged = screen.RangeAOn() || screen.RangeBOn();
    for (int i = 0; i < SlotCount; ++i) {
        const TSlotRecord& s = screen.Slot(i);
        const bool channel = i == slCh1 || i == slCh2;
        RowOf_[static_cast<std::size_t>(i)] = -1;
        if (!s.Layer) {
            FixedMask_ |= s.Bit;
        } else if (s.Layer->UniformColor() && !(channel && ranged)) {
            FixedMask_ |= s.Bit;
            Fixed_[static_cast<std::size_t>(i)] = s.Layer->Color();
        } else if (s.Layer->UniformColor() || s.Layer->HasCellColors()) {
            RowMask_ |= s.Bit;
            if (s.Layer->UniformColor()) UniformRowMask_ |= s.Bit;
            if (channel && ranged) RangedSlots_ |= s.Bit;
            SlotOfRow_[static_cast<std::size_t>(RowSlots_)] = i;
            RowOf_[static_cast<std::size_t>(i)] = RowSlots_++;
        }
    }
    // Layer x to column: the ranges merged where they touch, so that a rising list splits at most
    // four times.
    std::array<std::pair<int, int>, 2> ranges{};
    int n = 0;
    if (screen.RangeAOn()) ranges[static_cast<std::size_t>(n++)] = {screen.RangeAFrom() - FirstX_, screen.RangeATo() - FirstX_};
    if (screen.RangeBOn()) ranges[static_cast<std::size_t>(n++)] = {screen.RangeBFrom() - FirstX_, screen.RangeBTo() - FirstX_};
    std::sort(ranges.begin(), ranges.begin() + n);
    for (int k = 0; k < n; ++k) {
        const auto range = ranges[static_cast<std::size_t>(k)];
        if (range.first > range.second) continue;
        if (RangeCount_ > 0 && range.first <= Ranges_[static_cast<std::size_t>(RangeCount_ - 1)].second + 1) {
            auto& lastRange = Ranges_[static_cast<std::size_t>(RangeCount_ - 1)];
            lastRange.second = std::max(lastRange.second, range.second);
        } else {
            Ranges_[static_cast<std::size_t>(RangeCount_++)] = range;
        }
    }
    Colours_.resize(static_cast<std::size_t>(RowSlots_) * Width_);
    Columns_.resize(static_cast<std::size_t>(RowSlots_ + 1) * Width_ * WordStep);
}

void TFullRedraw::SortBand(const std::uint32_t* band, TSortedBand& sorted) {
    // Locals, so that the loop keeps them in registers while it stores the columns.
    std::array<std::array<int, SlotCount>, WordStep> counts{};
    std::array<int, WordStep> mixedCount{};
    std::array<std::uint32_t, WordStep> mixedOwners{};
    std::uint16_t* const lists = Columns_.data();
    const std::size_t width = Width_;
    const std::size_t rowLists = static_cast<std::size_t>(RowSlots_ + 1) * width;
    const std::size_t mixedList = static_cast<std::size_t>(RowSlots_) * width;
    const std::uint32_t rowMask = RowMask_;
    for (std::size_t column = 0; column < width; ++column) {
        const std::uint32_t* words = band + column * WordStep;
        for (unsigned owned = OwnedRows(words); owned != 0; owned &= owned - 1) {
            const auto k = static_cast<std::size_t>(std::countr_zero(owned));
            const std::uint32_t w = words[k];
            std::uint16_t* const rowList = lists + k * rowLists;
            if ((w & (w - 1)) == 0 && (w & rowMask)) {
                const auto r = static_cast<std::size_t>(RowOf_[static_cast<std::size_t>(std::countr_zero(w))]);
                rowList[r * width + static_cast<std::size_t>(counts[k][r]++)] = static_cast<std::uint16_t>(column);
            } else {
                rowList[mixedList + static_cast<std::size_t>(mixedCount[k]++)] = static_cast<std::uint16_t>(column);
                mixedOwners[k] |= w;
            }
        }
    }
    for (std::size_t k = 0; k < WordStep; ++k) {
        TSortedRow& row = sorted[k];
        row = TSortedRow{.Lists = lists + k * rowLists, .Width = width, .RowSlots = RowSlots_, .SoleCount = counts[k],
                         .MixedCount = mixedCount[k], .MixedOwners = mixedOwners[k]};
        // The lists rise: the row's first and last owned columns are at their ends.
        const std::uint16_t* const mixed = row.Lists + mixedList;
        row.First = mixedCount[k] > 0 ? mixed[0] : static_cast<int>(width);
        row.Last = mixedCount[k] > 0 ? mixed[mixedCount[k] - 1] : -1;
        for (int r = 0; r < RowSlots_; ++r)
            if (const std::span<const std::uint16_t> sole = row.Sole(r); !sole.empty()) {
                row.First = std::min<int>(row.First, sole.front());
                row.Last = std::max<int>(row.Last, sole.back());
            }
    }
}

void TFullRedraw::ColourCells(int y, int slot, std::span<const std::uint16_t> cells, TColor* colours) const {
    const TScreenLayer* layer = Screen_.Slot(slot).Layer;
    if (UniformRowMask_ & (1u << slot)) {
        for (std::uint16_t c : cells) colours[c] = layer->Color();
    } else {
        layer->CellColors(y, FirstX_, cells, colours);
    }
    if (Ranged(slot))
        ForEachRangeRun(cells, [colours](auto from, auto to) {
            for (auto c = from; c != to; ++c) colours[*c] = IntensifiedColor;
        });
}

template <class FRun>
void TFullRedraw::ForEachRangeRun(std::span<const std::uint16_t> cells, FRun&& run) const {
    auto at = cells.begin();
    for (int k = 0; k < RangeCount_ && at != cells.end(); ++k) {
        const auto [from, to] = Ranges_[static_cast<std::size_t>(k)];
        const auto inside = std::lower_bound(at, cells.end(), from);
        at = std::upper_bound(inside, cells.end(), to);
        if (inside != at) run(inside, at);
    }
}

void TFullRedraw::SolePixels(int y, int slot, std::span<const std::uint16_t> cells, std::uint32_t* row) const {
    const TScreenLayer* layer = Screen_.Slot(slot).Layer;
    const bool uniform = UniformRowMask_ & (1u << slot);
    const std::uint32_t ownPixel = uniform ? SoleOwnerPixel(layer->Color(), OpaqueBackground_) : 0;
    auto paintOutside = [&](std::span<const std::uint16_t> part) {
        if (part.empty()) return;
        if (uniform) {
            for (std::uint16_t c : part) row[c] = ownPixel;
        } else {
            layer->CellPixels(y, FirstX_, part, row, OpaqueBackground_);
        }
    };
    if (!Ranged(slot)) {
        paintOutside(cells);
        return;
    }
    // The list rises: each range is one run of it, painted in the intensified colour at once.
    const std::uint32_t intensified = IntensifiedColor.ToPixel();
    auto at = cells.begin();
    ForEachRangeRun(cells, [&](auto from, auto to) {
        paintOutside(std::span<const std::uint16_t>(at, from));
        for (auto c = from; c != to; ++c) row[*c] = intensified;
        at = to;
    });
    paintOutside(std::span<const std::uint16_t>(at, cells.end()));
}

void TFullRedraw::PaintSoleOwners(int y, const TSortedRow& sorted, std::uint32_t* row) {
    for (int r = 0; r < sorted.RowSlots; ++r) {
        const int slot = SlotOfRow_[static_cast<std::size_t>(r)];
        if (const std::span<const std::uint16_t> sole = sorted.Sole(r); !sole.empty()) {
            SolePixels(y, slot, sole, row);
            Composed_ += sole.size();
        }
        // A slot that owns any mixed cell gives the colours of them all: asking for the others' mixed
        // cells too costs less than sorting them out.
        if (sorted.MixedOwners & (1u << slot)) ColourCells(y, slot, sorted.Mixed(), RowColours(r));
    }
}

void TFullRedraw::ComposeMixedCells(int y, const TSortedRow& sorted, const std::uint32_t* words, std::uint32_t* row) {
    const std::uint32_t byRowOrFixed = FixedMask_ | RowMask_;
    for (const std::uint16_t mixedColumn : sorted.Mixed()) {
        const int column = mixedColumn;
        const std::uint32_t w = words[std::size_t{mixedColumn} * WordStep];
        if ((w & ~FixedMask_) == 0) {
            const std::size_t m = (w * 0x9E3779B1u) >> 28;
            if (MemoWord_[m] != w) {
                MemoWord_[m] = w;
                MemoPixel_[m] = Screen_.ComposePixelColor(w, column + FirstX_, y).ToPixel();
            }
            row[column] = MemoPixel_[m];
        } else if ((w & ~byRowOrFixed) == 0) {
            auto colourOf = [&](int slot) {
                const int r = RowOf_[static_cast<std::size_t>(slot)];
                return r < 0 ? Fixed_[static_cast<std::size_t>(slot)] : RowColours(r)[column];
            };
            row[column] = ComposeOwners(w, Screen_.CurrentSlot(), Background_, colourOf).ToPixel();
            ++Composed_;
        } else {
            row[column] = Screen_.ComposePixelColor(w, column + FirstX_, y).ToPixel();
        }
    }
}

}  // namespace

// On a line of the instruction cache of its own: its row loops ran a sixth slower where other code's
// size left them across lines.
__attribute__((aligned(64))) void TSignalScreen::RedrawAll() {
    TFullRedraw redraw(*this, RowColumns_, RowColours_);
    const int width = Width();
    const int height = Height();
    int left = width, top = height, right = -1, bottom = -1;
    // The rows below compose every owned pixel again; the waiting ones without owners need it too.
    SettlePixels();
    TSLBMP& canvas = HeldCanvas();
    BeginUpdate();
    // A band at a time: its words lie together, a column's rows side by side.
    TFullRedraw::TSortedBand sortedBand;
    for (int y = 0; y < height; ++y) {
        const auto j = static_cast<std::size_t>(y % WordBandRows);
        const std::uint32_t* band = Words_.data() + BandedIndex(0, y - static_cast<int>(j));
        if (j == 0) redraw.SortBand(band, sortedBand);
        const TSortedRow& sorted = sortedBand[j];
        const std::uint32_t* words = band + j;
        if (sorted.Last < 0) continue;
        std::uint32_t* row = canvas.Row(y);
        redraw.PaintSoleOwners(y, sorted, row);
        redraw.ComposeMixedCells(y, sorted, words, row);
        left = std::min(left, sorted.First);
        right = std::max(right, sorted.Last);
        if (top > y) top = y;
        bottom = y;
    }
    Compositions_ += redraw.Composed();
    if (right >= 0) MarkChanged(left, top, right, bottom);
    EndUpdate();
}

void TSignalScreen::SetOnTop(int slot) {
    CheckedSlot(slot);
    if (slot == CurrentSlot_) return;
    CurrentSlot_ = static_cast<std::uint8_t>(slot);
    RecalcLayerMasks();
    RedrawAll();
}

void TSignalScreen::SetSlotTranslucent(int slot, bool translucent) {
    TSlotRecord& s = Slots_[CheckedSlot(slot)];
    if (s.Translucent == translucent) return;
    s.Translucent = translucent;
    if (translucent) {
        TranslucentMask_ |= s.Bit;
    } else {
        TranslucentMask_ &= ~s.Bit;
    }
    RecalcLayerMasks();
    RedrawAll();
}

void TSignalScreen::SetIntensifiedRanges(int lenA, int startA, int startB, int lenB) {
    const double perUnit = (Width() - 22) / 4000.0;
    const int highest = Width() - 23;
    auto place = [&](double units) {
        const std::int64_t v = RoundHalfEven(units * perUnit);
        return static_cast<int>(std::max<std::int64_t>(std::min<std::int64_t>(v, highest), 1));
    };
    auto clampEnd = [&](int v) { return std::max(std::min(v, highest), 1); };
    RangeAOn_ = lenA != 0;
    RangeAFrom_ = place(startA);
    RangeATo_ = clampEnd(static_cast<int>(RangeAFrom_ + RoundHalfEven(lenA * perUnit)));
    RangeBOn_ = lenB != 0;
    RangeBFrom_ = place(startB);
    RangeBTo_ = clampEnd(static_cast<int>(RangeBFrom_ + RoundHalfEven(lenB * perUnit)));
    for (int slot : {slCh1, slCh2}) {
        TScreenLayer* layer = Slots_[static_cast<std::size_t>(slot)].Layer;
        if (layer && layer->IsWaveformLayer()) layer->Refresh();
    }
}

int TSignalScreen::PixelToScreenX(int x) const {
    const int span = Width() - 22;
    if (span <= 0) return 0;
    return static_cast<int>(RoundHalfEven(static_cast<double>(x) / span * 4000.0));
}

int TSignalScreen::PixelToScreenY(int y) const {
    const int span = Height() - 1;
    if (span <= 0) return 0;
    return static_cast<int>(RoundHalfEven((1.0 - static_cast<double>(y) / span) * 1024.0));
}

void TSignalScreen::SetFrameMode(bool on) {
    FrameMode_ = on;
    if (!on) FrameDragging_ = false;
}

}  // namespace vt
