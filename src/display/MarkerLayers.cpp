/*
 * Keeps the cursor-style overlays in step with their settings: the histogram window, the X, Y and
 * XY markers, the measurement definition, the FFT levels and the TDR margins. Each converts
 * screen-unit settings into cells and, inside one TBatch update, clears the old drawing before
 * drawing the new, returning early when nothing changed. A press goes to GrabAt, which picks the
 * part nearest the pointer; later moves go to DragTo, which either writes settings through
 * TOverlayDrags::Write or hands the part and position to the feature's sink. GrabAt must come
 * before DragTo, since DragTo reads the offsets or part GrabAt stored.
 */
#include "display/MarkerLayers.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <tuple>

#include "core/AnalysisSettingKeys.h"
#include "core/InternalError.h"
#include "core/MarkerSettingKeys.h"
#include "display/SignalLayers.h"

namespace vt {

namespace {

// A layer's batched update, closed on every way out.
class TBatch {
public:
    // BeginUpdate runs in the constructor and EndUpdate in the destructor, so an early return or
    // exception between them still closes the update.
    explicit TBatch(TScreenLayer& layer) : Layer_(layer) { Layer_.BeginUpdate(); }
    ~TBatch() { Layer_.EndUpdate(); }
    TBatch(const TBatch&) = delete;
    TBatch& operator=(const TBatch&) = delete;

private:
    TScreenLayer& Layer_;
};

// Which of two near edges a press takes: the first only when strictly nearer.
void KeepNearer(bool& first, bool& second, int firstOffset, int secondOffset) {
    // When at most one edge is near, both flags stay as they are. Ties go to the second edge:
    // offsets -3 and 3 keep only the second.
    if (!first || !second) return;
    if (std::abs(firstOffset) < std::abs(secondOffset)) {
        second = false;
    } else {
        first = false;
    }
}

// The first marker uses key set 1, the other set 2.
const TMarkerKeys& MarkerKeysOf(bool first) { return MarkerKeys(first ? 1 : 2); }

// The margin a press takes between two columns: left when near unless both are and the press lies
// in the left half.
bool LeftMarginTaken(int left, int right, int x, int maxX) {
    const bool nearLeft = std::abs(left - x) < 5;
    const bool nearRight = std::abs(right - x) < 5;
    // When both are within 5 columns, the side of the screen decides: with maxX 400, a press at
    // 250 takes the left margin and one at 150 the right.
    if (nearLeft && nearRight) return x >= maxX / 2;
    return nearLeft;
}

// Column of a margin value; -1 stands at column 1.
int MarginColumn(const TMarkerLayer& layer, int x) { return x == -1 ? 1 : layer.ScreenXToCell(x); }

}  // namespace

// ------------------------------------------------------------------------------- histogram window

void THistWindowLayer::SetWindow(int left, int right, int top, int bottom) {
    // SetBox takes left, top, force, bottom, right in that order; force is false, so an unchanged
    // window redraws nothing.
    SetBox(ScreenXToCell(left), ScreenYToCell(top), false, ScreenYToCell(bottom), ScreenXToCell(right));
}

void THistWindowLayer::GrabAt(int x, int y) {
    TMarkerLayer::GrabAt(x, y);
    // Offsets from the press to each edge, in cells; DragTo adds them to the pointer, so a grabbed
    // edge keeps its distance from the pointer. An edge within 10 cells is grabbed. If no edge is
    // near, nothing is grabbed and a drag writes nothing.
    OffLeft_ = BoxLeft_ - x;
    OffRight_ = BoxRight_ - x;
    OffTop_ = BoxTop_ - y;
    OffBottom_ = BoxBottom_ - y;
    GrabLeft_ = std::abs(OffLeft_) < 10;
    GrabRight_ = std::abs(OffRight_) < 10;
    GrabTop_ = std::abs(OffTop_) < 10;
    GrabBottom_ = std::abs(OffBottom_) < 10;
    KeepNearer(GrabLeft_, GrabRight_, OffLeft_, OffRight_);
    KeepNearer(GrabTop_, GrabBottom_, OffTop_, OffBottom_);
}

void THistWindowLayer::DragTo(int x, int y) {
    // Without the axis callback, or with a kind other than 1 or 2, a drag writes nothing.
    if (!Drags_ || !Drags_->HistAxisKind) return;
    const int axis = Drags_->HistAxisKind();
    if (axis != 1 && axis != 2) return;
    const THistWindowKeys& set = AnalysisKeys.HistWindow[axis == 1 ? 0 : 1];
    if (GrabLeft_) Drags_->Write(set.Left, CellToScreenX(x + OffLeft_));
    if (GrabRight_) Drags_->Write(set.Right, CellToScreenX(x + OffRight_));
    if (GrabTop_) Drags_->Write(set.Top, CellToScreenY(y + OffTop_));
    if (GrabBottom_) Drags_->Write(set.Bottom, CellToScreenY(y + OffBottom_));
}

// ---------------------------------------------------------------------------------- marker lines

void T_X_MarkerLayer::MoveLine(int column) {
    // Column 0 hides the line: the old cells are cleared and none drawn.
    if (column == BoxLeft_) return;
    const bool solid = FirstMarker();
    TBatch batch(*this);
    // Rows 8 to MaxY-9; the second marker skips rows whose row % 8 is 0, 1 or 2, so it draws 5 of
    // every 8 rows as a dashed line.
    for (int row = 8; row <= MaxY() - 9; ++row) {
        if (!solid && row % 8 < 3) continue;
        if (BoxLeft_ != 0) ClearCell(BoxLeft_, row);
        if (column != 0) DrawCell(column, row);
    }
    BoxLeft_ = column;
}

void T_X_MarkerLayer::SetPosition(int x) { MoveLine(ScreenXToCell(x)); }

void T_X_MarkerLayer::GrabAt(int x, int y) {
    TMarkerLayer::GrabAt(x, y);
    GrabOffset_ = BoxLeft_ - x;
}

void T_X_MarkerLayer::DragTo(int x, int) {
    // The line follows the pointer, not the grab offset.
    if (Drags_) Drags_->Write(MarkerKeysOf(FirstMarker()).XPos, CellToScreenX(x));
}

void T_XY_MarkerLayer::Cross(bool draw) {
    // Cross draws two diagonals through the point, 10 cells each way, leaving the centre to the
    // vertical line. Cells on or outside the border are skipped.
    if (BoxLeft_ == 0 || BoxTop_ == 0) return;
    for (int i = -10; i <= 10; ++i) {
        if (i == 0) continue;
        const int x = BoxLeft_ + i;
        if (x <= 0 || x >= MaxX()) continue;
        for (int y : {BoxTop_ + i, BoxTop_ - i})
            if (y > 0 && y < MaxY()) draw ? DrawCell(x, y) : ClearCell(x, y);
    }
}

void T_XY_MarkerLayer::SetPointIndex(int n) {
    int column = 0;
    int row = 0;
    const auto* source = dynamic_cast<const TParentSignalLayer*>(SourceLayer());
    // An index out of range, or a source that is not a parent signal layer, leaves column and row
    // at 0, which hides the marker.
    if (source && n >= 0 && n < source->PointCount()) {
        std::tie(column, row) = source->PointPosition(n);
        // Right of the plot or not placed: the marker is hidden.
        if (column <= 0 || column >= MaxX() || row <= 0 || row >= MaxY()) column = row = 0;
    }
    if (column == BoxLeft_ && row == BoxTop_) return;
    TBatch batch(*this);
    // The old cross is cleared while BoxLeft_ and BoxTop_ still hold the old point; MoveLine then
    // moves the line and sets BoxLeft_, and the new cross is drawn last. If only the row changed,
    // MoveLine returns at once and the line stays.
    Cross(false);
    BoxTop_ = row;
    MoveLine(column);
    Cross(true);
}

void T_Y_MarkerLayer::SetPosition(int y) {
    const int row = ScreenYToCell(y);
    if (row == BoxTop_) return;
    const bool solid = FirstMarker();
    TBatch batch(*this);
    for (int column = 8; column <= MaxX() - 9; ++column) {
        if (!solid && column % 8 < 3) continue;
        if (BoxTop_ != 0) ClearCell(column, BoxTop_);
        DrawCell(column, row);
    }
    BoxTop_ = row;
}

void T_Y_MarkerLayer::DragTo(int, int y) {
    if (Drags_) Drags_->Write(MarkerKeysOf(FirstMarker()).YPos, CellToScreenY(y));
}

// ------------------------------------------------------------------------ measurement definition

void T_Meas_ParamLayer::Thresholds(bool draw) {
    // Threshold rows are dotted: only odd columns strictly between the box's columns are drawn, so
    // the outline columns are left alone. Rows outside 1..MaxY are skipped.
    if (BoxLeft_ == 0) return;
    const auto [x0, x1] = std::minmax(BoxLeft_, BoxRight_);
    for (int row : {Upper_, Middle_, Lower_}) {
        if (row <= 0 || row > MaxY()) continue;
        for (int x = x0 + 1; x < x1; ++x)
            if (x % 2 == 1) draw ? DrawCell(x, row) : ClearCell(x, row);
    }
}

void T_Meas_ParamLayer::SetParams(int left, int right, int top, int base, int upper, int middle, int lower) {
    const int l = ScreenXToCell(left), r = ScreenXToCell(right);
    const int t = ScreenYToCell(top), b = ScreenYToCell(base);
    const int u = ScreenYToCell(upper), m = ScreenYToCell(middle), lo = ScreenYToCell(lower);
    const bool boxChanged = l != BoxLeft_ || r != BoxRight_ || t != BoxTop_ || b != BoxBottom_;
    // The left and right columns count for the levels too, because the threshold rows span them.
    const bool levelsChanged = u != Upper_ || m != Middle_ || lo != Lower_ || l != BoxLeft_ || r != BoxRight_;
    if (!boxChanged && !levelsChanged) return;
    TBatch batch(*this);
    // The old rows are cleared before Upper_, Middle_ and Lower_ are overwritten.
    if (levelsChanged) Thresholds(false);
    Upper_ = static_cast<std::uint16_t>(u);
    Middle_ = static_cast<std::uint16_t>(m);
    Lower_ = static_cast<std::uint16_t>(lo);
    SetBox(l, t, true, b, r);
    // Also after a box move alone: the old outline may have run over a threshold row.
    Thresholds(true);
}

void T_Meas_ParamLayer::GrabAt(int x, int y) {
    TMarkerLayer::GrabAt(x, y);
    // A part is near within 4 cells. Between two near rows, the half of the screen holding the
    // press decides which one is dropped; when both the upper and lower levels are near, the
    // middle one is dropped as well.
    const bool upperHalf = y < MaxY() / 2;
    auto nearRow = [y](int row) { return std::abs(row - y) < 4; };
    bool top = nearRow(BoxTop_), base = nearRow(BoxBottom_);
    bool up = nearRow(Upper_), mid = nearRow(Middle_), low = nearRow(Lower_);
    bool left = std::abs(BoxLeft_ - x) < 4, right = std::abs(BoxRight_ - x) < 4;
    if (top && base) (upperHalf ? top : base) = false;
    if (up && low) {
        (upperHalf ? up : low) = false;
        mid = false;
    } else {
        if (up && mid) (upperHalf ? up : mid) = false;
        if (mid && low) (upperHalf ? mid : low) = false;
    }
    if (left && right) (x >= MaxX() / 2 ? right : left) = false;
    // The order here must match the mp values from mpTop to mpLeft, since p indexes this array.
    // When no part is near, the press falls back to mpRight.
    const bool nearParts[] = {top, base, up, mid, low, left};
    Part_ = mpRight;
    for (int p = mpTop; p <= mpLeft; ++p)
        if (nearParts[p]) {
            Part_ = static_cast<std::uint8_t>(p);
            break;
        }
    if (Drags_ && Drags_->Meas.Grab) Drags_->Meas.Grab(Part_);
}

void T_Meas_ParamLayer::DragTo(int x, int y) {
    if (Drags_ && Drags_->Meas.Drag) Drags_->Meas.Drag(Part_, CellToScreenX(x), CellToScreenY(y));
}

// ---------------------------------------------------------------------------------- FFT levels

void T_FFT_Meas_ParamLayer::Draw(bool draw) {
    // Mode 1 draws one level row over columns 4 to MaxX-5. Modes 0 and 2 draw two margin columns
    // over rows 4 to MaxY-5. A layer under 9 cells in that direction draws nothing.
    if (Mode_ == 1) {
        if (MaxX() < 9) return;
        for (int x = 4; x <= MaxX() - 5; ++x) draw ? DrawCell(x, Level_) : ClearCell(x, Level_);
    } else if (Mode_ == 0 || Mode_ == 2) {
        if (MaxY() < 9) return;
        for (int y = 4; y <= MaxY() - 5; ++y)
            for (int x : {Left_, Right_}) draw ? DrawCell(x, y) : ClearCell(x, y);
    }
}

void T_FFT_Meas_ParamLayer::PaintMeas_Params(int level, int left, int right) {
    // A level and margins are exclusive; passing both is an internal error.
    if (level != -1 && (left != -1 || right != -1))
        VT_INTERNAL_ERROR(MarkerLayersUnitName, "??? T_FFT_Meas_ParamLayer.PaintMeas_Params");
    // Mode 1 keeps the old margin columns and the other modes keep the old level row, so a mode
    // switch back restores them. For example, level -1, left -1, right 300 gives mode 0 with the
    // left margin at column 1.
    const int mode = level != -1 ? 1 : left != -1 ? 2 : 0;
    const int row = mode == 1 ? ScreenYToCell(level) : Level_;
    const int l = mode == 1 ? Left_ : MarginColumn(*this, left);
    const int r = mode == 1 ? Right_ : MarginColumn(*this, right);
    const bool changed = mode != Mode_ || (mode == 1 && row != Level_) || (mode != 1 && (l != Left_ || r != Right_));
    if (!changed) return;
    TBatch batch(*this);
    // Draw(false) runs with the old mode, so it clears what was actually drawn.
    Draw(false);
    Mode_ = static_cast<std::uint8_t>(mode);
    Level_ = row;
    Left_ = l;
    Right_ = r;
    Draw(true);
}

void T_FFT_Meas_ParamLayer::GrabAt(int x, int y) {
    TMarkerLayer::GrabAt(x, y);
    // In level mode every press takes the level.
    Part_ = Mode_ == 1 ? fpLevel : LeftMarginTaken(Left_, Right_, x, MaxX()) ? fpLeft : fpRight;
    if (Drags_ && Drags_->Fft.Grab) Drags_->Fft.Grab(Part_);
}

void T_FFT_Meas_ParamLayer::DragTo(int x, int y) {
    if (Drags_ && Drags_->Fft.Drag) Drags_->Fft.Drag(Part_, CellToScreenX(x), CellToScreenY(y));
}

// ---------------------------------------------------------------------------------- TDR margins

void T_TDR_MarginsLayer::Lines(bool draw) {
    if (!Shown_ || MaxY() < 9) return;
    for (int y = 4; y <= MaxY() - 5; ++y)
        for (int x : {Left_, Right_}) draw ? DrawCell(x, y) : ClearCell(x, y);
}

void T_TDR_MarginsLayer::SetMargins(int left, int right) {
    // A left value of -1 hides the margins; the hidden state keeps the old columns.
    const bool shown = left != -1;
    const int l = shown ? MarginColumn(*this, left) : Left_;
    const int r = shown ? MarginColumn(*this, right) : Right_;
    if (shown == Shown_ && (!shown || (l == Left_ && r == Right_))) return;
    TBatch batch(*this);
    // Lines(false) uses the old Shown_, so it clears nothing if the margins were hidden before.
    Lines(false);
    Shown_ = shown;
    Left_ = l;
    Right_ = r;
    Lines(true);
}

void T_TDR_MarginsLayer::GrabAt(int x, int y) {
    TMarkerLayer::GrabAt(x, y);
    Margin_ = LeftMarginTaken(Left_, Right_, x, MaxX()) ? 0 : 1;
    if (Drags_ && Drags_->Tdr.Grab) Drags_->Tdr.Grab(Margin_);
}

void T_TDR_MarginsLayer::DragTo(int x, int y) {
    if (Drags_ && Drags_->Tdr.Drag) Drags_->Tdr.Drag(Margin_, CellToScreenX(x), CellToScreenY(y));
}

// ------------------------------------------------------------------------------------ registry

namespace {
template <class TLayer>
void RegisterClass(TOverlayClasses& classes, TOverlayClass kind, TOverlayDrags& drags) {
    // Each layer gets a pointer to the one TOverlayDrags captured here, so that object must
    // outlive every layer made.
    classes.Register(kind, [&drags](std::string name, bool xy, int slot, int rows, int columns) {
        return std::make_unique<TLayer>(std::move(name), xy, slot, rows, columns, &drags);
    });
}
}  // namespace

// Registers 7 of the overlay classes; the other classes are not registered by this function.
void RegisterMarkerLayerClasses(TOverlayClasses& classes, TOverlayDrags& drags) {
    RegisterClass<THistWindowLayer>(classes, TOverlayClass::HistWindow, drags);
    RegisterClass<T_X_MarkerLayer>(classes, TOverlayClass::XMarker, drags);
    RegisterClass<T_XY_MarkerLayer>(classes, TOverlayClass::XYMarker, drags);
    RegisterClass<T_Y_MarkerLayer>(classes, TOverlayClass::YMarker, drags);
    RegisterClass<T_Meas_ParamLayer>(classes, TOverlayClass::MeasParams, drags);
    RegisterClass<T_FFT_Meas_ParamLayer>(classes, TOverlayClass::FftMeasParams, drags);
    RegisterClass<T_TDR_MarginsLayer>(classes, TOverlayClass::TdrMargins, drags);
}

}  // namespace vt
