/*
 * Builds the Preferences dialog and moves a TPreferences record into and out of its controls. The
 * constructor builds four groups in two columns, wires the buttons, the strip colour swatch and
 * the reduction radios, then loads the defaults of an empty TPreferences. Execute loads the given
 * settings, runs the dialog modally and writes back only on OK. The overridden done() checks the
 * delay text through FormClose first, keeping the dialog open when it is refused. ReductionClick
 * enables the palette box and the quality row only for the methods that use them. OptionsDialog
 * creates the dialog on its first call and returns it while it lives.
 */
#include "tools/OptionsFormUnit.h"

#include "imaging/FrameFacts.h"
#include "platform/Exceptions.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NumberText.h"
#include "platform/ui/RunGuarded.h"
#include "platform/ui/TShape.h"
#include "tools/HelpLauncher.h"
#include "tools/TQualityRow.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

// Goes null when the dialog is deleted, so OptionsDialog then builds a new one.
QPointer<TOptionsForm> OptionsForm;

namespace {

constexpr int ClientWidth = 449;
constexpr int ClientHeight = 258;

QRadioButton* NewRadio(QWidget* parent, const char* name, const QString& caption)
{
    auto* radio = new QRadioButton(caption, parent);
    radio->setObjectName(QLatin1String(name));
    return radio;
}

QGroupBox* NewGroup(QWidget* parent, const char* name, const QString& caption)
{
    auto* group = new QGroupBox(caption, parent);
    group->setObjectName(QLatin1String(name));
    return group;
}

QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TOptionsForm::TOptionsForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName("OptionsForm");
    setWindowTitle("Preferences");
    // Modal over the main window only, so that the help page its Help button opens stays usable.
    setWindowModality(Qt::WindowModal);

    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(CreateInsertModeGroup());
    left->addWidget(CreateDefaultsGroup());
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(CreateReductionGroup());
    right->addWidget(CreateEnvironmentGroup());
    right->addStretch(1);
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);

    Button1 = NewButton(this, "Button1", "OK");
    Button1->setDefault(true);
    Button2 = NewButton(this, "Button2", "Cancel");
    HelpButton = NewButton(this, "HelpButton", "Help");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addWidget(HelpButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(columns, 1);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpButton, &QPushButton::clicked, this, [this] { RunGuarded([this] { HelpButtonClick(); }); });
    // These connections need the widgets made by the Create...Group calls above; done earlier,
    // they would use null pointers.
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { RunGuarded([this] { SpeedButton1Click(); }); });
    // A mouse press on the swatch, with any button, opens the same colour picker as the Change
    // button.
    BgShape->OnMouseDown = [this](Qt::MouseButton, QPoint) { RunGuarded([this] { BgShapeMouseDown(); }); };
    for (QRadioButton* radio : {NearestRadio, FloydRadio, StuckyRadio, GreyscaleRadio, NetscapeRadio, BestRadio}) {
        // toggled fires for the button losing its check as well as the one gaining it; acting only
        // on checked calls ReductionClick once per change of method.
        connect(radio, &QRadioButton::toggled, this, [this, radio](bool checked) {
            if (checked) {
                RunGuarded([this, radio] { ReductionClick(radio); });
            }
        });
    }

    // Filled from default preferences so that the controls have a consistent state before the
    // first Execute.
    LoadSettings(TPreferences{});
    // The designed client area, or more when the desktop's fonts need it; never resizable.
    adjustSize();
    // At least 449 by 258, or larger when fonts need it, and never resizable.
    setFixedSize(size().expandedTo(QSize(ClientWidth, ClientHeight)));
}

QGroupBox* TOptionsForm::CreateInsertModeGroup()
{
    InsertModeGroup = NewGroup(this, "InsertModeGroup", "Insert large images modes");
    IncRadio = NewRadio(InsertModeGroup, "IncRadio", "Automatically increase animation size");
    ScaleRadio = NewRadio(InsertModeGroup, "ScaleRadio", "Scale large image to fit ");
    AskRadio = NewRadio(InsertModeGroup, "AskRadio", "Ask when inserting image");
    // Radio buttons exclude only siblings with the same parent, so these three and the six
    // reduction radios form two separate choices.
    auto* layout = new QVBoxLayout(InsertModeGroup);
    for (QRadioButton* radio : {IncRadio, ScaleRadio, AskRadio}) {
        layout->addWidget(radio);
    }
    return InsertModeGroup;
}

QGroupBox* TOptionsForm::CreateDefaultsGroup()
{
    DefaultsGroup = NewGroup(this, "DefaultsGroup", "New animation defaults");
    CommentEdit = new QLineEdit(DefaultsGroup);
    CommentEdit->setObjectName("CommentEdit");
    DelayEdit = new QLineEdit(DefaultsGroup);
    DelayEdit->setObjectName("DelayEdit");
    DelayEdit->setMaximumWidth(80);
    DelayEdit->setToolTip("Hundredths of a second given to new frames");
    auto* layout = new QFormLayout(DefaultsGroup);
    // The fields stretch to the group's width, except DelayEdit, which its 80-pixel maximum width
    // keeps narrow.
    layout->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    auto* commentLabel = new QLabel("Comment", DefaultsGroup);
    commentLabel->setBuddy(CommentEdit);
    auto* delayLabel = new QLabel("Default delay", DefaultsGroup);
    delayLabel->setBuddy(DelayEdit);
    layout->addRow(commentLabel, CommentEdit);
    layout->addRow(delayLabel, DelayEdit);
    return DefaultsGroup;
}

QGroupBox* TOptionsForm::CreateReductionGroup()
{
    ReductionGroup = NewGroup(this, "ReductionGroup", "Color reduction method");
    NearestRadio = NewRadio(ReductionGroup, "NearestRadio", "Nearest color");
    FloydRadio = NewRadio(ReductionGroup, "FloydRadio", "Floyd Steinberg");
    StuckyRadio = NewRadio(ReductionGroup, "StuckyRadio", "Stucki");
    GreyscaleRadio = NewRadio(ReductionGroup, "GreyscaleRadio", "Grey scale");
    NetscapeRadio = NewRadio(ReductionGroup, "NetscapeRadio", "Netscape palette");
    BestRadio = NewRadio(ReductionGroup, "BestRadio", "Best quality");
    BestRadio->setToolTip("A palette chosen for the eye, shared by the frames of a scene; pixels that hardly change keep "
                          "their colour from frame to frame");
    // A check box among the reduction radios but not part of their exclusive choice;
    // ReductionClick greys it out for methods that do not use it.
    WinPaletteCheck = new QCheckBox("Use windows palette", ReductionGroup);
    WinPaletteCheck->setObjectName("WinPaletteCheck");
    WinPaletteCheck->setToolTip("Keep the 20 standard system colours among the colours chosen for a picture");
    QualityRow = new TQualityRow(ReductionGroup,
                                 "Lower values make smaller files of animations; 100 keeps every frame exactly as quantised");
    QualitySlider = QualityRow->Slider;
    QualityValue = QualityRow->Value;

    auto* layout = new QVBoxLayout(ReductionGroup);
    for (QRadioButton* radio : {NearestRadio, FloydRadio, StuckyRadio, GreyscaleRadio, NetscapeRadio, BestRadio}) {
        layout->addWidget(radio);
    }
    layout->addSpacing(4);
    layout->addWidget(WinPaletteCheck);
    layout->addWidget(QualityRow);
    return ReductionGroup;
}

QGroupBox* TOptionsForm::CreateEnvironmentGroup()
{
    EnvironmentGroup = NewGroup(this, "EnvironmentGroup", "Environment");
    auto* stripLabel = new QLabel("Frame strip", EnvironmentGroup);
    BgShape = new TShape(EnvironmentGroup);
    BgShape->setObjectName("BgShape");
    BgShape->setFixedSize(57, 17);
    BgShape->setCursor(Qt::PointingHandCursor);
    BgShape->setToolTip("Background of the frame strip; click to change");
    SpeedButton1 = NewButton(EnvironmentGroup, "SpeedButton1", "Change");
    ShowSplashCheck = new QCheckBox("Show title window", EnvironmentGroup);
    ShowSplashCheck->setObjectName("ShowSplashCheck");

    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(stripLabel);
    colorRow->addWidget(BgShape);
    colorRow->addWidget(SpeedButton1);
    colorRow->addStretch(1);
    auto* layout = new QVBoxLayout(EnvironmentGroup);
    layout->addLayout(colorRow);
    layout->addWidget(ShowSplashCheck);
    return EnvironmentGroup;
}

void TOptionsForm::LoadSettings(const TPreferences& settings)
{
    // Any text other than "INCREASE" or "SCALE", including an empty one, selects Ask.
    if (settings.InsertMode == "INCREASE") {
        IncRadio->setChecked(true);
    } else if (settings.InsertMode == "SCALE") {
        ScaleRadio->setChecked(true);
    } else {
        AskRadio->setChecked(true);
    }
    CommentEdit->setText(QString::fromStdString(settings.Comment));
    DelayEdit->setText(QString::number(settings.DefaultDelay));
    BgShape->SetBrushColor(settings.ListBgColor);
    ShowSplashCheck->setChecked(settings.ShowSplash);

    // Floyd Steinberg is the fallback for any unrecognised text, which also covers
    // "FLOYD_STEINBERG", the text StoreSettings writes for it.
    QRadioButton* reduction = FloydRadio;
    if (settings.Reduction == "NEAREST") {
        reduction = NearestRadio;
    } else if (settings.Reduction == "STUCKI") {
        reduction = StuckyRadio;
    } else if (settings.Reduction == "GREYSCALE") {
        reduction = GreyscaleRadio;
    } else if (settings.Reduction == "NETSCAPE") {
        reduction = NetscapeRadio;
    } else if (settings.Reduction == "BEST") {
        reduction = BestRadio;
    }
    // QSlider keeps the value within its range, so an out-of-range stored quality lands on the
    // nearer end.
    QualitySlider->setValue(settings.Quality);
    // Checking a button runs ReductionClick; one that was already checked does not, so the
    // check box is brought in line here as well.
    reduction->setChecked(true);
    ReductionClick(reduction);
    // Set after ReductionClick; enabling or disabling the box leaves its check mark alone, and
    // only the exact text "YES" checks it.
    WinPaletteCheck->setChecked(settings.WinPalette == "YES");
}

void TOptionsForm::StoreSettings(TPreferences& settings) const
{
    settings.Comment = CommentEdit->text().toStdString();
    // When neither of the first two is checked, "ASK" is stored.
    settings.InsertMode = IncRadio->isChecked() ? "INCREASE" : ScaleRadio->isChecked() ? "SCALE" : "ASK";
    if (NearestRadio->isChecked()) {
        settings.Reduction = "NEAREST";
    } else if (StuckyRadio->isChecked()) {
        settings.Reduction = "STUCKI";
    } else if (GreyscaleRadio->isChecked()) {
        settings.Reduction = "GREYSCALE";
    } else if (NetscapeRadio->isChecked()) {
        settings.Reduction = "NETSCAPE";
    } else if (BestRadio->isChecked()) {
        settings.Reduction = "BEST";
    } else {
        settings.Reduction = "FLOYD_STEINBERG";
    }
    // Greyed or not, the check mark is what the user left.
    settings.WinPalette = WinPaletteCheck->isChecked() ? "YES" : "NO";
    settings.Quality = QualitySlider->value();
    settings.ShowSplash = ShowSplashCheck->isChecked();
    // New frames get what the box shows: a number beyond the longest delay a GIF stores becomes
    // that delay, never its low 16 bits.
    settings.DefaultDelay = std::min(StrToIntDef(DelayEdit->text(), settings.DefaultDelay), LongestStoredDelay);
    settings.ListBgColor = BgShape->BrushColor();
}

bool TOptionsForm::Execute(TPreferences& settings)
{
    // Loading on every call discards edits left from an earlier cancelled opening.
    LoadSettings(settings);
    // exec only returns Accepted after done() has let OK through, that is, after FormClose
    // accepted the delay.
    if (exec() != QDialog::Accepted) {
        return false;
    }
    StoreSettings(settings);
    return true;
}

void TOptionsForm::ReductionClick(QRadioButton* button)
{
    // The palette box is usable only for nearest colour, Floyd Steinberg and Stucki; it keeps its
    // check mark while greyed.
    WinPaletteCheck->setEnabled(button == NearestRadio || button == FloydRadio || button == StuckyRadio);
    // Only Best quality uses the quality slider.
    QualityRow->setEnabled(button == BestRadio);
}

void TOptionsForm::ChooseStripColor()
{
    TColor color = BgShape->BrushColor();
    // color is passed by reference; the swatch changes only when the picker reports true.
    if (Dialogs().PickColor(color)) {
        BgShape->SetBrushColor(color);
    }
}

void TOptionsForm::SpeedButton1Click()
{
    ChooseStripColor();
}

void TOptionsForm::BgShapeMouseDown()
{
    ChooseStripColor();
}

void TOptionsForm::HelpButtonClick()
{
    OpenHelpTopic(PreferencesTopic);
}

void TOptionsForm::FormClose()
{
    // Any whole number of 0 or more; text, a sign alone or a negative number are refused.
    const int delay = StrToIntDef(DelayEdit->text(), -1);
    // Text that does not parse, e.g. "abc", "-" or an empty box, falls back to -1 here and is
    // refused like "-5".
    if (delay < 0) {
        throw Exception("Incorrect default delay value. It must be valid positive integer value.");
    }
    // Too large a delay is cut down in the box itself, so the text shown matches the value
    // StoreSettings will keep.
    if (delay > LongestStoredDelay) {
        DelayEdit->setText(QString::number(LongestStoredDelay));
    }
}

void TOptionsForm::done(int result)
{
    // Only OK is checked; Cancel and the close button close the dialog without looking at the
    // delay.
    if (result == QDialog::Accepted) {
        try {
            FormClose();
        } catch (...) {
            // The error is reported and the function returns before QDialog::done, so the dialog
            // stays open with the focus in the delay box.
            HandleException(std::current_exception());
            DelayEdit->setFocus();
            return;
        }
    }
    QDialog::done(result);
}

TOptionsForm& OptionsDialog(QWidget* owner)
{
    // The owner is used only when the dialog is created; later calls return the existing one.
    if (OptionsForm.isNull()) {
        OptionsForm = new TOptionsForm(owner);
    }
    return *OptionsForm;
}
