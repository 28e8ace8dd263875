/*
 * Builds the single-page Utility side menu and its language list. The constructor stacks passive
 * command buttons whose clicks go through TActions: Calibrate and Demo Signal ask for a deferred
 * menu replacement, and Adjustment first checks or asks for access. FormCreate then fills the
 * language list from the language table and applies the current choice to the language setting.
 * SetTopPanel shows the one page whatever page is asked for.
 */
#include "ui/menus/UtilMenu.h"

#include "core/Handlers.h"
#include "core/LanguageState.h"
#include "ui/controls/CommandSwitchers.h"
#include "ui/controls/ListBoxSwitcher.h"
#include "ui/menus/MenuPageLayout.h"

namespace vt {

namespace {
// Targets passed to DeferSideMenuUpdate by the calibration, adjustment and demo-signal buttons.
enum : int { tgCalibration = 1, tgAdjustment = 2, tgSimGenerator = 3 };
}  // namespace

TUtil_Form::TUtil_Form(TSideMenus& menus, QWidget* mainWindow, TLanguageState& language, TActions actions)
    : TSideMenuForm(menus, mainWindow), Actions_(std::move(actions)) {
    setObjectName(QStringLiteral("Util_Form"));
    rmpUtilMain_ = new TRC_RightMenuPanel(this);
    rmpUtilMain_->setObjectName(QStringLiteral("rmpUtilMain"));
    rmpUtilMain_->SetCaption(QStringLiteral("Utility"));
    rmpUtilMain_->SetGroupMnemonics("Util");
    rmpUtilMain_->setGeometry(0, 0, SideMenuPageWidth, SideMenuPageHeight);
    rmpUtilMain_->hide();
    TPageStacker c(*rmpUtilMain_, 18, 1);
    auto* calibrators = c.Adopt(Button([this] { SetTopPanel(2); }), "pcswCalibrators", "Calibrators...", nullptr);
    calibrators->setEnabled(false);
    calibrators->hide();
    c.Adopt(Button([this] { Actions_.DeferSideMenuUpdate(Side, tgCalibration); }), "pcswCalibrating", "Calibrate...",
            nullptr);
    c.Adopt(Button([this] { AdjustingClick(); }), "pcswAdjusting", "Adjustment...", nullptr);
    c.Adopt(Button([this] { Actions_.DeferSideMenuUpdate(Side, tgSimGenerator); }), "rpcsGSS", "Demo Signal", nullptr);
    auto* lang = c.Adopt(new TRC_ListBoxSwitcher(rmpUtilMain_), "lbswLanguage", "Language", ":Shadow:Lang");
    lang->SetTextColor(clWhite);
    lang->SetFonColor(clBlack);
    FormCreate(language);
}

TRC_RightPassiveCommandSwitcher* TUtil_Form::Button(std::function<void()> click) {
    auto* sw = new TRC_RightPassiveCommandSwitcher(rmpUtilMain_);
    // Each button owns its own moved-in callback.
    sw->SetOnUpdateMe([click = std::move(click)](TRC_Switcher&) { click(); });
    return sw;
}

void TUtil_Form::FormCreate(TLanguageState& language) {
    auto* lang = static_cast<TRC_ListBoxSwitcher*>(Control("lbswLanguage"));
    // Null when LanguageSetting is unset; then only the list box is filled and disabled or
    // enabled.
    TRadioSwHandler* handler = Actions_.LanguageSetting ? Actions_.LanguageSetting() : nullptr;
    const TMultiLanguages* table = language.Languages();
    QStringList names;
    std::string values;
    if (table && table->Count() > 0) {
        for (int i = 0; i < table->Count(); ++i) {
            names << QString::fromStdString(table->Name(i));
            // One 1-based "L" value per language, comma-separated; three languages give
            // "L1,L2,L3".
            values += (i ? ",L" : "L") + std::to_string(i + 1);
        }
    } else {
        // With no table or an empty one, the single fallback entry is English with value "L1".
        names << QStringLiteral("English");
        values = "L1";
    }
    if (handler) {
        handler->SetItems(values);
        const int chosen = table ? table->ChosenIndex() : 0;
        // Index 0 is used when there is no table; a negative chosen index or an unchanged one is
        // left alone.
        if (chosen >= 0 && handler->GetItemIndex() != chosen) handler->SetItemIndex(chosen);
    }
    lang->SetItems(names);
    // Without a language list there is nothing to choose.
    const bool choice = table && table->Count() > 0;
    if (handler) handler->SetDisabled(!choice);
    lang->setEnabled(choice);
}

void TUtil_Form::SetTopPanel(int) {
    ShowPanel(rmpUtilMain_);
    TSideMenuForm::SetTopPanel(1);
}

void TUtil_Form::AdjustingClick() {
    // An unset AccessGranted counts as not granted; the access dialog is asked only then, if it is
    // set, and the menu changes only once access is granted.
    bool granted = Actions_.AccessGranted && Actions_.AccessGranted();
    if (!granted && Actions_.ShowAdjustAccess) granted = Actions_.ShowAdjustAccess();
    if (granted) Actions_.DeferSideMenuUpdate(Side, tgAdjustment);
}

}  // namespace vt
