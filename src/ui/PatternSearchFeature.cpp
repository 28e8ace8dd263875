/*
 * Shows a TPatternSearch's progress in a TfrmFindPatternTrig dialog placed at a fixed offset from
 * the window's corner. The dialog is either run modally, blocking until HeldRunEnded closes it, or
 * shown aside through THeldRunBox. HeldRunChanged pushes progress to whichever of the two exists.
 */
#include "ui/PatternSearchFeature.h"

#include "ui/MainWindow.h"
#include "ui/UserDialogs.h"

namespace vt {

void TPatternSearchFeature::WindowCreated(TMorda_fr& window, TSideMenus&, TKitContext&) { Window_ = &window; }

void TPatternSearchFeature::HeldRunModal() {
    TfrmFindPatternTrig form(Window_, Search_);
    // Form_ is set only while exec runs, so HeldRunEnded and HeldRunChanged reach the dialog only
    // during that time.
    Form_ = &form;
    const QPoint corner = Window_ ? Window_->mapToGlobal(QPoint(0, 0)) : QPoint();
    form.move(corner + QPoint(229, 49));
    form.exec();
    Form_ = nullptr;
    if (Window_) Window_->setFocus();
}

void TPatternSearchFeature::HeldRunEnded() {
    Aside_.Ended();
    // The modal dialog returns Accepted only when the search stopped at StepFound.
    if (Form_) Form_->done(Search_.Step() == TPatternSearch::StepFound ? QDialog::Accepted : QDialog::Rejected);
}

void TPatternSearchFeature::HeldRunChanged() {
    if (Form_) Form_->SetProgress(Search_.Progress());
    if (Aside_.Box()) Aside_.Box()->SetProgress(Search_.Progress());
}

// Its Cancel or close box ends the search.
void TPatternSearchFeature::HeldRunAside() {
    if (NoVisibleScreen()) return;
    TPatternSearch& search = Search_;
    auto* form = new TfrmFindPatternTrig(Window_, search);
    const QPoint corner = Window_ ? Window_->mapToGlobal(QPoint(0, 0)) : QPoint();
    form->move(corner + QPoint(229, 49));
    // Cancelling the aside box calls Cancel on the search it captured by reference.
    Aside_.Show(form, [&search] { search.Cancel(); });
}

}  // namespace vt
