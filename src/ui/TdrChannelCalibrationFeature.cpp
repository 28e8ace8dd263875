/*
 * Ties the TDR channel calibration run, owned by the scope's serial services, to a dialog over the
 * main window. Once the window exists the feature registers itself as the run's view. The run then
 * calls HeldRunAside to open the dialog, HeldRunChanged to refresh it and HeldRunEnded to dismiss
 * it. When the serial services are not the scope's, Run yields null and the steps that need the
 * run do nothing.
 */
#include "ui/TdrChannelCalibrationFeature.h"

#include "core/Shell.h"
#include "serial/ScopeSerialServices.h"
#include "ui/MainWindow.h"
#include "ui/UserDialogs.h"
#include "ui/dialogs/TdrChannelCalibrationForm.h"

namespace vt {

TTdrChannelCalibration* TTdrChannelCalibrationFeature::Run() const {
    auto* serial = dynamic_cast<TScopeSerialServices*>(&Shell_.Serial());
    return serial ? &serial->TdrChannelCalibration() : nullptr;
}

TTdrChannelCalibrationFeature::TTdrChannelCalibrationFeature(TShell& shell) : Shell_(shell) {}

TTdrChannelCalibrationFeature::~TTdrChannelCalibrationFeature() { Release(); }

void TTdrChannelCalibrationFeature::Release() {
    // The view is cleared only if it is still this feature, so a view registered by another object
    // stays in place.
    if (TTdrChannelCalibration* run = Run(); run && run->View == this) run->View = nullptr;
    delete Dialog_.data();
}

void TTdrChannelCalibrationFeature::WindowCreated(TMorda_fr& window, TSideMenus&, TKitContext&) {
    Window_ = &window;
    if (TTdrChannelCalibration* run = Run()) run->View = this;
}

void TTdrChannelCalibrationFeature::WindowGone() {
    // A run still open ends as cancelled: nobody can answer its dialog any more.
    if (TTdrChannelCalibration* run = Run(); run && run->Open()) run->Close(false);
    Release();
    Window_ = nullptr;
}

void TTdrChannelCalibrationFeature::HeldRunAside() {
    TTdrChannelCalibration* run = Run();
    if (!run) return;
    delete Dialog_.data();
    // Any earlier dialog is deleted first, so a second call replaces the dialog rather than adding
    // one.
    Dialog_ = new TfrmTDR_CalibrChannel(Window_, *run);
    Dialog_->show();
}

void TTdrChannelCalibrationFeature::HeldRunChanged() {
    if (auto* dialog = static_cast<TfrmTDR_CalibrChannel*>(Dialog_.data())) dialog->Refresh();
}

void TTdrChannelCalibrationFeature::HeldRunEnded() {
    // Called from the dialog's own buttons: it goes once their signal has returned.
    DismissLater(Dialog_);
}

}  // namespace vt
