// The jitter analysis as the user sees it, offscreen: the readouts on the bottom strip in the analysed
// channel's colour, the TJ histogram and DDJ-versus-bit windows drawn by the analyser, a closed window
// clearing its item, and the side menu's pages, captions and sampling-level edit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <cmath>
#include <map>

#include "UiTestSupport.h"
#include "acq/SignalSources.h"
#include "analysis/ScopeAnalysisServices.h"
#include "core/CommandTree.h"
#include "core/Handlers.h"
#include "core/MenuKinds.h"
#include "core/Numeric.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "display/DisplayPanel.h"
#include "display/ScopeDisplayServices.h"
#include "link/InstrumentIdentity.h"
#include "serial/ScopeSerialServices.h"
#include "test_sidemenu_support.h"
#include "test_switcher_support.h"
#include "ui/JitterPlotWindows.h"
#include "ui/MainBlock.h"
#include "ui/MainWindow.h"
#include "ui/ProgramFeatures.h"
#include "ui/SideMenu.h"
#include "ui/VeltraneApplication.h"
#include "ui/controls/EditSwitcher.h"
#include "ui/menus/JitterMenu.h"

namespace vt {
namespace {

// Only the low 24 bits of each pixel are compared, so a pixel matches whatever its top byte holds.
// The result is the number of matching pixels over the whole bitmap.
int CountColour(const TSLBMP& b, TColor c) {
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) n += (b.Pixel(x, y).Value & 0xFFFFFF) == c.Value;
    return n;
}

// Returns the first visible top-level jitter window of the given plot type, or nullptr while none
// is shown. Conditions polled by rig.Until can therefore wait for a window to open.
TJitterGraphFrm* Frame(int type) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = dynamic_cast<TJitterGraphFrm*>(w); f && f->Type() == type && f->isVisible()) return f;
    return nullptr;
}

// Everything is captured inside the rig's steps and checked only after RunSteps returns. The
// lambda ends the run itself by clearing shell.RunOn, so a failed ASSERT inside it leaves the
// captured values at their defaults.
TEST(JitterWindows, ReadoutsPlotsAndAClosedWindow) {
    test::TProgramRig rig;
    TShell& shell = rig.Shell;
    std::map<std::string, std::pair<std::string, TColor>> strip;  // label → value text, colour
    std::vector<std::pair<TPixelRect, std::string>> texts;
    TColor ch1;
    int tjPixels = 0, ddjPoints = 0, ddjPattern = 0;
    bool plotBitCleared = false, barTop = false, firstEdgePoint = false;
    std::string samplesShown, samplesNow;
    std::vector<std::string> cutLabels;
    std::pair<int, int> margins;
    rig.RunSteps(240000, [&] {
        ASSERT_TRUE(rig.CountOn(1));
        TMorda_fr* m = test::ShownMainWindow();
        auto& services = dynamic_cast<TScopeDisplayServices&>(shell.Display());
        TJitterAnalysis& jitter = dynamic_cast<TScopeSerialServices&>(shell.Serial()).Jitter();
        TCommandTree* tree = shell.CommandTree();
        TInstrumentIdentity& id = shell.Identity()->Identity;
        // A zero model type becomes 1, and the pattern-sync option bit is added before the pattern
        // trigger commands below are executed.
        if (id.ModelType == 0) id.ModelType = 1;
        id.Options |= optPatSyncTrig;
        // A pattern length of 31 is the bit count that the DDJ-versus-bit plot spreads across its
        // width further down.
        for (const char* c : {"GSS:CH1 C", "Ch2:Display OFF", "TRIG:PATTLEN 31", "TRIG:PATTERNLOCKMODE MANUAL"})
            shell.ExecuteCommandString(c);
        auto* params = FindSetting<TCheckSwHandler>(tree, "Jitter:JParam");
        auto* plots = FindSetting<TCheckSwHandler>(tree, "Jitter:JPlots");
        // Three readouts and two plots are switched on before jitter analysis starts, so the first
        // results already cover them.
        params->SetBit(jpDataDepend, true);
        params->SetBit(jpRandom, true);
        params->SetBit(jpDetermin, true);
        plots->SetBit(jpTjHist, true);
        plots->SetBit(jpDdjVsBit, true);
        m->resize(m->width() + 150, m->height() + 150);
        ch1 = services.Colors().SourceRGB(ssCh1);
        // Every text drawn on the bottom strip is kept with its rectangle. A text in one of the
        // first ten JitterCellRect(i, false) cells is a label, stored with its colour; value texts
        // are matched to labels later from the saved list.
        services.Panel()->BottomStrip().TextWatch = [&](const TPixelRect& r, const std::string& t, TColor c) {
            texts.emplace_back(r, t);
            for (std::size_t i = 0; i < 10; ++i)
                if (r == JitterCellRect(static_cast<int>(i), false)) strip[t] = {"", c};
        };
        shell.CommandTree()->ExecuteCommandString("JITTER:JITTERON ON", false);
        // The step after the results (state 5) shows them: the round after it runs.
        ASSERT_TRUE(rig.Until([&] {
            // The wait requires an analyser, a defined first readout, and both plot windows
            // visible.
            const auto& readouts = jitter.Readouts();
            return jitter.Analyser() && !readouts.empty() && !IsUndefinedValue(readouts.front().Value) &&
                   Frame(jpTjHist) && Frame(jpDdjVsBit);
        }, 120000));
        TJ_Obj* a = jitter.Analyser();
        // The plot follows every record, not only the round's end: samples added since the results
        // show at once, and a stop keeps them.
        const std::int64_t atResults = a->Histograms[4].Count();
        ASSERT_TRUE(rig.Until([&] { return a->Histograms[4].Count() > atResults; }));
        // The samples caption is read while stopped, so the count cannot move between the label
        // and the histogram.
        shell.ExecuteCommandString("*STOPSINGLE STOP");
        samplesShown = Frame(jpTjHist)->lblNSamples->text().toStdString();
        samplesNow = "Samples: " + std::to_string(a->Histograms[4].Count());
        shell.ExecuteCommandString("*RUN");
        // Values are matched by their JitterCellRect(i, true) cell. A later drawing of the same
        // cell overwrites an earlier one, so each label keeps its last value.
        for (const auto& [rect, text] : texts)
            for (std::size_t i = 0; i < jitter.Readouts().size(); ++i)
                if (rect == JitterCellRect(static_cast<int>(i), true))
                    strip[jitter.Readouts()[i].Label].first = text;
        TJitterGraphFrm* tj = Frame(jpTjHist);
        TJitterGraphFrm* bits = Frame(jpDdjVsBit);
        // Drawn once more now, against the histograms as they stand: the tallest bar reaches
        // exactly height - 26 rows above the base line at height - 20.
        jitter.DrawPlot(jpTjHist, 0, -1);
        jitter.DrawPlot(jpDdjVsBit, 0, -1);
        const TSLBMP& b = tj->Surface()->Bitmap();
        const TJitterHist& h4 = a->Histograms[4];
        int peakBin = 0;
        while (h4.Counts[static_cast<std::size_t>(peakBin)] != h4.PeakCount) ++peakBin;
        // The bars start 23 pixels in and share Width() - 31 pixels among BinCount bins.
        const int x = 23 + peakBin * (b.Width() - 31) / TJitterHist::BinCount;
        // This simplifies to row 7 at any height. The bar colour must be there, and row 6 above it
        // must still be 0x661111.
        const int top = b.Height() - 20 - (b.Height() - 26) + 1;
        barTop = (b.Pixel(x, top).Value & 0xFFFFFF) == 0x80FF80 && (b.Pixel(x, top - 1).Value & 0xFFFFFF) == 0x661111;
        const TSLBMP& d = bits->Surface()->Bitmap();
        int p = 0;
        while (p < 30 && a->ShownEdgeDeviation[static_cast<std::size_t>(p)] == -2.0f) ++p;
        // The plot's height minus 31 pixels spans FullRange of Histograms[0].
        const double scale = (d.Height() - 31) / a->Histograms[0].FullRange();
        // The 31 bit positions share Width() - 51 pixels after a 43-pixel margin. At a width of
        // 520 that is 469 / 31, about 15.1 pixels per bit, and p = 0 gives px = 43. py is measured
        // from the middle row down by the scaled deviation.
        const int px = 43 + static_cast<int>(std::lround(p * static_cast<double>(d.Width() - 51) / 31));
        const int py = (d.Height() - 21) / 2 + 1 - static_cast<int>(std::lround(a->ShownEdgeDeviation[static_cast<std::size_t>(p)] * scale));
        // One pixel right of and below the centre lies inside the point's square. Any of three
        // point colours is accepted.
        const TColor c = d.Pixel(px + 1, py + 1);
        firstEdgePoint = (c.Value & 0xFFFFFF) == 0x00FFFF || (c.Value & 0xFFFFFF) == 0x008000 || (c.Value & 0xFFFFFF) == 0x0000FF;
        tjPixels = CountColour(tj->Surface()->Bitmap(), TColor(0x80FF80));
        ddjPoints = CountColour(bits->Surface()->Bitmap(), TColor(0x00FFFF));
        ddjPattern = CountColour(bits->Surface()->Bitmap(), TColor(0xFF0000));
        test::SaveScreenshot(*m, "jitter_readouts.png");
        test::SaveScreenshot(*bits, "jitter_ddj_vs_bit.png");
        test::SaveScreenshot(*tj, "jitter_tj_hist.png");
        // Narrower than its default, the bit plot's choice labels narrow their letters or end in "…",
        // and the plot keeps the same margin on both sides.
        for (const int width : {420, 360}) {
            bits->resize(width, 320);
            // A label counts as cut if it is empty, or if it was not ended with "…" yet is still
            // wider than its label.
            for (QLabel* l : bits->lblCombo)
                if (l->text().isEmpty() || (!l->text().endsWith(QChar(0x2026)) &&
                                            QFontMetrics(l->font()).horizontalAdvance(l->text()) > l->width()))
                    cutLabels.push_back(std::to_string(width) + ": '" + l->text().toStdString() + "'");
        }
        const QRect view = bits->View()->geometry();
        // The right margin is measured from the view's last column to the window's last column.
        margins = {view.left(), bits->width() - 1 - view.right()};
        ASSERT_TRUE(rig.Until([&] { return !bits->ResizePending(); }));
        ASSERT_TRUE(rig.CountOn(1));
        test::SaveScreenshot(*bits, "jitter_ddj_vs_bit_narrow.png");
        // Closing the TJ window must clear only its own bit. plotBitCleared is true when the
        // DDJ-versus-bit bit is still set.
        tj->Button1->click();
        ASSERT_TRUE(rig.Until([&] { return (ReadMaskSetting(tree, "Jitter:JPlots", 0) & (1u << jpTjHist)) == 0; }));
        plotBitCleared = (ReadMaskSetting(tree, "Jitter:JPlots", 0) & (1u << jpDdjVsBit)) != 0;
        shell.CommandTree()->ExecuteCommandString("JITTER:JITTERON OFF", false);
        // The watch is detached before the run ends so no later drawing writes into the captured
        // containers.
        services.Panel()->BottomStrip().TextWatch = {};
        shell.RunOn = false;
    });
    // Labels are looked up by their language strings, the same texts the strip drew.
    const std::string dd = shell.LangStr("DataDependJpp"), rj = shell.LangStr("RandomJrms"), dt = shell.LangStr("DeterminJss");
    ASSERT_TRUE(strip.count(dd) && strip.count(rj) && strip.count(dt));
    EXPECT_EQ(strip[dd].second.Value & 0xFFFFFF, ch1.Value & 0xFFFFFF);
    EXPECT_EQ(strip[rj].second.Value & 0xFFFFFF, ch1.Value & 0xFFFFFF);
    // Values in seconds with their prefix: some picoseconds.
    EXPECT_NE(strip[rj].first.find("ps"), std::string::npos) << strip[rj].first;
    EXPECT_NE(strip[dd].first.find("s"), std::string::npos) << strip[dd].first;
    EXPECT_EQ(strip[dt].first, "");  // no computation: an empty cell
    EXPECT_GT(tjPixels, 50);
    EXPECT_GT(ddjPoints, 16 * 9 - 1);  // at least a 3 × 3 square per edge of the 31-bit pattern
    EXPECT_GT(ddjPattern, 100);
    EXPECT_TRUE(plotBitCleared);
    EXPECT_EQ(samplesShown, samplesNow);
    EXPECT_EQ(cutLabels, std::vector<std::string>{});
    EXPECT_EQ(margins, std::make_pair(6, 6));
    EXPECT_TRUE(barTop);
    EXPECT_TRUE(firstEdgePoint);
}

// Where plot windows of 520 x 320 pixels open, one after another, with the main window's display at
// (2, 22) to (571, 471): beside one another from the screen's right edge, off the display; cascaded
// from the top right corner where no room is left.
TEST(JitterWindows, PlotWindowsOpenBesideOneAnotherOffTheDisplay) {
    // The display's right edge is 2 + 570 - 1 = 571. A column at x 880 therefore starts well clear
    // of it.
    const QRect display(2, 22, 570, 450);
    const QSize size(520, 320);
    const struct {
        const char* What;
        QRect Area;
        std::vector<QPoint> Expected;
    } rows[] = {
        {"1920 x 1080: two columns of three", QRect(0, 0, 1920, 1080),
         {{1400, 0}, {1400, 320}, {1400, 640}, {880, 0}, {880, 320}, {880, 640}}},
        {"1280 x 720 (1.5): two beside the display, then cascaded", QRect(0, 0, 1280, 720),
         {{760, 0}, {760, 320}, {712, 48}, {688, 72}}},
        {"800 x 600: no room off the display", QRect(0, 0, 800, 600), {{280, 0}, {256, 24}}},
    };
    // Each placed window is added to open, so every call sees all earlier windows of its row.
    for (const auto& row : rows) {
        std::vector<QRect> open;
        for (const QPoint& expected : row.Expected) {
            const QPoint at = PlacePlotWindow(row.Area, display, open, size);
            EXPECT_EQ(at, expected) << row.What << ", window " << open.size() + 1;
            open.emplace_back(at, size);
        }
    }
}

TEST(JitterWindows, TheSideMenuPagesAndItsLevelEdit) {
    TShell shell;
    shell.SetRecords(MakeOwnedPart(std::make_unique<TSignalRecords>()));
    TDisplayFeature().FillRows(shell);
    TSerialFeature().FillRows(shell);
    RegisterAllCommandHandlers(shell);
    // Setting paths resolve through the shell's command tree.
    TKitContext kit{[&shell](std::string_view path) { return shell.CommandTree()->Root().FindHandler(path); }};
    test::TKitHostWidget window{kit};
    // The fit checks on each page measure captions in this 8-point font.
    window.setFont(QFont(QStringLiteral("Liberation Sans"), 8));
    window.resize(800, 600);
    TSideMenus menus{kit, &window};
    TJitterUiFeature feature(shell);
    feature.RegisterForms(menus);
    menus.ShowSideMenu(mkJitter, 0);
    auto* form = dynamic_cast<TJitter_Form*>(menus.Form(0));
    ASSERT_NE(form, nullptr);
    // Pages 1 to 4 must each become visible, and none may hold a caption that does not fit.
    for (int page = 1; page <= 4; ++page) {
        form->SetTopPanel(page);
        EXPECT_TRUE(form->Page(page)->isVisibleTo(form)) << page;
        EXPECT_EQ(test::TextsThatDoNotFit(*form->Page(page)), std::vector<std::string>{}) << page;
        if (page == 4) test::SaveScreenshot(*form, "jitter_menu_setup.png");
    }
    // Page 9 does not exist; the form shows page 1 instead.
    form->SetTopPanel(9);
    EXPECT_TRUE(form->Page(1)->isVisibleTo(form));
    auto* back = form->Page(3)->findChild<QPushButton*>("btnBack3");
    form->SetTopPanel(3);
    back->click();
    EXPECT_TRUE(form->Page(1)->isVisibleTo(form));
    const auto handler = [&shell](const char* path) { return shell.CommandTree()->Root().FindHandler(path); };
    // The level edit follows the sampling-level choice. By default it edits PercAmpl; after
    // "Level", UpdateMenu rebinds it to CustLevel and disables PercAmpl.
    EXPECT_EQ(form->LevelEdit()->GetHandler(), handler("Jitter:PercAmpl"));
    shell.CommandTree()->ExecuteCommandString("Jitter:SmplLvl Level", false);
    form->UpdateMenu();
    EXPECT_EQ(form->LevelEdit()->GetHandler(), handler("Jitter:CustLevel"));
    EXPECT_TRUE(handler("Jitter:PercAmpl")->IsDisabled());
    EXPECT_FALSE(handler("Jitter:CustLevel")->IsDisabled());
    // The menu is closed and deferred deletes are flushed while shell and window still exist.
    menus.ShowSideMenu(mkNone, 0);
    test::FlushDeletes();
}

}  // namespace
}  // namespace vt
