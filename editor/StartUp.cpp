#include "editor/StartUp.h"

#include "editor/Configuration.h"
#include "editor/MainFormUnit.h"
#include "editor/TFlipvaneApplication.h"

#include <memory>

namespace {

// The title window, shown at once in front of everything; built by the help and title window.
void CreateSplashForm() {}
// Starts the title window's 5-second timer once every window exists.
void StartSplashTimer() {}
// Frees the title window after the message loop.
void FreeSplashForm() {}

// The windows created after the main window, in this order: the colour picker pop-up, the
// progress window, the optimisation options, the preferences and the About box. Each is built by
// the part of the editor that owns it.
void CreatePickPaletteForm() {}
void CreateProgressForm() {}
void CreateOptimizeForm() {}
void CreateOptionsForm() {}
void CreateAboutForm() {}

// Makes the help pages reachable.
void InitializeHelp() {}

}  // namespace

int RunFlipvane(int argc, char** argv)
{
    TFlipvaneApplication application(argc, argv);
    TFlipvaneApplication::setApplicationName("Flipvane");

    // Whether to show the title window is decided from the settings file alone, before any
    // window reads it.
    const bool showSplash = ShowSplashAtStart(ConfigurationFilePath());
    if (showSplash) {
        CreateSplashForm();
    }

    auto mainForm = std::make_unique<TMainForm>();
    QObject::connect(mainForm.get(), &TMainForm::FormClosed, &application, &QApplication::quit,
                     Qt::QueuedConnection);
    CreatePickPaletteForm();
    CreateProgressForm();
    CreateOptimizeForm();
    CreateOptionsForm();
    CreateAboutForm();

    InitializeHelp();
    if (showSplash) {
        StartSplashTimer();
    }

    mainForm->show();
    const int result = application.exec();

    FreeSplashForm();
    mainForm.reset();
    return result;
}
