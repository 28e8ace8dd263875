#pragma once
// The pattern-length search's face: its progress dialog beside the window's corner.
#include <QPointer>

#include "acq/PatternSearch.h"
#include "ui/HeldRunBox.h"
#include "ui/UiFeature.h"
#include "ui/dialogs/FindPatternTrigForm.h"

namespace vt {

class TPatternSearchFeature : public TUiFeature, public THeldRunView {
public:
    explicit TPatternSearchFeature(TPatternSearch& search) : Search_(search) { search.View = this; }

    void WindowCreated(TMorda_fr& window, TSideMenus& menus, TKitContext& kit) override;
    void WindowGone() override { Window_ = nullptr; }

    void HeldRunModal() override;
    void HeldRunAside() override;
    void HeldRunChanged() override;
    void HeldRunEnded() override;

private:
    TPatternSearch& Search_;
    QPointer<QWidget> Window_;
    QPointer<TfrmFindPatternTrig> Form_;
    // The progress box of a search nobody waits on: made only where someone sees it.
    THeldRunBox<TfrmFindPatternTrig> Aside_;
};

}  // namespace vt
