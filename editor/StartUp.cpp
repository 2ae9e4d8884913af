#include "editor/StartUp.h"

#include "editor/Configuration.h"
#include "editor/MainFormUnit.h"
#include "editor/PickPaletteFormUnit.h"
#include "editor/TCommandLine.h"
#include "editor/TFlipvaneApplication.h"
#include "gif/GIFRegistration.h"
#include "platform/RecordingSpool.h"
#include "platform/ui/Resources.h"
#include "tools/AboutFormUnit.h"
#include "tools/HelpLauncher.h"
#include "tools/OptimizeFormUnit.h"
#include "tools/OptionsFormUnit.h"
#include "tools/ProgressFormUnit.h"
#include "tools/SplashFormUnit.h"

#include <QIcon>

#include <cstdio>

#include <memory>

namespace {

// The title window, shown at once in front of everything while the other windows are built.
void CreateSplashForm()
{
    SplashForm = new TSplashForm;
    SplashForm->ShowAtStart();
}

// Starts the title window's 5-second timer once every window exists.
void StartSplashTimer()
{
    if (!SplashForm.isNull()) {
        SplashForm->SplashTimer->start();
    }
}

// Frees the title window after the message loop.
void FreeSplashForm()
{
    delete SplashForm.data();
}

// The windows created after the main window, in this order: the colour picker pop-up, the
// progress window, the optimisation options, the preferences and the About box. Each is built by
// the part of the editor that owns it.
// The colour picker pop-up belongs to the main window, which frees it.
void CreatePickPaletteForm(TMainForm& owner)
{
    PickPaletteDialog(&owner);
}
// The dialogs belong to the main window: centred on it, modal over it, freed with it.
void CreateProgressForm(TMainForm& owner)
{
    ProgressWindow(&owner);
}
void CreateOptionsForm(TMainForm& owner)
{
    OptionsDialog(&owner);
}
void CreateOptimizeForm(TMainForm& owner)
{
    OptimizeDialog(&owner);
}
void CreateAboutForm(TMainForm& owner)
{
    AboutBox(&owner);
}

}  // namespace

namespace {

// The command line after the toolkit took its own options (-platform, -style, ...).
TCommandLine ReadCommandLine()
{
    std::vector<std::string> arguments;
    const QStringList all = QCoreApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i) {
        arguments.push_back(all[i].toStdString());
    }
    return TCommandLine::Parse(arguments);
}

}  // namespace

int RunFlipvane(int argc, char** argv)
{
    TFlipvaneApplication application(argc, argv);
    const TCommandLine commandLine = ReadCommandLine();
    if (commandLine.WantsUsage) {
        std::fputs(CommandLineUsage, stdout);
        return 0;
    }
    if (commandLine.WantsVersion) {
        std::fputs("flipvane " FLIPVANE_VERSION "\n", stdout);
        return 0;
    }
    if (!commandLine.UnknownOption.empty()) {
        std::fprintf(stderr, "flipvane: unknown option '%s'\n%s", commandLine.UnknownOption.c_str(), CommandLineUsage);
        return 2;
    }
    TFlipvaneApplication::setApplicationName("Flipvane");
    // What a crashed recording left in the cache folder goes now, not only at the next recording.
    TRecordingSpool::RemoveStaleFiles();
    InitEditorResources();
    TFlipvaneApplication::setWindowIcon(QIcon(":/flipvane.svg"));
    // GIF files and the "GIF Image" clipboard format open as TGIFImage from here on.
    RegisterGIFImage();
    // Help is started before any window exists, and once more below; the second start does
    // nothing when the first found the user guide.
    InitializeHelp();

    // Whether to show the title window is decided from the settings file alone, before any
    // window reads it.
    const bool showSplash = ShowSplashAtStart(ConfigurationFilePath());
    if (showSplash) {
        CreateSplashForm();
    }

    auto mainForm = std::make_unique<TMainForm>();
    QObject::connect(mainForm.get(), &TMainForm::FormClosed, &application, &QApplication::quit,
                     Qt::QueuedConnection);
    CreatePickPaletteForm(*mainForm);
    CreateProgressForm(*mainForm);
    CreateOptimizeForm(*mainForm);
    CreateOptionsForm(*mainForm);
    CreateAboutForm(*mainForm);

    InitializeHelp();
    if (showSplash) {
        StartSplashTimer();
    }

    mainForm->show();
    // The title window asks the window manager to keep it above; without one, the window shown
    // last would cover it.
    if (!SplashForm.isNull() && SplashForm->isVisible()) {
        SplashForm->raise();
    }
    if (!commandLine.Files.empty()) {
        // A file that cannot be opened says so in a message box, which the title window kept
        // above everything would hide.
        if (!SplashForm.isNull()) {
            SplashForm->hide();
        }
        RunGuarded([&] { mainForm->OpenFiles(commandLine.Files); });
    }
    const int result = application.exec();

    FreeSplashForm();
    FinalizeHelp();
    mainForm.reset();
    UnregisterGIFImage();
    return result;
}
