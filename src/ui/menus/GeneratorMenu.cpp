/*
 * Builds the generator side menu on three pages: the generator mode and its timing, one output
 * page shared by both outputs, and an offset-zero calibration page. FollowMode reads the Mode
 * setting and then recaptions and retargets the clock/period and delay edits, and it shows either
 * Width or the pattern Length. OpenOutput points the second and third pages at output 1 or 2 by
 * rewriting their group mnemonics and captions, then shows page 2. Page switching is clamped to
 * pages 1 to 3.
 */
#include "ui/menus/GeneratorMenu.h"

#include "acq/AcqSettingKeys.h"
#include "core/Handlers.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "ui/controls/ButtonSwitchers.h"
#include "ui/controls/CommandSwitchers.h"
#include "ui/controls/EditSwitcher.h"
#include "ui/menus/MenuPageLayout.h"

namespace vt {

namespace {

// Starting top and row gap handed to each TPageStacker in this file.
constexpr int FirstTop = 18;
constexpr int Gap = 1;

}  // namespace

TGenerator_Form::TGenerator_Form(TSideMenus& menus, QWidget* mainWindow, TShell& shell)
    : TSideMenuForm(menus, mainWindow), Shell_(shell) {
    setObjectName("Generator_Form");

    // Page 1 is stored in Pages_[0]; pages 2 and 3 follow in Pages_[1] and Pages_[2].
    TRC_RightMenuPanel* p = Pages_[0] = NewMenuPage(this, "rmpGenerators", " Generators ", "Gen");
    TPageStacker main(*p, FirstTop, Gap);
    auto* mode = main.Radio("rswMode", "Mode", "Mode", {"Off", "Step", "Coarse TB", "Pulse", "NRZ", "RZ"});
    Delay_ = main.Edit("edswDelay", "DELAY", "Delay");
    ClockPeriod_ = main.Edit("edswClockPeriod", "CLOCK/PERIOD", "PulsePeriod");
    // "Length" takes the place of "WIDTH": only one of them belongs to a mode. What follows goes below
    // the taller of the two.
    const TStackTop widthTop = main.Top();
    Width_ = main.Edit("edswWidth", "WIDTH", "PulseWidth");
    // Top just below Width, compared with the top below Length to find where the next row goes.
    const TStackTop belowWidth = main.Top();
    main.MoveTo(widthTop);
    Length_ = main.Radio("rswLength", "Length", "Length", {"2^7-1", "2^10-1", "2^11-1", "2^15-1"});
    // Length keeps the y that the stacker gave it but is moved to x = 0.
    Length_->move(0, Length_->y());
    // Lower takes whichever top lies further down, so Internal Trigger clears both Width and
    // Length, whichever one is visible.
    main.MoveTo(main.Lower(belowWidth, main.Top()));
    main.Radio("rswTrigPRBS", "Internal Trigger", "TrigPRBS", {"Clock", "Pattern"});
    // One passive button per output with no setting behind it; n is captured by value, so each
    // button opens its own output.
    for (int n = 1; n <= 2; ++n) {
        auto* output = main.Adopt(new TRC_RightPassiveCommandSwitcher(p), n == 1 ? "swOutput1" : "swOutput2",
                                  QString("Output %1...").arg(n), nullptr);
        output->SetOnUpdateMe([this, n](TRC_Switcher&) { OpenOutput(n); });
    }
    // Both choices re-run FollowMode, which re-reads Mode and swaps the captions, targets and
    // visible rows.
    mode->SetOnUpdateMe([this](TRC_Switcher&) { FollowMode(); });
    Length_->SetOnUpdateMe([this](TRC_Switcher&) { FollowMode(); });

    // Created for output 1; OpenOutput rewrites its caption and its "Gen:OutN" group before
    // showing it.
    p = Pages_[1] = NewMenuPage(this, "rmpOutput", " Output 1 ", "Gen:Out1");
    TPageStacker out(*p, FirstTop, Gap);
    out.Adopt(PageButton(p, 1), "swBack", "Back", nullptr);
    OutputLabel_ = out.AddLabel("lbOutput", " Output 1");
    out.Edit("edswDeskew", "DESKEW / CROSSING", "Deskew");
    // The hidden Offset edit gives up its row: the stacker goes back, and Slope is placed where
    // Offset was.
    const TStackTop offsetTop = out.Top();
    out.Edit("edswOffset", "OFFSET", "Offset")->hide();
    out.MoveTo(offsetTop);
    out.Radio("rswSlope", "Slope", "Polarity", {"Positive", "Negative"});
    // Offset Mode and the Offset Zero button share this row, and both are hidden; Offset Mode is
    // also disabled.
    const TStackTop hiddenTop = out.Top();
    auto* offsetMode = out.Radio("rswOffsetMode", "Offset Mode", "ModeOffset", {"Positive", "Negative", "Variable"});
    offsetMode->hide();
    offsetMode->setEnabled(false);
    out.MoveTo(hiddenTop);
    out.Adopt(PageButton(p, 3), "swOffsetZero", "Offset Zero Calibr...", nullptr)->hide();

    // Its "FLASH:Gen:OutN" group is rewritten by OpenOutput together with the output page's group.
    p = Pages_[2] = NewMenuPage(this, "rmpOffsetZero", " Offset Zero Calibr ", "FLASH:Gen:Out1");
    TPageStacker zero(*p, FirstTop, Gap);
    ZeroLabel_ = zero.AddLabel("lbOutputZero", " Output 1");
    zero.Adopt(PageButton(p, 2), "swBackZero", "Back", nullptr);
    zero.Edit("edswPositiveZero", "POSITIVE ZERO", "PositiveZero");
    zero.Edit("edswNegativeZero", "NEGATIVE ZERO", "NegativeZero");
    // No setting stands behind "Proceed": it stays out of sight.
    zero.Adopt(new TRC_RightPassiveCommandSwitcher(p), "swProceed", "Proceed", nullptr)->hide();
    // These command switchers send the command string given here; Recall Factory is created
    // disabled.
    zero.Adopt(new TRC_RightCommandSwitcher(p), "swStoreConstant", "Store Constant", ":Flash:Calibr:StoreAll");
    zero.Adopt(new TRC_RightCommandSwitcher(p), "swRecallLast", "Recall Last", ":Flash:Calibr:RecallAll");
    zero.Adopt(new TRC_RightCommandSwitcher(p), "swRecallFactory", "Recall Factory", ":Flash:Adjust:RecallAll")
        ->setEnabled(false);
    // Sets the initial captions, targets and Width/Length visibility from the current Mode.
    FollowMode();
}

// For example, gmRZ gives the caption CLOCK, the target RzClock, Delay, Length shown and Width
// hidden, while gmStep gives PERIOD, PulsePeriod, StepsDelay, Width shown and Length hidden.
void TGenerator_Form::FollowMode() {
    const int mode = ReadSetting(Shell_.CommandTree(), GeneratorOutputKeys.Mode);
    const bool pattern = mode == gmNRZ || mode == gmRZ;
    ClockPeriod_->SetCaption(QString::fromStdString(Shell_.LangStr(pattern ? "CLOCK" : "PERIOD")));
    RetargetSwitcher(*ClockPeriod_, mode == gmRZ ? "RzClock" : mode == gmNRZ ? "NrzClock" : "PulsePeriod");
    RetargetSwitcher(*Delay_, mode == gmStep || mode == gmCoarseTB ? "StepsDelay" : "Delay");
    Length_->setVisible(pattern);
    Width_->setVisible(!pattern);
}

// For n = 2 the page caption is LangStr("_Output_") + "2 ", the groups become "Gen:Out2" and
// "FLASH:Gen:Out2", and both labels lose the trailing space. Everything is retargeted before page
// 2 is shown.
void TGenerator_Form::OpenOutput(int n) {
    const std::string output = std::to_string(n);
    const QString caption = QString::fromStdString(Shell_.LangStr("_Output_") + output + " ");
    Pages_[1]->SetCaption(caption);
    Pages_[1]->SetGroupMnemonics("Gen:Out" + output);
    Pages_[2]->SetGroupMnemonics("FLASH:Gen:Out" + output);
    const QString label = QString::fromStdString(Shell_.LangStr("_Output_") + output);
    OutputLabel_->setText(label);
    ZeroLabel_->setText(label);
    SetTopPanel(2);
}

void TGenerator_Form::SetTopPanel(int page) {
    // Pages outside 1..3 fall back to the main page.
    if (page < 1 || page > 3) page = 1;
    ShowPanel(Page(page));
    TSideMenuForm::SetTopPanel(page);
}

void TGeneratorMenuFeature::RegisterForms(TSideMenus& menus) {
    // The factory reaches Shell_ through this feature, so the feature must outlive every form that
    // the menus create from it.
    menus.RegisterForm(mkGenerators, [this](TSideMenus& m, QWidget* window, bool) -> TSideMenuForm* {
        return new TGenerator_Form(m, window, Shell_);
    });
}

}  // namespace vt
