/*
 * Shows the scope's display panel as a widget: screens report changed rectangles, moves and
 * removal, and the widget repaints only those regions, drawing each visible screen's image over a
 * background filled where no screen lies. Surfaces_ and Places_ hold each remembered screen and
 * its last known place at the same index. Mouse input goes to one TScreenMouse per screen, made on
 * first use and kept in Mice_; a press on a screen holds Pressed_ and PressedScreen_ until
 * release, and losing focus, hiding, or the screen or panel going cancels the drag. Presses on the
 * bottom strip go to the strip and may open its popup menu. GiveDisplayView gives the display
 * services a factory that makes this widget on the window.
 */
#include "ui/DisplayPanelView.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "core/Shell.h"
#include "core/UndoBuffer.h"
#include "display/AreaScaling.h"
#include "display/DisplayPanel.h"
#include "display/SignalScreen.h"
#include "ui/QtColor.h"

namespace vt {

namespace {
// The panel's single border: its screens lie inside it.
constexpr int Border = 2;
QRect PlaceOf(const TScanLinesScreen& s) { return QRect(s.Left(), s.Top(), s.Width(), s.Height()); }
}  // namespace

TDisplayPanelWidget::TDisplayPanelWidget(QWidget* parent, TScopeDisplayServices& services)
    : QWidget(parent), Services_(&services) {
    setObjectName(QStringLiteral("DisplayPanel"));
    // Every pixel is painted here: no background of the style beneath.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The pointer over the margin highlights channel markers, over a zoom frame it changes its shape.
    setMouseTracking(true);
    // Beneath its sibling widgets, so the window's other controls stay on top of the panel.
    lower();
    show();
}

TDisplayPanelWidget::~TDisplayPanelWidget() {
    // The drag is cancelled before Mice_ is cleared, since Pressed_ points at a mouse that Mice_
    // owns; the services are told only if the panel has not gone first.
    CancelDrag();
    Mice_.clear();
    if (Services_) Services_->ViewGone();
}

std::size_t TDisplayPanelWidget::Remember(const TScanLinesScreen& screen) {
    // Surfaces_ and Places_ are parallel: a new screen is appended with its current place, and the
    // returned index serves both.
    const auto it = std::find(Surfaces_.begin(), Surfaces_.end(), &screen);
    if (it != Surfaces_.end()) return static_cast<std::size_t>(it - Surfaces_.begin());
    Surfaces_.push_back(&screen);
    Places_.push_back(PlaceOf(screen));
    return Surfaces_.size() - 1;
}

void TDisplayPanelWidget::CopyToWindow(const TScanLinesScreen& screen, const TPixelRect& rect) {
    Remember(screen);
    ++CopiedRects_;
    // The screen's rectangle in widget coordinates: a screen at (10, 20) with a rect at (5, 3)
    // marks from (15, 23).
    Updates_.Mark(QRect(screen.Left() + rect.Left, screen.Top() + rect.Top, rect.Width(), rect.Height()));
}

void TDisplayPanelWidget::PlaceChanged(const TScanLinesScreen& screen) {
    // Where the screen was and where it is now; nothing else moved.
    QRect& place = Places_[Remember(screen)];
    const double scale = devicePixelRatioF();
    // Both spans are repainted before the new place is recorded; a screen seen here first has
    // equal old and new places.
    update(QRegion(RepaintSpan(place, scale)) + RepaintSpan(PlaceOf(screen), scale));
    place = PlaceOf(screen);
}

void TDisplayPanelWidget::ScreenGone(const TScanLinesScreen& screen) {
    // A drag on the going screen ends and its mouse is dropped even when the screen was never
    // remembered.
    if (PressedScreen_ == &screen) CancelDrag();
    std::erase_if(Mice_, [&screen](const TMouseOfScreen& m) { return m.Screen == &screen; });
    const auto it = std::find(Surfaces_.begin(), Surfaces_.end(), &screen);
    if (it == Surfaces_.end()) return;
    update(RepaintSpan(PlaceOf(screen), devicePixelRatioF()));
    // Places_ is erased first, while the iterator into Surfaces_ still gives the index.
    Places_.erase(Places_.begin() + (it - Surfaces_.begin()));
    Surfaces_.erase(it);
}

void TDisplayPanelWidget::PlaceView(int left, int top, int width, int height) {
    // Clamped at zero: a width of 3 leaves 3 - 4 = -1, shown as 0.
    setGeometry(left + Border, top + Border, std::max(0, width - 2 * Border), std::max(0, height - 2 * Border));
}

void TDisplayPanelWidget::SetViewVisible(bool visible) { setVisible(visible); }

void TDisplayPanelWidget::SetBackground(TColor colour) {
    Background_ = colour;
    update();
}

void TDisplayPanelWidget::PanelGone() {
    CancelDrag();
    Mice_.clear();
    // With Services_ null, ScreenAt and presses find no panel and the destructor skips ViewGone.
    Services_ = nullptr;
    Surfaces_.clear();
    Places_.clear();
}

void TDisplayPanelWidget::paintEvent(QPaintEvent* event) {
    ++PaintEvents_;
    QPainter painter(this);
    // Only the region's rectangles: the rectangle around a change in the top strip and one in the
    // bottom strip would hold every screen between them.
    const QRegion& region = event->region();
    // The screens' images are opaque: the background only where none lies, drawn first, so that a
    // device pixel a screen's edge shares with it at a fractional scale shows the screen.
    QRegion background = region;
    for (const TScanLinesScreen* s : Surfaces_)
        if (s->Visible() && !s->Bitmap().Image().isNull()) background -= PlaceOf(*s);
    for (const QRect& r : background) painter.fillRect(r, ToQColor(Background_));
    const double scale = devicePixelRatioF();
    // Device pixels are counted from the window's corner: the panel itself may start inside one.
    const QPoint origin = window() != this ? mapTo(window(), QPoint()) : QPoint();
    // Each visible screen is drawn through DrawImageRegion with the paint region, the device pixel
    // ratio and the window offset.
    for (const TScanLinesScreen* s : Surfaces_)
        if (s->Visible()) DrawImageRegion(painter, s->Bitmap().Image(), PlaceOf(*s), region, scale, origin);
    // The dragged trace over its screen, inverting what lies below; the screen's buffer keeps its picture.
    if (!Pressed_ || !PressedScreen_ || !Pressed_->DragImage()) return;
    const TSignalScreen& s = *PressedScreen_;
    painter.setClipRect(PlaceOf(s));
    // XOR drawing shows the trace over any colour; repainting the screen without it brings back
    // the buffer's picture.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.drawImage(QPoint(s.Left() + Pressed_->DragOffsetX(), s.Top() + Pressed_->DragOffsetY()),
                      Pressed_->DragImage()->Image());
}

// ------------------------------------------------------------------------------------------- mouse

namespace {
int ButtonOf(Qt::MouseButton b) { return b == Qt::LeftButton ? mbLeft : b == Qt::RightButton ? mbRight : 0; }
int ButtonsOf(Qt::MouseButtons b) {
    // Left and right map to the mb constants and middle to 4; ShiftOf gives Shift 1, Alt 2,
    // Control 4, so Shift with Control is 5.
    return (b & Qt::LeftButton ? mbLeft : 0) | (b & Qt::RightButton ? mbRight : 0) | (b & Qt::MiddleButton ? 4 : 0);
}
int ShiftOf(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::AltModifier ? 2 : 0) | (m & Qt::ControlModifier ? 4 : 0);
}
}  // namespace

TSignalScreen* TDisplayPanelWidget::ScreenAt(const QPoint& at) const {
    TScopeCRT* panel = Services_ ? Services_->Panel() : nullptr;
    if (!panel) return nullptr;
    // Screens are tried from number 1 up, so where visible screens overlap the lowest number wins.
    for (int k = 1; k <= MaxScreens; ++k) {
        TSignalScreen* s = panel->Screen(k);
        if (s && s->Visible() && PlaceOf(*s).contains(at)) return s;
    }
    return nullptr;
}

TScreenMouse& TDisplayPanelWidget::MouseOf(TSignalScreen& screen) {
    for (TMouseOfScreen& m : Mice_)
        if (m.Screen == &screen) return *m.Mouse;
    // Each mouse is made on first use and held by unique_ptr, so references to it stay valid as
    // Mice_ grows.
    Mice_.push_back({&screen, std::make_unique<TScreenMouse>(*Services_->Panel(), screen, Services_->MouseActions,
                                                             &Services_->Shell())});
    return *Mice_.back().Mouse;
}

void TDisplayPanelWidget::FollowMouse(TScreenMouse& mouse) {
    switch (mouse.Cursor()) {
        case crCross: setCursor(Qt::CrossCursor); break;
        case crPointing: setCursor(Qt::PointingHandCursor); break;
        default: unsetCursor(); break;
    }
    // The pressed mouse's screen is repainted so the dragged trace follows the pointer.
    if (&mouse == Pressed_ && PressedScreen_) update(PlaceOf(*PressedScreen_));
}

void TDisplayPanelWidget::CancelDrag() {
    TScreenMouse* pressed = Pressed_;
    const TSignalScreen* screen = PressedScreen_;
    // The drag fields are cleared before Cancel, so a nested CancelDrag returns at once; whether a
    // trace was drawn is read before Cancel, and if so the screen is repainted without it.
    Pressed_ = nullptr;
    PressedScreen_ = nullptr;
    if (!pressed) return;
    ++CancelledDrags_;
    const bool image = pressed->DragImage() != nullptr;
    pressed->Cancel();
    if (image && screen) update(PlaceOf(*screen));
}

void TDisplayPanelWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // While a button is held every move goes to the pressed screen, even outside it, with
    // coordinates from that screen's corner that may be negative.
    TSignalScreen* screen = Pressed_ ? const_cast<TSignalScreen*>(PressedScreen_) : ScreenAt(at);
    // Off a screen straight from its marker: no move reaches that screen any more.
    if (!Pressed_) LeaveScreensBut(screen);
    if (!screen) return;
    TScreenMouse& mouse = Pressed_ ? *Pressed_ : MouseOf(*screen);
    mouse.Move(ButtonsOf(event->buttons()), ShiftOf(event->modifiers()), at.x() - screen->Left(), at.y() - screen->Top());
    FollowMouse(mouse);
}

void TDisplayPanelWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (!Pressed_ || !PressedScreen_) return;
    const QPoint at = event->position().toPoint();
    TScreenMouse& mouse = *Pressed_;
    const TSignalScreen& screen = *PressedScreen_;
    const bool image = mouse.DragImage() != nullptr;
    // Cleared before Release, so the repaint after it draws no dragged trace.
    Pressed_ = nullptr;
    PressedScreen_ = nullptr;
    mouse.Release(ButtonOf(event->button()), ShiftOf(event->modifiers()), at.x() - screen.Left(), at.y() - screen.Top());
    FollowMouse(mouse);
    if (image) update(PlaceOf(screen));
}

void TDisplayPanelWidget::LeaveScreensBut(const TSignalScreen* screen) {
    for (TMouseOfScreen& m : Mice_)
        if (m.Screen != screen) m.Mouse->Leave();
}

void TDisplayPanelWidget::leaveEvent(QEvent* event) {
    // While a drag is held the pressed screen keeps its moves, so no screen is left.
    if (!Pressed_) LeaveScreensBut(nullptr);
    QWidget::leaveEvent(event);
}

void TDisplayPanelWidget::focusOutEvent(QFocusEvent* event) {
    // A release may never arrive once focus is gone, so the drag ends here; hiding does the same.
    CancelDrag();
    QWidget::focusOutEvent(event);
}

void TDisplayPanelWidget::hideEvent(QHideEvent* event) {
    CancelDrag();
    QWidget::hideEvent(event);
}

void GiveDisplayView(TShell& shell, QWidget& window) {
    auto* services = dynamic_cast<TScopeDisplayServices*>(&shell.Display());
    if (!services) return;
    // The factory keeps a reference to window, so it may only be called while that window lives.
    services->SetViewFactory([&window, services]() -> TDisplayPanelView* {
        return new TDisplayPanelWidget(&window, *services);
    });
}

void TDisplayPanelWidget::mousePressEvent(QMouseEvent* event) {
    TScopeCRT* panel = Services_ ? Services_->Panel() : nullptr;
    const QPoint at = event->position().toPoint();
    if (!panel || !panel->BottomStrip().Visible() || !PlaceOf(panel->BottomStrip()).contains(at)) {
        // A press while another is held, or outside every visible screen, goes to the base widget.
        if (TSignalScreen* screen = panel && !Pressed_ ? ScreenAt(at) : nullptr) {
            TScreenMouse& mouse = MouseOf(*screen);
            // Whatever the drag writes, up to the release, is one undo step.
            if (TUndoBuffer* undo = Services_->Shell().UndoBuffer()) undo->BeginStep();
            Pressed_ = &mouse;
            PressedScreen_ = screen;
            mouse.Press(ButtonOf(event->button()), ShiftOf(event->modifiers()), at.x() - screen->Left(),
                        at.y() - screen->Top());
            FollowMouse(mouse);
            return;
        }
        QWidget::mousePressEvent(event);
        return;
    }
    TNizText& strip = panel->BottomStrip();
    const int button = event->button() == Qt::LeftButton    ? TNizText::LeftButton
                       : event->button() == Qt::RightButton ? TNizText::RightButton
                                                            : 0;
    // Only left and right presses reach the strip.
    if (button == 0) return;
    strip.MousePress(button, at.x() - strip.Left(), at.y() - strip.Top());
    // The strip may offer a menu after the press; it opens at the pointer's screen position.
    if (const TStripMenu* model = strip.PopupMenu()) ShowStripMenu(*model, event->globalPosition().toPoint());
}

void TDisplayPanelWidget::ShowStripMenu(const TStripMenu& model, const QPoint& at) {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("StripPopupMenu"));
    for (const TStripMenuItem& item : model) {
        if (item.Separator) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromStdString(item.Caption));
        action->setData(QString::fromStdString(item.Command));
        // An item is checkable only when it is checked, so unchecked items show no mark.
        action->setCheckable(item.Checked);
        action->setChecked(item.Checked);
        action->setEnabled(item.Enabled);
        if (item.Default) menu.setDefaultAction(action);
    }
    QAction* chosen = menu.exec(at);
    // The panel may have gone while the menu was open.
    TScopeCRT* panel = Services_ ? Services_->Panel() : nullptr;
    // A dismissed menu hands the strip an empty command.
    if (panel) panel->BottomStrip().ChoosePopupCommand(chosen ? chosen->data().toString().toStdString() : std::string());
}

}  // namespace vt
