#pragma once

#include "platform/Color.h"
#include "tools/TQualityRow.h"

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <string>

class QCheckBox;
class QLabel;
class QSlider;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TShape;

// The lasting settings the Preferences dialog edits, in the words the settings file uses. The
// main window holds them; the dialog only moves them in and out.
struct TPreferences {
    std::string InsertMode = "ASK";             // "INCREASE", "SCALE" or "ASK"
    std::string Reduction = "FLOYD_STEINBERG";  // "NEAREST", "FLOYD_STEINBERG", "STUCKI", "GREYSCALE", "NETSCAPE", "BEST"
    std::string WinPalette = "YES";             // "YES" or "NO"
    std::string Comment;                        // comment of new animations
    int32_t DefaultDelay = 10;                  // hundredths of a second, for new frames
    TColor ListBgColor = 0xFF8080;              // background of the frame strip
    bool ShowSplash = true;                     // title window at start
    int Quality = 90;                           // 1..100, for the "BEST" reduction
};

// "Preferences": how large pictures are inserted, how pictures are reduced to frame colours, the
// defaults of new animations, the frame strip's colour and the title window. Made once and
// reused; every use loads the controls afresh from the settings.
class TOptionsForm : public QDialog {
    Q_OBJECT
public:
    explicit TOptionsForm(QWidget* parent = nullptr);

    // Loads the controls from settings, shows the dialog and, when it closes with OK, stores the
    // controls back into settings. False (settings untouched) for any other way of closing.
    bool Execute(TPreferences& settings);

    // Moving the settings into the controls and back.
    void LoadSettings(const TPreferences& settings);
    void StoreSettings(TPreferences& settings) const;

    // "Use windows palette" is open to change exactly for the reductions that can keep the 20
    // system colours, the quality exactly for "Best quality"; both keep their value while greyed.
    void ReductionClick(QRadioButton* button);
    // Both choose the strip colour in the colour dialog, starting from the colour shown.
    void SpeedButton1Click();
    void BgShapeMouseDown();
    void HelpButtonClick();
    // Checks the default delay before the dialog closes with OK; throws when it is not a whole
    // number of 0 or more.
    void FormClose();

    QGroupBox* InsertModeGroup = nullptr;  // "Insert large images modes"
    QRadioButton* IncRadio = nullptr;
    QRadioButton* ScaleRadio = nullptr;
    QRadioButton* AskRadio = nullptr;

    QGroupBox* DefaultsGroup = nullptr;  // "New animation defaults"
    QLineEdit* CommentEdit = nullptr;
    QLineEdit* DelayEdit = nullptr;

    QGroupBox* ReductionGroup = nullptr;  // "Color reduction method"
    QRadioButton* NearestRadio = nullptr;
    QRadioButton* FloydRadio = nullptr;
    QRadioButton* StuckyRadio = nullptr;
    QRadioButton* GreyscaleRadio = nullptr;
    QRadioButton* NetscapeRadio = nullptr;
    QRadioButton* BestRadio = nullptr;
    QCheckBox* WinPaletteCheck = nullptr;
    QSlider* QualitySlider = nullptr;  // "Quality", 1..100
    QLabel* QualityValue = nullptr;    // the slider's value in figures
    TQualityRow* QualityRow = nullptr; // caption, slider and value

    QGroupBox* EnvironmentGroup = nullptr;  // "Environment"
    TShape* BgShape = nullptr;
    QPushButton* SpeedButton1 = nullptr;  // "Change"
    QCheckBox* ShowSplashCheck = nullptr;

    QPushButton* Button1 = nullptr;  // "OK"
    QPushButton* Button2 = nullptr;  // "Cancel"
    QPushButton* HelpButton = nullptr;

    // The colour dialog ("ColorDial") is the program's colour dialog, Dialogs().PickColor.

public slots:
    // An OK that fails the check shows the error and leaves the dialog open with the entries.
    void done(int result) override;

private:
    QGroupBox* CreateInsertModeGroup();
    QGroupBox* CreateDefaultsGroup();
    QGroupBox* CreateReductionGroup();
    QGroupBox* CreateEnvironmentGroup();
    void ChooseStripColor();
};

// The Preferences dialog, made once at start-up and reused; empty until then.
extern QPointer<TOptionsForm> OptionsForm;

// The Preferences dialog, made on first use when start-up has not made it (owned by owner).
TOptionsForm& OptionsDialog(QWidget* owner);
