/*
 * Builds the limit-test side menu on two pages: the test page, where a measurement parameter is
 * chosen and its limit switched on, and a Conditions page for that parameter's limits. The chosen
 * slot, read from the command tree, selects the group "LimitN"; UpdateMenu retargets the Activ
 * switch and the whole Conditions page to that group and sets the captions and targets of the
 * run-until and limit-value edits. Choices that affect these call UpdateMenu, and an Updating_
 * flag stops it from running inside itself. When a parameter without limits is chosen, the form
 * returns to the test page.
 */
#include "ui/menus/LimitMenu.h"

#include <QFont>
#include <string>

#include "analysis/Limit.h"
#include "analysis/LimitSettingKeys.h"
#include "analysis/MeasurementList.h"
#include "analysis/Measurements.h"
#include "core/AnalysisSettingKeys.h"
#include "core/CommandTree.h"
#include "core/Handlers.h"
#include "core/MenuKinds.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "ui/controls/ButtonSwitchers.h"
#include "ui/controls/CommandSwitchers.h"
#include "ui/controls/EditSwitcher.h"
#include "ui/controls/ListBoxSwitcher.h"
#include "ui/menus/MenuPageLayout.h"

namespace vt {

namespace {

constexpr int FirstTop = 18;
// Value of a slot's Mode setting ("Limits") that binds the two value edits to the upper and lower
// limit instead of centre and delta.
constexpr int ModeLimit = 1;
// RunUntil value ("# Failures") that binds the count edit to Failures.
constexpr int UntilFailur = 1;
// Targets of the second value edit in Center mode, indexed by the slot's Delta setting 0..2.
constexpr std::array<const char*, 3> DeltaNames = {"StdDev", "UserDef", "UserPerc"};

// Page numbers are 1-based and map to Pages_[page - 1].
enum : int { pgLimitTest = 1, pgConditions = 2 };

// A choice as a drop-down list, where a row per item would not leave room for the rest of the page.
TRC_ListBoxSwitcher* List(TPageStacker& page, QWidget* parent, const char* name, const QString& caption,
                          const char* mnemonic, const QStringList& items) {
    // The switcher is filled before it is adopted, so it holds its items by the time the page
    // places it.
    auto* sw = new TRC_ListBoxSwitcher(parent);
    sw->SetItems(items);
    return page.Adopt(sw, name, caption, mnemonic);
}

// Turns the 0-based slot into the 1-based group name: slot 0 gives "Limit1", slot 3 gives
// "Limit4".
std::string ParameterGroup(int slot) { return "Limit" + std::to_string(slot + 1); }

}  // namespace

TLimt_Form::TLimt_Form(TSideMenus& menus, QWidget* mainWindow, TShell& shell, TMeasurements& measurements)
    : TSideMenuForm(menus, mainWindow), Shell_(shell), Meas_(measurements) {
    setObjectName(QStringLiteral("Limt_Form"));
    const auto follow = [this](TRC_Switcher&) { UpdateMenu(); };
    // Captures the constructor's shell by reference, so it is used only while the constructor
    // runs.
    const auto lang = [&shell](const char* key) { return QString::fromStdString(shell.LangStr(key)); };

    Pages_[0] = NewMenuPage(this, "rmpLimitTest", QStringLiteral("Limit Test"), "Limit");
    {
        TPageStacker page(*Pages_[0], FirstTop);
        page.Radio("rswParameter", QStringLiteral("Parameter"), ":Shadow:NPar", {"1", "2", "3", "4"}, 2)
            ->SetOnUpdateMe(follow);
        // Starts bound to the first parameter's Activ setting; UpdateMenu retargets it to the
        // chosen slot.
        Activ_ = page.Add<TRC_OnOffSwitch>("oswActiv", lang("NoneParams"), ":Limit1:Activ");
        Activ_->SetOnUpdateMe(follow);
        Conditions_ = page.AddButton("btnConditions", QStringLiteral("Conditions..."));
        page.Add<TRC_OnOffSwitch>("oswTestOn", QStringLiteral("Test"), "TestOn");
        page.Radio("rswRunUntil", QStringLiteral("Run Until"), "RunUntil", {"Stop", "# Failures", "# Waveforms"})
            ->SetOnUpdateMe(follow);
        RunUntil_ = page.Edit("edswRunUntil", lang("NOFWAVEFORMS"), "NWfms");
        auto* action = new TRC_CheckSwitcher(Pages_[0]);
        action->SetItems({"Beep", "Save", "Stop"});
        page.Adopt(action, "chswAction", QStringLiteral("Action"), "Action", TPageStacker::ButtonsHeight(3));
        // The file format is the save dialog's choice of type.
        List(page, Pages_[0], "lswIf", QStringLiteral("Action If"), "If", {"Any Fail", "All Pass", "All Fail", "Any Pass"});
    }

    // Its "Limit1" group is replaced by UpdateMenu with the chosen slot's group.
    Pages_[1] = NewMenuPage(this, "rmpConditions", QStringLiteral("Conditions"), "Limit1");
    {
        TPageStacker page(*Pages_[1], FirstTop);
        page.Radio("rswMode", QStringLiteral("Mode"), "Mode", {"Center", "Limits"})->SetOnUpdateMe(follow);
        page.Radio("rswCenterMode", QStringLiteral("Center"), "CenterMode", {"Current Mean", "User Defined"});
        page.Radio("rswDelta", QStringLiteral("Delta"), "Delta", {"Std Dev", "User Defined", "User %"})
            ->SetOnUpdateMe(follow);
        // Both edits are retargeted and recaptioned by UpdateMenu according to the slot's Mode and
        // Delta settings.
        Values_[0] = page.Edit("edswFirstValue", lang("CENTER"), "CenterVal");
        Values_[1] = page.Edit("edswSecondValue", lang("DELTA"), "StdDev");
        List(page, Pages_[1], "lswFailWhen", QStringLiteral("Fail When"), "FailWhen", {"Outside", "Inside", "Always"});
        List(page, Pages_[1], "lswNotFound", QStringLiteral("Not Found"), "NotFound", {"Ignore", "Fail", "Pass"});
        page.Adopt(PageButton(Pages_[1], pgLimitTest), "swBackConditions", QStringLiteral("Back"));
    }
    QObject::connect(Conditions_, &QPushButton::clicked, this, [this] { SetTopPanel(pgConditions); });
    // Binds Activ_, the Conditions page and the value edits to the slot that is current when the
    // form is built.
    UpdateMenu();
}

TRC_RightMenuPanel* TLimt_Form::Page(int page) const {
    // Page numbers outside 1..PageCount return the test page.
    return page >= 1 && page <= PageCount ? Pages_[static_cast<std::size_t>(page - 1)] : Pages_[0];
}

int TLimt_Form::ChosenSlot() const {
    // A slot outside 0..MeasStatisticSlotCount - 1 is treated as slot 0.
    const int slot = ReadSetting(Shell_.CommandTree(), AnalysisKeys.LimitSlot);
    return slot >= 0 && slot < MeasStatisticSlotCount ? slot : 0;
}

void TLimt_Form::UpdateMenu() {
    // Retargeting and recaptioning can fire switcher callbacks that call UpdateMenu again; the
    // flag stops that, and TResetOnExit clears it on every exit.
    if (Updating_) return;
    TResetOnExit<bool> done(Updating_, false);
    Updating_ = true;
    TCommandTree* tree = Shell_.CommandTree();
    const int slot = ChosenSlot();
    const TMeasList& list = Meas_.List();
    const TParameterOfMeas* entry = list.Slot(slot);
    // Another parameter that has no limits yet has no conditions to show.
    if (slot != ShownSlot_ && ShownSlot_ >= 0 && (!entry || !entry->LimitPrimed) && CurrentPage != pgLimitTest)
        SetTopPanel(pgLimitTest);
    ShownSlot_ = slot;
    const std::string group = ParameterGroup(slot);
    // For example, slot 2 binds Activ_ to ":Limit3:Activ".
    RetargetSwitcher(*Activ_, ":" + group + ":Activ");
    // The measurement's label is used only when the list is not empty and the slot has an entry;
    // otherwise the caption is the NoneParams text.
    const QString label = QString::fromStdString(list.Count() > 0 && entry ? list.GetMeasLabel(slot)
                                                                          : Shell_.LangStr("NoneParams"));
    // The caption and the group are written only when they differ from the current values.
    if (Activ_->Caption() != label) Activ_->SetCaption(label);
    if (Pages_[1]->GroupMnemonics() != group) Pages_[1]->SetGroupMnemonics(group);
    // Conditions can be opened only while the limit test is active for this slot.
    Conditions_->setEnabled(Meas_.LimitTest().Activ(slot));

    // For example, RunUntil 1 binds the edit to Failures with NOFFAILURES; 0 or 2 bind it to NWfms
    // with NOFWAVEFORMS.
    const bool failures = ReadSetting(tree, AnalysisKeys.LimitRunUntil) == UntilFailur;
    RetargetSwitcher(*RunUntil_, failures ? "Failures" : "NWfms");
    RunUntil_->SetCaption(QString::fromStdString(Shell_.LangStr(failures ? "NOFFAILURES" : "NOFWAVEFORMS")));

    const TLimitSlotKeys& keys = LimitSlotKeys(slot);
    // Mode and Delta read as 0 when the slot has no such setting, which selects Center mode and
    // StdDev.
    const bool limits = ReadSetting(tree, keys.Mode, 0) == ModeLimit;
    const int delta = ReadSetting(tree, keys.Delta, 0);
    RetargetSwitcher(*Values_[0], limits ? "UpLimit" : "CenterVal");
    // For example, Mode 0 with Delta 2 gives CenterVal and UserPerc; a Delta outside 0..2, such as
    // 5, falls back to StdDev; Mode 1 gives UpLimit and LowLimit.
    RetargetSwitcher(*Values_[1], limits ? "LowLimit" : DeltaNames[static_cast<std::size_t>(delta >= 0 && delta < 3 ? delta : 0)]);
    Values_[0]->SetCaption(QString::fromStdString(Shell_.LangStr(limits ? "UPPER_LIMIT" : "CENTER")));
    Values_[1]->SetCaption(QString::fromStdString(Shell_.LangStr(limits ? "LOWER_LIMIT" : "DELTA")));
}

void TLimt_Form::SetTopPanel(int page) {
    // Out-of-range pages fall back to the test page.
    if (page < 1 || page > PageCount) page = pgLimitTest;
    ShowPanel(Page(page));
    TSideMenuForm::SetTopPanel(page);
}

void TLimitMenuFeature::RegisterForms(TSideMenus& menus) {
    TShell* shell = &Shell_;
    TMeasurements* measurements = &Meas_;
    // The factory captures pointers to the shell and the measurements, not to this feature.
    menus.RegisterForm(mkLimitTest, [shell, measurements](TSideMenus& m, QWidget* window, bool) -> TSideMenuForm* {
        return new TLimt_Form(m, window, *shell, *measurements);
    });
}

}  // namespace vt
