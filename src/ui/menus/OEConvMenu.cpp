/*
 * Builds the optical-to-electrical converter's four-page side menu and connects the converter, the
 * menu and the calibration dialog. The form's Pages_ hold page 1 at index 0 through page 4 at
 * index 3. The wavelength-gain page's group follows the converter's chosen calibration point
 * through FollowPoint. UpdateMenu refills the wavelength lists from the converter's texts. The
 * feature owns the converter and has the form updated on the converter's PointsChanged. While a
 * window exists it acts as the calibration's view, showing the calibration dialog either modally
 * or aside and refreshing or closing it as the run changes or ends.
 */
#include "ui/menus/OEConvMenu.h"

#include <cstdio>

#include "core/EngineeringText.h"
#include "core/Handlers.h"
#include "core/InternalError.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "ui/MainWindow.h"
#include "ui/UserDialogs.h"
#include "ui/controls/ButtonSwitchers.h"
#include "ui/controls/CommandSwitchers.h"
#include "ui/controls/EditSwitcher.h"
#include "ui/controls/LabelSwitcher.h"
#include "ui/controls/ListBoxSwitcher.h"
#include "ui/dialogs/OEConvCalibrationForm.h"
#include "ui/menus/MenuPageLayout.h"

namespace vt {

namespace {

// Unit name passed with internal-error reports from this file.
constexpr const char* Unit = "OEConv_Frm";
constexpr int FirstTop = 18;
constexpr int Gap = 1;

TRC_ListBoxSwitcher* List(TRC_RightMenuPanel* page, TPageStacker& stack, const char* name, const QString& caption,
                          const char* mnemonic, const QStringList& items) {
    auto* sw = new TRC_ListBoxSwitcher(page);
    sw->SetItems(items);
    return stack.Adopt(sw, name, caption, mnemonic);
}

TRC_RightCommandSwitcher* Command(TRC_RightMenuPanel* page, TPageStacker& stack, const char* name,
                                  const QString& caption, const char* mnemonic) {
    return stack.Adopt(new TRC_RightCommandSwitcher(page), name, caption, mnemonic);
}

// Converts the converter's standard strings into the item list that the list switchers take.
QStringList Texts(const std::vector<std::string>& texts) {
    QStringList list;
    for (const std::string& t : texts) list << QString::fromStdString(t);
    return list;
}

}  // namespace

TOEConv_Form::TOEConv_Form(TSideMenus& menus, QWidget* mainWindow, TShell& shell, TOEConv& converter)
    : TSideMenuForm(menus, mainWindow), Shell_(shell), Converter_(converter) {
    setObjectName("OEConv_Form");
    // Items for the two eight-entry lists until UpdateMenu sets them from the converter's points.
    const QStringList eight = {"1", "2", "3", "4", "5", "6", "7", "8"};

    TRC_RightMenuPanel* p = Pages_[0] = NewMenuPage(this, "rmpOEConverter", "O/E Converter", "OEConv");
    TPageStacker main(*p, FirstTop, Gap);
    main.Radio("rswDestination", "Destination", "Dest", {"O/E Converter", "Ch1", "Ch2"});
    WaveLen_ = main.Radio("rswWaveLength", "WaveLength", "WaveLen", {"WL1", "WL2", "WL3", "User Defined"});
    UserWaveLen_ = List(p, main, "lswUserWavelength", "User Wavelength", "UserWaveLen", eight);
    // Page buttons take the 1-based page numbers that SetTopPanel uses, so page 2 is Pages_[1].
    main.Adopt(PageButton(p, 2), "swDarkLevel", "Dark Level...", nullptr);
    main.Adopt(PageButton(p, 3), "swWavelengthGain", "Wavelength Gain...", nullptr);
    // The Freq. Correction button is added and hidden, then the stack moves back to where it
    // began, so the Conversion Gain label takes its place. No visible button on this page then
    // leads to page 4.
    const TStackTop hiddenTop = main.Top();
    main.Adopt(PageButton(p, 4), "swFreqCorrection", "Freq. Correction...", nullptr)->hide();
    main.MoveTo(hiddenTop);
    main.Add<TRC_LabelSwitcher>("lswConversionGain", "Conversion Gain", ":Flash:OE:ConversionGain");

    p = Pages_[1] = NewMenuPage(this, "rmpDarkLevel", "Dark Level", "FLASH:OECalibr");
    TPageStacker dark(*p, FirstTop, Gap);
    dark.Adopt(PageButton(p, 1), "swBack", "Back", nullptr);
    dark.Edit("edswCompensation", "COMPENSATION", "DarkLvl");
    Command(p, dark, "swProceedDark", "Proceed", "AutoDarkLvl");
    Command(p, dark, "swStoreConstant", "Store Constant", ":Flash:Calibr:StoreAll");
    Command(p, dark, "swRecallLast", "Recall Last", ":Flash:Calibr:RecallAll");
    Command(p, dark, "swRecallFactory", "Recall Factory", ":Flash:Adjust:RecallAll");

    // The group set here is replaced by FollowPoint, which runs at the end of the constructor.
    p = Pages_[2] = NewMenuPage(this, "rmpWavelengthGain", "Wavelength Gain", "Shadow:OECalibr1");
    TPageStacker gain(*p, FirstTop, Gap);
    Point_ = List(p, gain, "lswCalibrationPoint", "Calibration Point", ":FLASH:OECalibr:PointNum", eight);
    // Choosing another calibration point rebinds this page's wavelength, gain and power edits to
    // that point's group.
    Point_->SetOnUpdateMe([this](TRC_Switcher&) { FollowPoint(); });
    gain.Edit("edswWavelength", "WAVELENGTH", "Wavelength");
    gain.Edit("edswGain", "GAIN", "Gain");
    gain.Edit("edswPower", "POWER", ":FLASH:OECalibr:Power");
    Command(p, gain, "swProceedGain", "Proceed", ":FLASH:OECalibr:AutoCalGain");
    gain.Adopt(PageButton(p, 1), "swBackGain", "Back", nullptr);

    p = Pages_[3] = NewMenuPage(this, "rmpFreqCorrection", "Frequency Correction", "FLASH:OECalibr");
    TPageStacker freq(*p, FirstTop, Gap);
    freq.Adopt(PageButton(p, 1), "swBackFreq", "Back", nullptr);
    List(p, freq, "lswBitRatePoint", "Bit Rate Point", "BitRatePoint", {"1", "2", "3", "4", "5"});
    List(p, freq, "lswPatternLen", "Pattern Length", "PatternLen", {"2^7-1", "2^15-1", "2^23-1", "2^31-1"});
    freq.Edit("edswERCorrFact", "ER CORRECTION", "ERCorrFact");
    Command(p, freq, "swStoreFCorr", "Store Correction", "StoreFCorr");
    Command(p, freq, "swRecallFCorr", "Recall Correction", "RecallFCorr");
    Command(p, freq, "swRclFactFCorr", "Recall Factory", "RclFactFCorr");
    // Binds the gain page to the converter's current point before the menu is first shown.
    FollowPoint();
}

void TOEConv_Form::FollowPoint() {
    const int point = Converter_.ChosenPoint();
    // Points run from 0 to 7 and give the groups Shadow:OECalibr1 through Shadow:OECalibr8. For
    // example, point 2 gives Shadow:OECalibr3.
    if (point > 7) VT_INTERNAL_ERROR(Unit, "Assertion failure");
    const std::string group = "Shadow:OECalibr" + std::to_string(point + 1);
    // Rebinds only on a change of point, so repeated calls with the same point leave the page as
    // it is.
    if (Pages_[2]->GroupMnemonics() != group) Pages_[2]->SetGroupMnemonics(group);
}

void TOEConv_Form::UpdateMenu() {
    std::vector<std::string> sorted, points, factory;
    for (int k = 0; k < OEUserPoints; ++k) sorted.push_back(Converter_.SortedPositionText(k));
    for (int d = 0; d < OEUserPoints; ++d) points.push_back(Converter_.PointWavelengthText(d));
    for (int n = 0; n < OEFactoryPoints; ++n)
        factory.push_back(FloatToEngStr(3, 4, false, false, Converter_.FactoryWavelength(n)) + "m");
    // The wavelength radio lists the factory wavelengths as engineering text with an "m" suffix,
    // then "User Defined" as its last item, which keeps the same order as the constructor's radio.
    factory.push_back("User Defined");
    UserWaveLen_->SetItems(Texts(sorted));
    Point_->SetItems(Texts(points));
    WaveLen_->SetItems(Texts(factory));
    // Items are set first and only then read back from their settings, so each selection is placed
    // in the new item list.
    UserWaveLen_->UpdateFromHandler();
    Point_->UpdateFromHandler();
    WaveLen_->UpdateFromHandler();
    FollowPoint();
}

void TOEConv_Form::SetTopPanel(int page) {
    // A number outside 1 .. 4 shows page 1, and the base class records that page.
    if (page < 1 || page > 4) page = 1;
    ShowPanel(Page(page));
    TSideMenuForm::SetTopPanel(page);
}

// --------------------------------------------------------------------------------------- feature

TOEConvMenuFeature::TOEConvMenuFeature(TShell& shell, TCalibrAdjust* calibration)
    : Shell_(shell), Converter_(shell, calibration) {
    // Form_ is a QPointer, so it becomes null once the form is destroyed and the callback then
    // does nothing.
    Converter_.PointsChanged = [this] {
        if (Form_) Form_->UpdateMenu();
    };
}

TOEConvMenuFeature::~TOEConvMenuFeature() {
    // The callback captures this, so it is cleared before the feature goes away. The view is
    // cleared only if it is still this feature.
    Converter_.PointsChanged = {};
    if (Converter_.Calibration().View == this) Converter_.Calibration().View = nullptr;
}

void TOEConvMenuFeature::RegisterForms(TSideMenus& menus) {
    menus.RegisterForm(mkOEConverter, [this](TSideMenus& m, QWidget* window, bool) -> TSideMenuForm* {
        auto* form = new TOEConv_Form(m, window, Shell_, Converter_);
        // Kept so that PointsChanged reaches the form that was built last.
        Form_ = form;
        return form;
    });
}

void TOEConvMenuFeature::WindowCreated(TMorda_fr& window, TSideMenus&, TKitContext&) {
    Window_ = &window;
    // While a window exists, the calibration reports its held runs to this feature.
    Converter_.Calibration().View = this;
}

void TOEConvMenuFeature::WindowGone() {
    Window_ = nullptr;
    // Clears the view only if no other view has taken it in the meantime.
    if (Converter_.Calibration().View == this) Converter_.Calibration().View = nullptr;
}

void TOEConvMenuFeature::HeldRunModal() {
    // The dialog lives on the stack for the length of exec. Dialog_ lets HeldRunChanged and
    // HeldRunEnded reach it meanwhile and is reset once exec returns.
    TfrmCalibrOEConverter dialog(Window_, Shell_, Converter_.Calibration());
    Dialog_ = &dialog;
    // The dialog's event loop keeps the idle steps, so the acquisitions and this run go on.
    dialog.exec();
    Dialog_ = nullptr;
}

void TOEConvMenuFeature::HeldRunAside() {
    // Its Cancel, Escape and close box end the run (the dialog's own reject).
    Aside_.Show(new TfrmCalibrOEConverter(Window_, Shell_, Converter_.Calibration()));
}

void TOEConvMenuFeature::HeldRunEnded() {
    Aside_.Ended();
    // Accepting the modal dialog ends its exec, so HeldRunModal returns and clears Dialog_.
    if (Dialog_) Dialog_->done(QDialog::Accepted);
}

void TOEConvMenuFeature::HeldRunChanged() {
    // Refreshes whichever of the modal and the aside dialog is open.
    if (Dialog_) Dialog_->Refresh();
    if (Aside_.Box()) Aside_.Box()->Refresh();
}

}  // namespace vt
