/*
 * Gives the utility side menu's form its actions, each a lambda that reads the shell, the window
 * or the feature's callbacks when called, not when the form is made. WindowCreated and WindowGone
 * set and clear the window and the deferred-update callback. A form that outlives the window
 * therefore defers nothing and shows the access dialog over the main window it was built with.
 */
#include "ui/UtilMenuFeature.h"

#include <QApplication>

#include "core/MenuKinds.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "link/UtilSettingKeys.h"
#include "ui/MainWindow.h"
#include "ui/SideMenu.h"
#include "ui/dialogs/AdjustAccessForm.h"
#include "ui/menus/UtilMenu.h"

namespace vt {

void TUtilMenuFeature::RegisterForms(TSideMenus& menus) {
    menus.RegisterForm(mkUtility, [this](TSideMenus& m, QWidget* mainWindow, bool) -> TSideMenuForm* {
        TUtil_Form::TActions actions;
        actions.DeferSideMenuUpdate = [this](int side, int target) {
            if (DeferSideMenuUpdate) DeferSideMenuUpdate(side, target);
        };
        actions.AccessGranted = [this] { return Shell_.AdjustAccessGranted; };
        actions.LanguageSetting = [this] { return FindSetting(Shell_.CommandTree(), UtilKeys.Lang); };
        actions.ShowAdjustAccess = [this, mainWindow] {
            ShowAdjustAccess(Shell_, Window_ ? Window_ : mainWindow, Runner, Beep ? Beep : [] { QApplication::beep(); });
            return Shell_.AdjustAccessGranted;
        };
        return new TUtil_Form(m, mainWindow, Shell_.Language(), std::move(actions));
    });
}

void TUtilMenuFeature::WindowCreated(TMorda_fr& window, TSideMenus&, TKitContext&) {
    Window_ = &window;
    // A callback supplied from outside is kept; only a missing one is bound to this window, and
    // WindowGone clears it either way.
    if (!DeferSideMenuUpdate)
        DeferSideMenuUpdate = [&window](int side, int target) { window.DeferSideMenuUpdate(side, target); };
}

void TUtilMenuFeature::WindowGone() {
    Window_ = nullptr;
    DeferSideMenuUpdate = nullptr;
}

}  // namespace vt
