/*
 * Builds the measurement side menu as ten numbered pages and keeps their bindings in step with the
 * measurement settings. The constructor stacks each page's switchers. It wires the parameter
 * buttons to page switches that choose the FFT or the time pages from the display source, and
 * hooks the switchers whose values matter to UpdateMenu. UpdateMenu reads the command tree to set
 * each page's group mnemonic from the display source and to enable the navigation buttons. It also
 * rebinds the statistics, threshold and margin edits to the settings the current mode uses. Page
 * and SetTopPanel share the 1-based numbers of the page enum, and TMeasMenuFeature registers the
 * form's factory.
 */
#include "ui/menus/MeasMenu.h"

#include <string>
#include <vector>

#include "acq/SignalSources.h"
#include "analysis/MeasurementList.h"
#include "analysis/MeasurementSettings.h"
#include "analysis/MeasurementSourceKeys.h"
#include "core/AnalysisSettingKeys.h"
#include "core/CommandTree.h"
#include "core/MenuKinds.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "ui/controls/ButtonSwitchers.h"
#include "ui/controls/CommandSwitchers.h"
#include "ui/controls/EditSwitcher.h"
#include "ui/controls/SourceSwitcher.h"
#include "ui/menus/MenuPageLayout.h"

namespace vt {

namespace {

// Vertical offset at which every page's stacker places its first switcher.
constexpr int FirstTop = 18;
// ThreshCustom, UnitPercent, MargMarker and StatWeight are item indices in the radios built below:
// 2 is "Custom" in Thresh, 0 is "Percent" in Unit, 1 is "Marker" in MargMode and 2 is "Weight" in
// StatMode. Changing an item order there means changing the matching constant here.
constexpr int ThreshCustom = 2;
constexpr int UnitPercent = 0;
constexpr int MargMarker = 1;
constexpr int StatWeight = 2;

// Page numbers start at 1. The form stores page n in Pages_[n - 1], and PageButton and SetTopPanel
// take these numbers.
enum : int {
    pgMeasure = 1,
    pgDefine = 2,
    pgThresholds = 3,
    pgMargins = 4,
    pgX = 5,
    pgY = 6,
    pgFftDefine = 7,
    pgStatistics = 8,
    pgDual = 9,
    pgFftLists = 10
};

// A check list of one item per row.
TRC_CheckSwitcher* CheckList(TPageStacker& stack, TRC_RightMenuPanel* page, const char* name, const QString& caption,
                             const char* mnemonic, const QStringList& items, int columns = 1) {
    // Rows are the item count divided by the columns, rounded up. For example, 11 items in 2
    // columns give (11 + 2 - 1) / 2 = 6 rows, and the stacker reserves the height of 6 buttons for
    // them.
    auto* sw = new TRC_CheckSwitcher(page);
    if (columns != 1) sw->SetColumns(columns);
    sw->SetItems(items);
    const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
    return stack.Adopt(sw, name, caption, mnemonic, TPageStacker::ButtonsHeight(rows));
}

}  // namespace

TMeas_Form::TMeas_Form(TSideMenus& menus, QWidget* mainWindow, TShell& shell, const TMeasurementSettings& settings)
    : TSideMenuForm(menus, mainWindow), Shell_(shell), Settings_(settings) {
    setObjectName(QStringLiteral("Meas_Form"));
    // Creates page n, stores it at index n - 1 and returns it, so the later lookups through Page()
    // find the same panel.
    auto page = [this](int n, const char* name, const char* caption, const char* group) {
        Pages_[static_cast<std::size_t>(n - 1)] = NewMenuPage(this, name, QString::fromLatin1(caption), group);
        return Pages_[static_cast<std::size_t>(n - 1)];
    };

    // Switchers whose value changes a binding, a group or an enabled state. Each of them gets
    // UpdateMenu as its update callback after all pages exist.
    std::vector<TRC_Switcher*> follow;
    TRC_RightMenuPanel* p = page(pgMeasure, "rmpMeasure", "Measure", "Meas");
    {
        TPageStacker s(*p, FirstTop);
        // Display decides which parameter buttons are enabled, and the source decides every page's
        // group, so both are followed.
        follow.push_back(s.Radio("rswDisplay", "Display", "Display", {"Off", "Param", "Statistic"}));
        follow.push_back(s.Add<TRC_SignalSourceSwitcher>("sswDisplSrc", "Source", "DisplSrc"));
        s.Add<TRC_OnOffSwitch>("oswView", "View Definition", "View");
        s.Radio("rswMode", "Mode", "Mode", {"Permanent", "Single"});
        s.Adopt(new TRC_RightCommandSwitcher(p), "cswSingleMeas", "Single Measure", "SingleMeas");
        XButton_ = s.AddButton("btnXParams", "X Parameters...");
        YButton_ = s.AddButton("btnYParams", "Y Parameters...");
        DualButton_ = s.AddButton("btnDualParams", "Dual-Chan Param...");
        DefineButton_ = s.AddButton("btnDefine", "Define Parameters...");
        StatisticsButton_ = s.AddButton("btnStatistics", "Statistics...");
        s.Adopt(new TRC_RightCommandSwitcher(p), "cswClearAll", "Clear All", "ClearAll");
    }
    p = page(pgDefine, "rmpDefine", "Define Parameters", "Meas:Ch1");
    {
        TPageStacker s(*p, FirstTop);
        s.Radio("rswMethod", "Top-Base Method", "Method", {"Histogram", "Min-Max", "Marker"});
        s.Edit("edswTop", "TOP", "Top");
        s.Edit("edswBase", "BASE", "Base");
        // Thresholds is followed because only its Custom item enables the Defined Thresholds
        // button.
        follow.push_back(s.Radio("rswThresh", "Thresholds", "Thresh", {"10-90%", "20-80%", "Custom"}));
        ThresholdsButton_ = s.AddButton("btnThresholds", "Defined Thresholds...");
        // The margin mode chooses whether the Margins page edits the marker or the slope settings,
        // so it is followed.
        follow.push_back(s.Radio("rswMargMode", "Margins", "MargMode", {"Slope", "Marker"}));
        // The Margins page has no button on the Measure page. It is reached only from here, and
        // its Back button returns here.
        s.Adopt(PageButton(p, pgMargins), "swMargins", "Margins...");
        s.Adopt(PageButton(p, pgMeasure), "swBackDefine", "Back");
    }
    p = page(pgThresholds, "rmpThresholds", "Define Thresholds", "Meas:Ch1");
    {
        TPageStacker s(*p, FirstTop);
        // Unit decides whether the three edits below bind the percent settings or the absolute
        // ones. The initial percent mnemonics are replaced by UpdateMenu when needed.
        follow.push_back(s.Radio("rswUnit", "Unit", "Unit", {"Percent", "Volt", "Division"}));
        Thresholds_[0] = s.Edit("edswUpper", "UPPER", "UpThPerc");
        Thresholds_[1] = s.Edit("edswMiddle", "MIDDLE", "MidThPerc");
        Thresholds_[2] = s.Edit("edswLower", "LOWER", "LowThPerc");
        s.Adopt(PageButton(p, pgDefine), "swBackThresholds", "Back");
    }
    p = page(pgMargins, "rmpMargins", "Margins", "Meas:Ch1");
    {
        TPageStacker s(*p, FirstTop);
        Margins_[0] = s.Edit("edswLeft", "LEFT", "LeftMarker");
        Margins_[1] = s.Edit("edswRight", "RIGHT", "RightMarker");
        s.Radio("rswLeftTresh", "Left Threshold", "LeftTresh", {"Upper", "Middle", "Lower"});
        s.Radio("rswRightTresh", "Right Threshold", "RightTresh", {"Upper", "Middle", "Lower"});
        s.Adopt(PageButton(p, pgDefine), "swBackMargins", "Back");
    }
    p = page(pgX, "rmpXParams", "X Parameters", "Meas:Ch1");
    {
        TPageStacker s(*p, FirstTop);
        CheckList(s, p, "chswXParam", "X Parameters", "XParam",
                  {"Period", "Frequency", "+Width", "-Width", "Rise Time", "Fall Time", "+Duty Cycle", "-Duty Cycle",
                   "+Crossing", "-Crossing", "Burst Width", "Cycles", "Time of Max", "Time of Min", "+Jitter p-p",
                   "+Jitter RMS", "-Jitter p-p", "-Jitter RMS"});
        s.Adopt(PageButton(p, pgMeasure), "swBackX", "Back");
    }
    p = page(pgY, "rmpYParams", "Y Parameters", "Meas:Ch1");
    {
        TPageStacker s(*p, FirstTop);
        CheckList(s, p, "chswYParam", "Y Parameters", "YParam",
                  {"Maximum", "Minimum", "Peak-Peak", "Top", "Base", "Amplitude", "Middle", "Mean", "DC RMS", "AC RMS",
                   "Area", "Cycle Mean", "Cycle DC RMS", "Cycle AC RMS", "Cycle Area", "+Overshoot", "-Overshoot"});
        s.Adopt(PageButton(p, pgMeasure), "swBackY", "Back");
    }
    p = page(pgFftDefine, "rmpFftDefine", "FFT Define Parameters", "Meas:F1");
    {
        TPageStacker s(*p, FirstTop);
        s.Radio("rswFFTMethod", "Method", "FFTMethod", {"Harmonic", "Peak"});
        s.Edit("edswFFTLeft", "LEFT", "FFTLeft");
        s.Edit("edswFFTRight", "RIGHT", "FFTRight");
        s.Edit("edswPeakLevel", "PEAK LEVEL", "PeakLevel");
        s.Edit("edswPeakLeft", "LEFT PEAK", "PeakLeft");
        s.Edit("edswPeakRight", "RIGHT PEAK", "PeakRight");
        s.Adopt(PageButton(p, pgMeasure), "swBackFftDefine", "Back");
    }
    p = page(pgStatistics, "rmpStatistics", "Statistics", "Meas");
    {
        TPageStacker s(*p, FirstTop);
        // Statistics mode is followed because the edit below switches between the Window and the
        // Weight setting with it.
        follow.push_back(s.Radio("rswStatMode", "Mode", "StatMode", {"Permanent", "Window", "Weight"}));
        // Starts bound to Window with the WAVEFORMS caption. UpdateMenu rebinds it and sets its
        // caption from the mode.
        StatEdit_ = s.Edit("edswStatParam", "WAVEFORMS", "Window");
        s.Adopt(PageButton(p, pgMeasure), "swBackStatistics", "Back");
    }
    p = page(pgDual, "rmpDual", "Dual-Chan Parameters", "Meas:Ch1");
    {
        TPageStacker s(*p, FirstTop);
        s.Add<TRC_SignalSourceSwitcher>("sswSource2", "Second Source", "Source2");
        CheckList(s, p, "chswXDualPar", "X Parameters", "XDualPar",
                  {"Delay 1R-1R", "Delay 1R-1F", "Delay 1F-1R", "Delay 1F-1F", "Delay 1R-nR", "Delay 1R-nF",
                   "Delay 1F-nR", "Delay 1F-nF", "Phase deg", "Phase rad", "Phase %"});
        CheckList(s, p, "chswYDualPar", "Y Parameters", "YDualPar", {"Gain", "Gain dB"});
        s.Adopt(PageButton(p, pgMeasure), "swBackDual", "Back");
    }
    p = page(pgFftLists, "rmpFftLists", "FFT Parameters", "Meas:F1");
    {
        TPageStacker s(*p, FirstTop);
        CheckList(s, p, "chswXFFTPar", "X Parameters", "XFFTPar", {"Frequency", "Delta Freq"});
        CheckList(s, p, "chswYFFTPar", "Y Parameters", "YFFTPar", {"Magnitude", "Delta Magn", "THD"});
        s.Adopt(PageButton(p, pgMeasure), "swBackFftLists", "Back");
    }
    // The parameter buttons take the pages of the source's kind.
    QObject::connect(XButton_, &QPushButton::clicked, this, [this] { SetTopPanel(Spectrum() ? pgFftLists : pgX); });
    QObject::connect(YButton_, &QPushButton::clicked, this, [this] { SetTopPanel(Spectrum() ? pgFftLists : pgY); });
    QObject::connect(DefineButton_, &QPushButton::clicked, this,
                     [this] { SetTopPanel(Spectrum() ? pgFftDefine : pgDefine); });
    QObject::connect(DualButton_, &QPushButton::clicked, this, [this] { SetTopPanel(pgDual); });
    QObject::connect(StatisticsButton_, &QPushButton::clicked, this, [this] { SetTopPanel(pgStatistics); });
    QObject::connect(ThresholdsButton_, &QPushButton::clicked, this, [this] { SetTopPanel(pgThresholds); });
    // What the pages bind and enable follows these settings.
    for (TRC_Switcher* sw : follow) sw->SetOnUpdateMe([this](TRC_Switcher&) { UpdateMenu(); });
    // Runs once so that groups, enabled states and bindings match the settings before the menu is
    // first shown.
    UpdateMenu();
}

TRC_RightMenuPanel* TMeas_Form::Page(int page) const {
    // An out-of-range number gives the Measure page, never an index outside Pages_.
    return page >= 1 && page <= PageCount ? Pages_[static_cast<std::size_t>(page - 1)] : Pages_[0];
}

int TMeas_Form::Display() const { return ReadSetting(Shell_.CommandTree(), AnalysisKeys.MeasDisplay, mdOff); }

bool TMeas_Form::Spectrum() const { return Settings_.DisplSrcIsSpectrum(); }

void TMeas_Form::UpdateMenu() {
    // Any nested call returns at once while a pass is running. TResetOnExit clears the flag on
    // every exit from this method, so the next call runs again.
    if (Updating_) return;
    TResetOnExit<bool> done(Updating_, false);
    Updating_ = true;
    TCommandTree* tree = Shell_.CommandTree();
    const int source = ReadSetting(tree, AnalysisKeys.MeasDisplSrc, ssCh1);
    // A source outside 0 .. SignalRecordCount - 1 is treated as ssCh1. The group is "Meas:"
    // followed by that source's short name.
    const std::string group = "Meas:" + SourceShortName(source >= 0 && source < SignalRecordCount ? source : ssCh1);
    for (int n : {pgDefine, pgThresholds, pgMargins, pgX, pgY, pgFftDefine, pgDual, pgFftLists}) {
        TRC_RightMenuPanel* panel = Page(n);
        // A spectrum source keeps the FFT pages, any other the time pages: a page never names a setting
        // its source lacks.
        const bool fft = n == pgFftDefine || n == pgFftLists;
        const bool dual = n == pgDual;
        std::string g = group;
        // When the display source is a time source below ssF1, the FFT pages keep the F1 group,
        // and the Dual page falls back to Ch1 above ssM4. In both cases the hidden pages stay
        // bound to a source that has their settings.
        if (fft && !Spectrum() && source < ssF1) g = "Meas:F1";
        if (dual && source > ssM4) g = "Meas:Ch1";
        // Sets the group only when it differs, so a pass with no change in source leaves the page
        // bindings as they are.
        if (panel->GroupMnemonics() != g) panel->SetGroupMnemonics(g);
    }
    const int display = Display();
    const bool spectrum = Spectrum();
    XButton_->setEnabled(display != mdOff);
    YButton_->setEnabled(display != mdOff);
    DefineButton_->setEnabled(display != mdOff);
    StatisticsButton_->setEnabled(display == mdStatistic);
    // The Dual button matches the group fallback above. It is enabled only for time sources up to
    // ssM4, and only while some display is on.
    DualButton_->setEnabled(display != mdOff && !spectrum && source <= ssM4);
    // The per-source setting keys are taken for the same clamped source as the group, so the
    // thresholds, unit and margin mode are read from the source the pages show.
    const TMeasSourceKeys& keys = MeasSourceKeys(source >= 0 && source < SignalRecordCount ? source : ssCh1);
    ThresholdsButton_->setEnabled(ReadSetting(tree, keys.Thresh, 0) == ThreshCustom);
    const bool weight = ReadSetting(tree, AnalysisKeys.MeasStatMode, 0) == StatWeight;
    // In Weight mode the edit binds the Weight setting and shows the UpWEIGHT text. In Window and
    // Permanent modes it binds Window and shows UpWAVEFORMS.
    RetargetSwitcher(*StatEdit_, weight ? "Weight" : "Window");
    StatEdit_->SetCaption(QString::fromStdString(Shell_.LangStr(weight ? "UpWEIGHT" : "UpWAVEFORMS")));
    const bool percent = ReadSetting(tree, keys.Unit, UnitPercent) == UnitPercent;
    static constexpr const char* percents[] = {"UpThPerc", "MidThPerc", "LowThPerc"};
    static constexpr const char* rows[] = {"UpThresh", "MidThresh", "LowThresh"};
    // Thresholds_[0..2] are upper, middle and lower. In percent units they bind UpThPerc,
    // MidThPerc and LowThPerc, and otherwise UpThresh, MidThresh and LowThresh.
    for (int i = 0; i < 3; ++i) RetargetSwitcher(*Thresholds_[static_cast<std::size_t>(i)], percent ? percents[i] : rows[i]);
    // An unset margin mode reads as Marker, so the edits then bind LeftMarker and RightMarker.
    const bool marker = ReadSetting(tree, keys.MargMode, MargMarker) == MargMarker;
    RetargetSwitcher(*Margins_[0], marker ? "LeftMarker" : "LeftSlope");
    RetargetSwitcher(*Margins_[1], marker ? "RightMarker" : "RightSlope");
    // No statistics page without statistics.
    if (display != mdStatistic && CurrentPage == pgStatistics) SetTopPanel(pgMeasure);
}

void TMeas_Form::SetTopPanel(int page) {
    // A number outside 1 .. PageCount shows the Measure page, and the base class records that
    // clamped number as the current page.
    if (page < 1 || page > PageCount) page = pgMeasure;
    ShowPanel(Page(page));
    TSideMenuForm::SetTopPanel(page);
}

void TMeasMenuFeature::RegisterForms(TSideMenus& menus) {
    TShell* shell = &Shell_;
    const TMeasurementSettings* settings = &Settings_;
    // The factory captures pointers to the feature's shell and settings. The form keeps references
    // to both, so the feature must outlive every form it builds.
    menus.RegisterForm(mkMeasurements, [shell, settings](TSideMenus& m, QWidget* window, bool) -> TSideMenuForm* {
        return new TMeas_Form(m, window, *shell, *settings);
    });
}

}  // namespace vt
