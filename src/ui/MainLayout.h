#pragma once
// Geometry of the main window's parts for a client area, and the default window placement.
namespace vt {

struct TPlace {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool Visible = true;
};

struct TMainLayout {
    TPlace SystemStrip;        // main-command switchers
    TPlace MainMenu;           // the 21 main-menu buttons
    TPlace LeftSlot;           // side-menu slots
    TPlace RightSlot;
    TPlace DisplayArea;        // the display panel's area (the panel gets its height less 2)
    TPlace PermanentControls;  // quick controls below the display
};

inline constexpr int DefaultClientWidth = 792;
inline constexpr int DefaultClientHeight = 575;
inline constexpr int MainMenuHeight = 49;
inline constexpr int SideSlotWidth = 111;
inline constexpr int PermanentControlsHeight = 50;

// systemButtonRight: the right edge of the "System" button. A quick-control strip higher than its
// usual 50 pixels (its controls stacked in a narrow window) takes the rest from the display area.
TMainLayout ComputeMainLayout(int clientWidth, int clientHeight, int systemButtonRight,
                              int permanentControlsHeight = PermanentControlsHeight);

// The least client area the layout holds whole: the main menu shown (higher than 300 pixels) and, beside
// the left side menu, the quick-control strip's longest values in its two bands of rows.
inline constexpr int LeastClientWidth = 350;
inline constexpr int LeastClientHeight = 301;

// The window's place when it takes its default size: the default client area, shrunk to the screen's
// available area less the window system's frame but never below the least size, keeping the window's
// centre and staying inside that area. window: the client area now. scale: device pixels per pixel.
// At a fractional scale the window system rounds the window's place and size to device pixels, and
// the area's logical size is itself rounded (1366 device pixels at 1.5 give 911): the place is kept
// inside the fewest device pixels such an area can have.
TPlace ComputeDefaultPlace(const TPlace& window, const TPlace& screenArea, double scale = 1, int frameWidth = 0,
                           int frameHeight = 0);

}  // namespace vt
