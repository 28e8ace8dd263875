#pragma once
// The display panel as a 1920 x 1080 window holds it: the program's own panel services, the panel
// placed at 1878 x 1026 in a shown window, the widget that paints it.
#include <QApplication>
#include <QWidget>
#include <memory>

#include "BenchApp.h"
#include "acq/SignalSources.h"
#include "core/Shell.h"
#include "display/DisplayPanel.h"
#include "display/NoMouseActions.h"
#include "display/ScopeDisplayServices.h"
#include "ui/DisplayPanelView.h"

namespace vt {

struct TBenchPanelWindow {
    TBenchPanelWindow() {
        BenchApp();
        Shell.SetRecords(MakeOwnedPart(std::make_unique<TSignalRecords>()));
        TDisplayFeature().FillRows(Shell);
        auto& services = dynamic_cast<TScopeDisplayServices&>(Shell.Display());
        services.MouseActions = &Actions;
        Window.resize(1940, 1100);
        GiveDisplayView(Shell, Window);
        services.CreatePanel();
        // The layout places rows by 32: screen 1 is 1872 x 897, the nearest size at or above 1850 x 880.
        services.PlacePanel(0, 0, 1026, 1878);
        services.SetPanelVisible(true);
        Window.show();
        QApplication::processEvents();
        Crt = services.Panel();
        View = Window.findChild<TDisplayPanelWidget*>();
    }

    TShell Shell;
    test::TNoMouseActions Actions;
    QWidget Window;
    TScopeCRT* Crt = nullptr;
    TDisplayPanelWidget* View = nullptr;
};

}  // namespace vt
