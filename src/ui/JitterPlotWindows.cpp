/*
 * Shows the jitter plots in tool windows owned through a table of plot types. A surface view
 * paints the analyser's text screen and passes left-click x positions on. A plot window lays out
 * that view, three choice buttons with labels, a sample-count label and Close, and reports to the
 * main window only through Post, a queued call carrying a code and a value. Each resize restarts a
 * single-shot timer, so the surface is rebuilt once the resizing has paused. The table makes each
 * window the first time it is opened, places it with PlacePlotWindow and frees it with
 * deleteLater.
 */
#include "ui/JitterPlotWindows.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHideEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include <QScreen>

#include "core/Shell.h"
#include "display/AreaScaling.h"
#include "ui/MainWindow.h"
#include "ui/QtColor.h"
#include "ui/controls/Switcher.h"

namespace vt {

namespace {
constexpr int ButtonSize = 16;
// Height kept below the surface for the bottom row: the surface's height is the window's height
// less this.
constexpr int BottomRoom = 33;
constexpr int Margin = 6;
}  // namespace

TJitterSurfaceView::TJitterSurfaceView(QWidget* parent) : QWidget(parent), Surface_(this) {
    // The widget paints its area itself, so Qt need not erase the background before paintEvent.
    setAttribute(Qt::WA_OpaquePaintEvent);
    Surface_.SetColor(JitterFaceColour);
}

// The sink is cleared before the view goes, so the surface stops calling back into it.
TJitterSurfaceView::~TJitterSurfaceView() { Surface_.SetSink(nullptr); }

void TJitterSurfaceView::CopyToWindow(const TScanLinesScreen&, const TPixelRect& rect) {
    update(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()));
}

void TJitterSurfaceView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QImage& image = Surface_.Bitmap().Image();
    // Only the rectangle the event asks for is drawn from the image, at the device pixel ratio and
    // offset to the window.
    DrawImagePart(p, image, QRect(QPoint(), image.size()), event->rect(), devicePixelRatioF(), mapTo(window(), QPoint()));
}

void TJitterSurfaceView::mousePressEvent(QMouseEvent* event) {
    // Only left presses are reported, and only when a handler is set; the x coordinate is
    // truncated to whole pixels.
    if (Clicked && event->button() == Qt::LeftButton) Clicked(static_cast<int>(event->position().x()));
}

TJitterGraphFrm::TJitterGraphFrm(TMorda_fr& main, TShell& shell, int type)
    : QWidget(&main, Qt::Tool), Main_(main), Type_(type), IsBitPlot_(type == jpDdjVsBit) {
    setObjectName(QStringLiteral("JitterGraphFrm%1").arg(type));
    setWindowTitle(QString::fromStdString("Veltrane - " + shell.LangStr(JitterPlotKeys[static_cast<std::size_t>(type)])));
    View_ = new TJitterSurfaceView(this);
    View_->setObjectName(QStringLiteral("Surface"));
    pnlComboPanel = new QWidget(this);
    pnlComboPanel->setObjectName(QStringLiteral("pnlComboPanel"));
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(pnlComboPanel);
        b->setObjectName(QStringLiteral("pnlComboBtn%1").arg(i + 1));
        b->setCheckable(true);
        b->setFixedSize(ButtonSize, ButtonSize);
        QObject::connect(b, &QPushButton::clicked, this, [this, i] { PressChoice(i); });
        pnlComboBtn[static_cast<std::size_t>(i)] = b;
        auto* l = new QLabel(pnlComboPanel);
        l->setObjectName(QStringLiteral("lblCombo%1").arg(i + 1));
        lblCombo[static_cast<std::size_t>(i)] = l;
    }
    // The choice row is shown only for the two comparison histograms and the bit plot.
    pnlComboPanel->setVisible(type == jpCompHist || type == jpCompDdjHist || type == jpDdjVsBit);
    lblNSamples = new QLabel(this);
    lblNSamples->setObjectName(QStringLiteral("lblNSamples"));
    Button1 = new QPushButton(QStringLiteral("Close"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    QObject::connect(Button1, &QPushButton::clicked, this, [this] { close(); });
    Timer1.setSingleShot(true);
    Timer1.setInterval(ResizeDelayMs);
    QObject::connect(&Timer1, &QTimer::timeout, this, [this] { Rebuild(); });
    // Only the bit plot reports clicks, as code 2 with the x position.
    if (IsBitPlot_) View_->Clicked = [this](int x) { Post(2, x); };
    resize(520, 320);
}

void TJitterGraphFrm::Post(int code, int value) {
    // Queued: the main window acts after this window's event has returned.
    TMorda_fr* main = &Main_;
    const int type = Type_;
    QMetaObject::invokeMethod(main, [main, code, type, value] { main->JitterPlotMessage(code, type, value); },
                              Qt::QueuedConnection);
}

void TJitterGraphFrm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = width(), h = height();
    // Never smaller than 1×1, even when the window is narrower than its margins.
    View_->setGeometry(Margin, Margin, std::max(1, w - 2 * Margin), std::max(1, h - BottomRoom));
    // The bottom row runs right to left. At a width of 520, Close starts at x 444, the sample
    // label at 316, and the choice panel is 302 wide.
    Button1->setGeometry(w - 6 - 70, h - 27, 70, 22);
    lblNSamples->setGeometry(w - 6 - 70 - 8 - 120, h - 27, 120, 22);
    pnlComboPanel->setGeometry(6, h - 27, std::max(1, w - 6 - 70 - 8 - 120 - 8 - 6), 22);
    LayOutChoices();
    // Every resize restarts the timer, so Rebuild runs only after 150 ms without another resize.
    Timer1.start();
}

void TJitterGraphFrm::LayOutChoices() {
    const int pw = pnlComboPanel->width();
    // Each label gets a third of what the buttons and 28 px of gaps leave; a 302-wide panel gives
    // (302-48-28)/3 = 75.
    int lw = (pw - 3 * ButtonSize - 28) / 3;
    // At 195 or more, which needs a panel of at least 661 px, the labels drop to 65.
    if (lw >= 195) lw = 65;
    int x = 4;
    for (std::size_t i = 0; i < 3; ++i) {
        pnlComboBtn[i]->move(x, 3);
        lblCombo[i]->setGeometry(x + ButtonSize + 4, 0, std::max(1, lw), 22);
        x += ButtonSize + 4 + lw + 8;
    }
    FitChoiceLabels();
}

void TJitterGraphFrm::FitChoiceLabels() {
    // As the side menus' captions: narrower letters first, and only a caption that does not fit even
    // at half their width ends in "…".
    for (std::size_t i = 0; i < 3; ++i) {
        QLabel& l = *lblCombo[i];
        const QString& caption = Captions_[i];
        // A font fitted to the label's width from the application font; any text that still does
        // not fit is elided.
        const QFont font = FittedFont(QApplication::font(), caption, l.width(), QApplication::font().pointSizeF());
        if (l.font() != font) l.setFont(font);
        l.setText(QFontMetrics(font).elidedText(caption, Qt::ElideRight, l.width()));
    }
}

void TJitterGraphFrm::Rebuild() {
    // Stopped here as well, since a direct call must end the pending rebuild; ResizePending reads
    // this timer.
    Timer1.stop();
    TScanLinesTextScreen& s = View_->Surface();
    s.Resize(0, 0, View_->width(), View_->height());
    s.Clear();
    // The surface now matches the view and is blank, and the main window is told with code 1 and
    // value 0.
    Post(1, 0);
}

void TJitterGraphFrm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Hides that the window system makes itself are not reported; those the program makes, such as
    // close, post code 0.
    if (!event->spontaneous()) Post(0, 0);
}

void TJitterGraphFrm::PressChoice(int n) {
    if (n < 0 || n > 2) return;
    pnlComboBtn[static_cast<std::size_t>(Front_)]->setChecked(false);
    Previous_ = Front_;
    Front_ = n;
    // The three indices sum to 3, so Third is the one left over: pressing 0 with Front 2 and
    // Previous 1 gives Front 0, Previous 2 and Third 1.
    Third_ = 3 - Previous_ - Front_;
    pnlComboBtn[static_cast<std::size_t>(n)]->setChecked(true);
    // Kept until TakePressedButton reads it and resets it to -1.
    Pressed_ = n;
    Post(1, 1);
}

int TJitterGraphFrm::TakePressedButton() {
    const int n = Pressed_;
    Pressed_ = -1;
    return n;
}

void TJitterGraphFrm::SetInfoText(const std::string& text) { lblNSamples->setText(QString::fromStdString(text)); }

void TJitterGraphFrm::SetChoiceButtons(const std::array<std::string, 3>& captions, const std::array<TColor, 3>& colours,
                                       const std::array<bool, 3>& enabled) {
    for (std::size_t i = 0; i < 3; ++i) {
        Captions_[i] = QString::fromStdString(captions[i]);
        QPushButton* b = pnlComboBtn[i];
        b->setEnabled(enabled[i]);
        // Disabled buttons show the palette's button colour instead of their own.
        const QColor c = enabled[i] ? ToQColor(colours[i]) : palette().color(QPalette::Button);
        // Drawn with every record: the style is set only when it changes.
        const QString style = QStringLiteral("background-color: %1; border: 1px solid gray;").arg(c.name());
        if (b->styleSheet() != style) b->setStyleSheet(style);
    }
    FitChoiceLabels();
}

TJitterPlotTable::~TJitterPlotTable() {
    for (int type = 0; type < JitterPlotCount; ++type) Free(type);
}

TJitterGraphFrm* TJitterPlotTable::Frame(int type) const {
    // A type out of range gives null instead of an index past the array.
    return type >= 0 && type < JitterPlotCount ? Frames_[static_cast<std::size_t>(type)] : nullptr;
}

void TJitterPlotTable::Open(int type) {
    if (type < 0 || type >= JitterPlotCount) return;
    auto& slot = Frames_[static_cast<std::size_t>(type)];
    // A window is made only once; reopening shows the existing one where it stands.
    if (!slot) {
        slot = new TJitterGraphFrm(Main_, Shell_, type);
        // Beside the plots already open and off the main window's display, where the screen has room.
        const QScreen* screen = Main_.screen();
        const TPlace& d = Main_.Layout().DisplayArea;
        std::vector<QRect> open;
        for (const TJitterGraphFrm* f : Frames_)
            if (f && f != slot && f->isVisible()) open.push_back(f->frameGeometry());
        // Without a screen, a 1920×1080 area is assumed.
        slot->move(PlacePlotWindow(screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080),
                                   QRect(Main_.mapToGlobal(QPoint(d.Left, d.Top)), QSize(d.Width, d.Height)), open,
                                   slot->size()));
    }
    slot->show();
}

QPoint PlacePlotWindow(const QRect& area, const QRect& display, const std::vector<QRect>& open, QSize size) {
    const auto free = [&](const QRect& r) {
        if (!area.contains(r) || r.intersects(display)) return false;
        return std::none_of(open.begin(), open.end(), [&r](const QRect& o) { return o.intersects(r); });
    };
    // From the screen's right edge leftwards, each column from the top: the plots come beside one
    // another, away from the main window where it stands at the left.
    constexpr int Step = 8;
    // right() and bottom() are inclusive, hence the +1: in an area spanning 0 to 1919, a window
    // 520 wide can start at x 1400 at the latest.
    const int lastLeft = area.right() + 1 - size.width(), lastTop = area.bottom() + 1 - size.height();
    for (int x = lastLeft; x >= area.left(); x -= Step)
        for (int y = area.top(); y <= lastTop; y += Step)
            if (const QRect r(QPoint(x, y), size); free(r)) return r.topLeft();
    // No room: cascaded from the screen's top right corner, each plot's caption below the one before.
    const int k = static_cast<int>(open.size());
    // std::max keeps the corner inside the area when the window is wider than the area.
    const QPoint corner(std::max(area.left(), lastLeft), area.top());
    // Each open window moves the cascade 24 px left and down: with two open, the offset is (-48,
    // 48).
    return corner + QPoint(-24 * k, 24 * k);
}

void TJitterPlotTable::Free(int type) {
    if (type < 0 || type >= JitterPlotCount) return;
    TJitterGraphFrm* frame = Frames_[static_cast<std::size_t>(type)];
    // The slot is emptied first, so Frame and Window give null at once.
    Frames_[static_cast<std::size_t>(type)] = nullptr;
    if (!frame) return;
    frame->hide();
    // Deletion waits until control returns to the event loop, not inside the call that frees it.
    frame->deleteLater();
}

void OpenJitterPlotWindow(TJitterPlotTable& table, int type) { table.Open(type); }

}  // namespace vt
