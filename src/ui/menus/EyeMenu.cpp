/*
 * Builds the eye-diagram side menu as seven pages: a main page with the Measure choice and buttons
 * that open the other pages, four check lists of X and Y parameters for NRZ and RZ, a statistics
 * page and a page of eye boundaries and thresholds. Every page after the first gets a Back button
 * that returns to page 1, and page changes all go through SetTopPanel. The Measure and statistics
 * Mode choices call UpdateMenu when they change. UpdateMenu reads the measure and statistics-mode
 * settings from the command tree, enables the X and Y buttons and points the statistics edit at
 * its setting. The feature registers a factory that builds one form per request for mkEye.
 */
#include "ui/menus/EyeMenu.h"

#include <string>

#include "core/AnalysisSettingKeys.h"
#include "core/Handlers.h"
#include "core/MenuKinds.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "serial/SerialSettingKeys.h"
#include "ui/controls/ButtonSwitchers.h"
#include "ui/controls/EditSwitcher.h"
#include "ui/controls/SourceSwitcher.h"
#include "ui/menus/MenuPageLayout.h"

namespace vt {

namespace {

// Starting top handed to every TPageStacker on these pages.
constexpr int FirstTop = 18;
// Measure setting value that sends the X and Y buttons to the NRZ lists; it is the index of "NRZ"
// in the Measure choice.
constexpr int ModeNrz = 1;
// EyeMode value at which the statistics edit is bound to "Weight" and captioned with UpWEIGHT
// instead of the waveform window.
constexpr int StatWeight = 2;

// Page numbers are 1-based: page n is stored at Pages_[n - 1], and its Back button at Backs_[n -
// 2], because page 1 has no Back button.
enum : int { pgEye = 1, pgXNrz = 2, pgXRz = 3, pgYNrz = 4, pgYRz = 5, pgStatistics = 6, pgDefine = 7 };

// The items of the four lists in the settings' order; long names are shortened to fit a row.
const QStringList XNrzItems = {"Area",        "Bit Rate",  "Bit Time",   "Crossing Time", "Cycle Area",
                               "Duty Cycle Dist %", "Duty Cycle Dist", "Eye Width", "Eye Width %", "Fall Time",
                               "Frequency",   "Jitter p-p", "Jitter RMS", "Period",        "Rise Time"};
// The position of an item in each list is the bit that its check switcher sets, so the order must
// stay that of the settings.
const QStringList YNrzItems = {"AC RMS",         "Avg Power",      "Avg Power dBm", "Crossing %",    "Crossing Level",
                               "Ext. Ratio dB",  "Ext. Ratio %",   "Ext. Ratio",    "Eye Amplitude", "Eye Height",
                               "Eye Height dB",  "Maximum",        "Mean",          "Mid",           "Minimum",
                               "-Overshoot",     "Noise p-p One",  "Noise p-p Zero", "Noise RMS One", "Noise RMS Zero",
                               "One Level",      "Peak-Peak",      "+Overshoot",    "RMS",           "S/N Ratio",
                               "S/N Ratio dB",   "Zero Level"};
const QStringList XRzItems = {"Area",          "Bit Rate",        "Bit Time",        "Cycle Area",      "Eye Width",
                              "Eye Width %",   "Fall Time",       "Jitter p-p Fall", "Jitter p-p Rise", "Jitter RMS Fall",
                              "Jitter RMS Rise", "-Crossing",     "+Crossing",       "+Duty Cycle",     "Pulse Symmetry",
                              "Pulse Width",   "Rise Time"};
const QStringList YRzItems = {"AC RMS",        "Avg Power",      "Avg Power dBm",  "Contrast Ratio", "Contrast dB",
                              "Contrast %",    "Ext. Ratio dB",  "Ext. Ratio %",   "Ext. Ratio",     "Eye Amplitude",
                              "Eye Height",    "Eye Height dB",  "Eye Opening",    "Maximum",        "Mean",
                              "Mid",           "Minimum",        "Noise p-p One",  "Noise p-p Zero", "Noise RMS One",
                              "Noise RMS Zero", "One Level",     "Peak-Peak",      "RMS",            "Signal to Noise",
                              "Zero Level"};

}  // namespace

TEye_Form::TEye_Form(TSideMenus& menus, QWidget* mainWindow, TShell& shell) : TSideMenuForm(menus, mainWindow), Shell_(shell) {
    setObjectName(QStringLiteral("Eye_Form"));
    // Creates page n, stores it in its slot and returns it, so each page is built and recorded in
    // one call.
    auto page = [this](int n, const char* name, const char* caption) {
        Pages_[static_cast<std::size_t>(n - 1)] = NewMenuPage(this, name, QString::fromLatin1(caption), "Eye");
        return Pages_[static_cast<std::size_t>(n - 1)];
    };
    // Adds a Back button to page n and keeps it in its Backs_ slot; a click always returns to the
    // main page.
    auto back = [this](TPageStacker& s, int n, const char* name) {
        QPushButton* b = s.AddButton(name, QStringLiteral("Back"));
        Backs_[static_cast<std::size_t>(n - 2)] = b;
        QObject::connect(b, &QPushButton::clicked, this, [this] { SetTopPanel(pgEye); });
    };
    // Handed to choices whose value changes what other controls target or show, so UpdateMenu runs
    // after each change.
    const auto follow = [this](TRC_Switcher&) { UpdateMenu(); };

    TRC_RightMenuPanel* p = page(pgEye, "rmpEye", "Eye Diagram");
    {
        // Each block has its own stacker, which places rows downward from FirstTop on that page
        // only.
        TPageStacker s(*p, FirstTop);
        s.Radio("rswMeasure", "Measure", "Measure", {"Off", "NRZ", "RZ"})->SetOnUpdateMe(follow);
        XButton_ = s.AddButton("btnXParams", "X Eye Parameters...");
        YButton_ = s.AddButton("btnYParams", "Y Eye Parameters...");
        StatisticsButton_ = s.AddButton("btnStatistics", "Statistics...");
        DefineButton_ = s.AddButton("btnDefine", "Define Parameters...");
        s.Add<TRC_OnOffSwitch>("oswDispaylWind", "View Define Param", "DispaylWind");
        s.Add<TRC_SignalSourceSwitcher>("sswSource", "Source", "Source");
    }
    // One row describes a whole parameter-list page, so the four pages are built by the single
    // loop below.
    struct TListPage {
        int Page;
        const char* Name;
        const char* Caption;
        const char* Switcher;
        const char* Mnemonic;
        const QStringList* Items;
        const char* Back;
    };
    static const TListPage lists[] = {
        {pgXNrz, "rmpXNrz", "X NRZ Parameters", "chswXNRZParam", "XNRZParam", &XNrzItems, "btnBackXNrz"},
        {pgXRz, "rmpXRz", "X RZ Parameters", "chswXRZParam", "XRZParam", &XRzItems, "btnBackXRz"},
        {pgYNrz, "rmpYNrz", "Y NRZ Parameters", "chswYNRZParam", "YNRZParam", &YNrzItems, "btnBackYNrz"},
        {pgYRz, "rmpYRz", "Y RZ Parameters", "chswYRZParam", "YRZParam", &YRzItems, "btnBackYRz"}};
    for (const TListPage& l : lists) {
        p = page(l.Page, l.Name, l.Caption);
        TPageStacker s(*p, FirstTop);
        back(s, l.Page, l.Back);
        // The check switcher is filled before it is adopted, so the height passed to Adopt is
        // asked for after the items are set.
        auto* sw = new TRC_CheckSwitcher(p);
        sw->SetItems(*l.Items);
        s.Adopt(sw, l.Switcher, "Parameters", l.Mnemonic, sw->KindHeight());
    }
    p = page(pgStatistics, "rmpStatistics", "Statistics");
    {
        TPageStacker s(*p, FirstTop);
        s.Radio("rswMode", "Mode", "Mode", {"Normal", "Window", "Exponential"})->SetOnUpdateMe(follow);
        // The starting caption and the "Window" target are overwritten by UpdateMenu whenever the
        // statistics mode is the weighted one.
        StatEdit_ = s.Edit("edswStatParam", QString::fromStdString(Shell_.LangStr("UpWAVEFORMS")), "Window");
        StatEdit_->SetHelpContext(StatisticsHelpContext);
        s.Edit("edswWfmsInCycle", "WFMS IN CYCLE", "WfmsInCycle");
        s.Add<TRC_OnOffSwitch>("oswStatistic", "Statistics", "Statistic");
        back(s, pgStatistics, "btnBackStatistics");
    }
    p = page(pgDefine, "rmpDefine", "Eye Define Parameters");
    {
        TPageStacker s(*p, FirstTop);
        s.Edit("edswLeftBound", "EYE BOUNDARY 1", "LeftBound");
        s.Edit("edswRightBound", "EYE BOUNDARY 2", "RightBound");
        s.Edit("edswUpTresh", "UPPER THRESHOLD", "UpTresh");
        s.Edit("edswLowTresh", "LOWER THRESHOLD", "LowTresh");
        s.Radio("rswTreshMode", "Thresholds", "TreshMode", {"10%-90%", "20%-80%", "User Defined"});
        back(s, pgDefine, "btnBackDefine");
    }
    // The parameter buttons open the lists of the chosen mode.
    QObject::connect(XButton_, &QPushButton::clicked, this, [this] { SetTopPanel(Measure() == ModeNrz ? pgXNrz : pgXRz); });
    QObject::connect(YButton_, &QPushButton::clicked, this, [this] { SetTopPanel(Measure() == ModeNrz ? pgYNrz : pgYRz); });
    // Statistics and Define always open the same page, whatever the measure mode is.
    QObject::connect(StatisticsButton_, &QPushButton::clicked, this, [this] { SetTopPanel(pgStatistics); });
    QObject::connect(DefineButton_, &QPushButton::clicked, this, [this] { SetTopPanel(pgDefine); });
    // Runs once after all controls exist, so the enabled buttons and the statistics target match
    // the settings the form opens with.
    UpdateMenu();
}

// A missing EyeMeasure setting reads as 0, which is Off, so the X and Y buttons stay disabled.
int TEye_Form::Measure() const { return ReadSetting(Shell_.CommandTree(), AnalysisKeys.EyeMeasure, 0); }

// Any page number outside 1..PageCount returns the main page instead of indexing past the array.
TRC_RightMenuPanel* TEye_Form::Page(int page) const {
    return page >= 1 && page <= PageCount ? Pages_[static_cast<std::size_t>(page - 1)] : Pages_[0];
}

// Updating_ blocks re-entry while retargeting or recaptioning triggers further updates, and
// TResetOnExit clears it on every way out.
void TEye_Form::UpdateMenu() {
    if (Updating_) return;
    TResetOnExit<bool> done(Updating_, false);
    Updating_ = true;
    // Both NRZ (1) and RZ (2) enable the parameter buttons; Off (0) disables them, so their click
    // handlers only run in a measuring mode.
    const bool mode = Measure() != 0;
    XButton_->setEnabled(mode);
    YButton_->setEnabled(mode);
    // For example, EyeMode 2 binds the edit to "Weight" with the UpWEIGHT caption, and EyeMode 0
    // or 1 binds it to "Window" with UpWAVEFORMS.
    const bool weight = ReadSetting(Shell_.CommandTree(), SerialKeys.EyeMode) == StatWeight;
    RetargetSwitcher(*StatEdit_, weight ? "Weight" : "Window");
    StatEdit_->SetCaption(QString::fromStdString(Shell_.LangStr(weight ? "UpWEIGHT" : "UpWAVEFORMS")));
}

void TEye_Form::SetTopPanel(int page) {
    // An out-of-range page falls back to the main page before it is shown, and the base class
    // records the page actually shown.
    if (page < 1 || page > PageCount) page = pgEye;
    ShowPanel(Page(page));
    TSideMenuForm::SetTopPanel(page);
}

// The factory captures a pointer to the shell rather than to this feature, and it ignores the
// final bool argument.
void TEyeMenuFeature::RegisterForms(TSideMenus& menus) {
    TShell* shell = &Shell_;
    menus.RegisterForm(mkEye, [shell](TSideMenus& m, QWidget* window, bool) -> TSideMenuForm* {
        return new TEye_Form(m, window, *shell);
    });
}

}  // namespace vt
