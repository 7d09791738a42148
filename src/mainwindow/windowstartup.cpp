#include "mainwindow/windowstartup.h"

#include "base/globals.h"
#include "mainwindow/mainwindow.h"
#include "platform/wholefile.h"

void runStartUpSteps(MainWindow &window, const std::function<void(MainWindow &)> &afterSettings)
{
    // Only the first instance gets here, so no other program of ours writes there now; most
    // asides are named anew each time and would never go with a later write.
    WholeFile::removeLeftovers(appDataDir);
    window.loadSettings();
    if (afterSettings)
        afterSettings(window);
    window.setupDocumentArea();
    window.setupMainLayout();
    window.setupMenuAndPanels();
    window.connectSignals();
    window.disableFocusInChildren();
    window.finishInit();
}
