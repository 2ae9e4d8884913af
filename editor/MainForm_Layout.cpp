// The main window's composition: tool bar, menus, the settings column, preview, frame strip,
// status bar and timers. Only building and wiring happens here; the handlers live with their
// topics.

#include "editor/MainFormUnit.h"

#include "editor/ListBgColor.h"
#include "editor/TFlipvaneApplication.h"
#include "editor/TPaintBox.h"
#include "gif/TGIFImage.h"
#include "platform/ui/TImage.h"
#include "platform/ui/TShape.h"
#include "platform/ui/WidgetColors.h"
#include "tools/AnimationExportMenu.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Designed sizes, in pixels.
constexpr int RightColumnWidth = 228;
// Builds the main window's widgets and connects them. CreateActions makes the QActions that the
// menus, the panel context menu and the tool bar's action buttons share, so an item and its button
// have one enabled state and one handler. It must run before CreateMenus and CreateToolBar.
// CreateRightColumn creates Panel3 before the groups that use it as parent, and CreateLeftArea
// does the same with LeftPanel. WireControls then routes each control's signal to its handler
// through RunGuarded, and it installs the window as event filter on the edits, the preview and the
// strip.
constexpr int GeneralGroupHeight = 113;
constexpr int FrameGroupHeight = 128;
constexpr int PreviewStripHeight = 27;
constexpr int Spacer = 5;
constexpr int SwatchWidth = 25;
constexpr int SwatchHeight = 16;
// One width per status panel, in order. CreateStatusBar's loop of 3 must match this array.
constexpr int StatusPanelWidths[3] = {120, 120, 50};
// One step of the strip's zoom slider, in percent.
constexpr int StripZoomStep = 25;

// For example, "play" gives the resource path ":/icons/play.svg".
QIcon Icon(const char* name) { return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name))); }

template <typename Handler>
void OnTriggered(QAction* action, Handler handler)
{
    // The action is the context object, so the connection ends when the action is destroyed. The
    // handler is copied into the lambda.
    QObject::connect(action, &QAction::triggered, action, [handler] { RunGuarded(handler); });
}

QAction* MakeAction(QObject* owner, const char* name, const QString& caption, const QString& hint,
                    const char* icon = nullptr, const QKeySequence& shortcut = {})
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(QLatin1String(name));
    // With no hint, the tool tip falls back to the caption and the status tip stays empty.
    action->setToolTip(hint.isEmpty() ? caption : hint);
    action->setStatusTip(hint);
    if (icon != nullptr) {
        action->setIcon(Icon(icon));
    }
    // The default QKeySequence is empty, so actions made without a shortcut get none.
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
    }
    return action;
}

QToolButton* NewToolButton(QToolBar* bar, const char* name)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(QLatin1String(name));
    button->setAutoRaise(true);
    // Clicking a button then leaves keyboard focus where it was, in the strip or in an edit box.
    button->setFocusPolicy(Qt::NoFocus);
    // The icon size is copied from the bar once, at creation. CreateToolBar sets it before adding
    // any button.
    button->setIconSize(bar->iconSize());
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->addWidget(button);
    return button;
}

// A button of its own, with its picture and hint.
QToolButton* AddToolButton(QToolBar* bar, const char* name, const char* icon, const QString& hint)
{
    QToolButton* button = NewToolButton(bar, name);
    button->setIcon(Icon(icon));
    button->setToolTip(hint);
    button->setStatusTip(hint);
    return button;
}

// A button that shows an action: its picture, hint and enabled state follow the action.
QToolButton* AddActionButton(QToolBar* bar, const char* name, QAction* action)
{
    QToolButton* button = NewToolButton(bar, name);
    // Clicking the button triggers the action, so it runs the handler connected to the action.
    button->setDefaultAction(action);
    return button;
}

QLineEdit* NewEdit(QWidget* parent, const char* name, int width)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    // CommentEdit later lifts this fixed width again.
    edit->setFixedWidth(width);
    return edit;
}

TUpDown* NewUpDown(QWidget* parent, const char* name, int min, int max, int position, int increment = 1)
{
    auto* upDown = new TUpDown(parent);
    upDown->setObjectName(QLatin1String(name));
    upDown->SetRange(min, max);
    upDown->SetPosition(position);
    upDown->SetIncrement(increment);
    return upDown;
}

QLabel* NewLabel(QWidget* parent, const QString& caption, QWidget* buddy)
{
    auto* label = new QLabel(caption, parent);
    label->setBuddy(buddy);
    return label;
}

QGroupBox* NewGroup(QWidget* parent, const char* name, const QString& caption)
{
    auto* group = new QGroupBox(caption, parent);
    group->setObjectName(QLatin1String(name));
    return group;
}

QScrollArea* NewScrollBox(QWidget* parent, const char* name)
{
    auto* box = new QScrollArea(parent);
    box->setObjectName(QLatin1String(name));
    box->setFrameShape(QFrame::StyledPanel);
    box->setFrameShadow(QFrame::Sunken);
    auto* client = new QWidget;
    // The client is named after the box, for example "PreviewScrollBoxClient". The scroll area
    // takes ownership of it.
    client->setObjectName(QLatin1String(name) + QLatin1String("Client"));
    box->setWidget(client);
    // This lets a colour set on the viewport, as CreatePaletteGroup does, show behind the client.
    box->viewport()->setAutoFillBackground(true);
    return box;
}

}  // namespace

void TMainForm::CreateActions()
{
    // The keys of the strip (Space) and of the window are named in the hints.
    PlayAction = MakeAction(this, "PlayAction", "Play", "Play (Space)", "play");
    StopAction = MakeAction(this, "StopAction", "Stop", "Stop animation (Space)", "stop");
    AddAction = MakeAction(this, "AddAction", "Add frames", "Add frames", "add");
    DuplicateAction = MakeAction(this, "DuplicateAction", "Duplicate", "Duplicate", "duplicate");
    DeleteAction =
        MakeAction(this, "DeleteAction", "Delete frames", "Delete frames (Del)", "delete", QKeySequence(Qt::Key_Delete));
    CutAction = MakeAction(this, "CutAction", "Cut", "Cut", "cut", QKeySequence(Qt::CTRL | Qt::Key_X));
    CopyAction = MakeAction(this, "CopyAction", "Copy", "Copy", "copy", QKeySequence(Qt::CTRL | Qt::Key_C));
    PasteAction = MakeAction(this, "PasteAction", "Paste", "Paste", "paste", QKeySequence(Qt::CTRL | Qt::Key_V));
    MoveUpAction = MakeAction(this, "MoveUpAction", "Move frame up", {}, "moveup", QKeySequence(Qt::CTRL | Qt::Key_U));
    MoveDownAction =
        MakeAction(this, "MoveDownAction", "Move frame down", {}, "movedown", QKeySequence(Qt::CTRL | Qt::Key_D));
    UndoAction = MakeAction(this, "UndoAction", "Undo", {}, "undo", QKeySequence(Qt::CTRL | Qt::Key_Z));
    RedoAction = MakeAction(this, "RedoAction", "Redo", {}, "redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    // setShortcuts replaces the single shortcut given above, so Redo answers to both Ctrl+Shift+Z
    // and Ctrl+Y.
    RedoAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});

    NewMenu = MakeAction(this, "NewMenu", "New GIF", "New GIF", "new", QKeySequence(Qt::CTRL | Qt::Key_N));
    OpenMenu = MakeAction(this, "OpenMenu", "Open", "Open GIF", "open", QKeySequence(Qt::CTRL | Qt::Key_O));
    SaveMenu = MakeAction(this, "SaveMenu", "Save", "Save GIF", "save", QKeySequence(Qt::CTRL | Qt::Key_S));
    SaveasMenu =
        MakeAction(this, "SaveasMenu", "Save as . . .", {}, nullptr, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    // With an empty hint, the tool tip shows the caption.
    AviImportMenu = MakeAction(this, "AviImportMenu", "Import video . . .", {});
    RecordScreenMenu = MakeAction(this, "RecordScreenMenu", "Record screen . . .", "Record screen (Ctrl+R)", "record",
                                  QKeySequence(Qt::CTRL | Qt::Key_R));
    AviExportMenu = MakeAction(this, "AviExportMenu", "Export AVI . . .", {});
    ExportFramesMenu = MakeAction(this, "ExportFramesMenu", "Export frames . . .", {});
    PreferencesMenu = MakeAction(this, "PreferencesMenu", "Preferences . . .", {}, "preferences");
    // Ctrl+Q quits as every desktop program does; Exit still asks about unsaved work.
    ExitMenu = MakeAction(this, "ExitMenu", "Exit", {}, nullptr, QKeySequence(Qt::CTRL | Qt::Key_Q));
    OptimizeMenu = MakeAction(this, "OptimizeMenu", "Optimize", "Optimize GIF", "optimize");
    SelectAllMenu = MakeAction(this, "SelectAllMenu", "Select All", {}, nullptr, QKeySequence(Qt::CTRL | Qt::Key_A));
    ContentsMenu = MakeAction(this, "ContentsMenu", "Contents", {}, "help", QKeySequence(Qt::Key_F1));
    FeedbackMenu = MakeAction(this, "FeedbackMenu", "Submit Feedback", {});
    ForumsMenu = MakeAction(this, "ForumsMenu", "Discussion Forums - Users Helping Users", {});
    AboutMenu = MakeAction(this, "AboutMenu", "About . . .", {});
    FocusDelayAction = MakeAction(this, "FocusDelayAction", "Delay time", {}, nullptr, QKeySequence(Qt::Key_F2));
    // FocusDelayAction is in no menu. Adding it to the window keeps F2 active as a window
    // shortcut.
    addAction(FocusDelayAction);
    // Until the clipboard watch and the selection say otherwise.
    for (QAction* action : {StopAction, PasteAction, MoveUpAction, MoveDownAction, UndoAction, RedoAction}) {
        action->setEnabled(false);
    }
    // The menu roles let Qt move these items into the application menu on platforms that have one.
    ExitMenu->setMenuRole(QAction::QuitRole);
    AboutMenu->setMenuRole(QAction::AboutRole);
    PreferencesMenu->setMenuRole(QAction::PreferencesRole);
}

void TMainForm::CreateMenus()
{
    QMenuBar* bar = menuBar();

    QMenu* file = bar->addMenu("&File");
    file->setObjectName("FileMenu");
    file->addActions({NewMenu, OpenMenu});
    RecentFilesMenu = file->addMenu("Recent files");
    RecentFilesMenu->setObjectName("RecentFilesMenu");
    // The submenu is refilled each time it opens, so it shows the list as it is at that moment.
    connect(RecentFilesMenu, &QMenu::aboutToShow, this, [this] { RunGuarded([this] { FillRecentFilesMenu(); }); });
    file->addActions({SaveMenu, SaveasMenu});
    file->addSeparator();
    file->addActions({AviImportMenu, AviExportMenu, ExportFramesMenu});
    // Record screen lands between Import video and Export AVI, because AviExportMenu is already in
    // the menu.
    file->insertAction(AviExportMenu, RecordScreenMenu);
    // WebP, APNG and videos are written from a copy that carries the window's loop count.
    AddAnimationExportMenu(this, file, [this] {
        // Each call builds a fresh copy, so the loop extension is added to the copy and never to
        // Document.
        auto copy = std::make_unique<TGIFImage>();
        copy->Assign(Document.get());
        AddLoopExtension(*copy);
        return copy;
    }, FitUnderChoice);
    file->addSeparator();
    file->addAction(PreferencesMenu);
    file->addSeparator();
    file->addAction(ExitMenu);

    QMenu* animation = bar->addMenu("&Animation");
    animation->setObjectName("AnimationMenu");
    animation->addActions({PlayAction, StopAction});
    animation->addSeparator();
    animation->addAction(OptimizeMenu);

    QMenu* image = bar->addMenu("&Image");
    image->setObjectName("ImageMenu");
    image->addActions({UndoAction, RedoAction});
    image->addSeparator();
    image->addActions({AddAction, DuplicateAction, DeleteAction});
    image->addSeparator();
    image->addAction(SelectAllMenu);
    image->addSeparator();
    image->addActions({CutAction, CopyAction, PasteAction});
    image->addSeparator();
    image->addActions({MoveUpAction, MoveDownAction});

    QMenu* help = bar->addMenu("&Help");
    help->setObjectName("HelpMenu");
    help->addActions({ContentsMenu, FeedbackMenu, ForumsMenu});
    help->addSeparator();
    help->addAction(AboutMenu);

    // The context menu reuses the Image menu's actions, so their enabled states match.
    PanelContextMenu = new QMenu(this);
    PanelContextMenu->setObjectName("PanelContextMenu");
    PanelContextMenu->addActions({CutAction, CopyAction, PasteAction});
    PanelContextMenu->addSeparator();
    PanelContextMenu->addActions({MoveUpAction, MoveDownAction});

    // This needs the Animation menu pointer; its items follow Optimize.
    CreateAnimationOperations(animation);
}

void TMainForm::CreateToolBar()
{
    ToolBar1 = new QToolBar("Tool bar", this);
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    // The icon size is set before any button is added, because NewToolButton copies it.
    ToolBar1->setIconSize(QSize(24, 24));
    // Right-clicking the bar does not offer to hide it.
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, ToolBar1);

    // These buttons have no action. WireControls connects their clicked signals directly.
    NewButton = AddToolButton(ToolBar1, "NewButton", "new", "New GIF");
    OpenButton = AddToolButton(ToolBar1, "OpenButton", "open", "Open GIF");
    SaveButton = AddToolButton(ToolBar1, "SaveButton", "save", "Save GIF");
    ToolBar1->addSeparator();
    BrowserPreviewButton = AddToolButton(ToolBar1, "BrowserPreviewButton", "browser", "Preview in browser");
    ToolBar1->addSeparator();
    UndoButton = AddActionButton(ToolBar1, "UndoButton", UndoAction);
    RedoButton = AddActionButton(ToolBar1, "RedoButton", RedoAction);
    ToolBar1->addSeparator();
    CutButton = AddActionButton(ToolBar1, "CutButton", CutAction);
    CopyButton = AddActionButton(ToolBar1, "CopyButton", CopyAction);
    PasteButton = AddActionButton(ToolBar1, "PasteButton", PasteAction);
    ToolBar1->addSeparator();
    InsertImageButton = AddActionButton(ToolBar1, "InsertImageButton", AddAction);
    // RecordScreenButton shows the menu action, so its hint names Ctrl+R.
    RecordScreenButton = AddActionButton(ToolBar1, "RecordScreenButton", RecordScreenMenu);
    DuplicateButton = AddActionButton(ToolBar1, "DuplicateButton", DuplicateAction);
    DelButton = AddActionButton(ToolBar1, "DelButton", DeleteAction);
    ToolBar1->addSeparator();
    PreviewButton = AddActionButton(ToolBar1, "PreviewButton", PlayAction);
    StopButton = AddActionButton(ToolBar1, "StopButton", StopAction);
    ToolBar1->addSeparator();
    PickButton = AddToolButton(ToolBar1, "PickButton", "pick", "Pick transparent color");
    // The button stays down between clicks, so picking is a mode that is switched on and off.
    PickButton->setCheckable(true);
    ToolBar1->addSeparator();
    OptimizeButton = AddToolButton(ToolBar1, "OptimizeButton", "optimize", "Optimize GIF");
}

void TMainForm::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName("StatusBar");
    // StatusPanels is filled by index 0 to 2, in the order the panels appear in the bar.
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFixedWidth(StatusPanelWidths[i]);
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setContentsMargins(3, 0, 3, 0);
        bar->addWidget(panel);
        StatusPanels[i] = panel;
    }
}

QGroupBox* TMainForm::CreateGeneralSettingsGroup()
{
    GroupBox1 = NewGroup(Panel3, "GroupBox1", "General GIF settings");
    auto* grid = new QGridLayout(GroupBox1);
    // The margins are 7 on the left and right, 5 on top and 7 at the bottom.
    grid->setContentsMargins(Spacer + 2, Spacer, Spacer + 2, Spacer + 2);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);

    WidthEdit = NewEdit(GroupBox1, "WidthEdit", 44);
    HeightEdit = NewEdit(GroupBox1, "HeightEdit", 44);
    // Width and height are shown but cannot be typed into.
    WidthEdit->setEnabled(false);
    HeightEdit->setEnabled(false);
    LoopsEdit = NewEdit(GroupBox1, "LoopsEdit", 58);
    // The range is -10000 to 10000 and the position starts at 1. EmbedUpDowns later writes "1"
    // into LoopsEdit.
    LoopsUpDown = NewUpDown(GroupBox1, "LoopsUpDown", -10000, 10000, 1);
    // Emptied, the box plays the animation once: no looping extension (a file opened without one).
    LoopsEdit->setPlaceholderText("once");
    InfCheck = new QCheckBox("Infinite", GroupBox1);
    InfCheck->setObjectName("InfCheck");
    CommentEdit = NewEdit(GroupBox1, "CommentEdit", 10);
    // NewEdit fixed the width at 10. Resetting the minimum and maximum lets the stretching column
    // 1 widen the box.
    CommentEdit->setMinimumWidth(0);
    CommentEdit->setMaximumWidth(QWIDGETSIZE_MAX);

    auto* size = new QHBoxLayout;
    size->setSpacing(6);
    size->addWidget(WidthEdit);
    size->addStretch(1);
    size->addWidget(NewLabel(GroupBox1, "Height", HeightEdit));
    size->addWidget(HeightEdit);

    auto* loops = new QHBoxLayout;
    loops->setSpacing(8);
    loops->addWidget(LoopsEdit);
    loops->addWidget(InfCheck);
    loops->addStretch(1);

    // The labels sit in column 0 of rows 0 to 2. The stretch in row 3 takes spare height, so the
    // rows stay at the top.
    grid->addWidget(NewLabel(GroupBox1, "Width", WidthEdit), 0, 0);
    grid->addLayout(size, 0, 1);
    grid->addWidget(NewLabel(GroupBox1, "Number of loops", LoopsEdit), 1, 0);
    grid->addLayout(loops, 1, 1);
    grid->addWidget(NewLabel(GroupBox1, "Comment", CommentEdit), 2, 0);
    grid->addWidget(CommentEdit, 2, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);
    return GroupBox1;
}

QGroupBox* TMainForm::CreateFrameSettingsGroup()
{
    GroupBox2 = NewGroup(Panel3, "GroupBox2", "Frame settings");
    auto* grid = new QGridLayout(GroupBox2);
    grid->setContentsMargins(Spacer + 2, Spacer, Spacer + 2, Spacer + 2);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);

    LeftEdit = NewEdit(GroupBox2, "LeftEdit", 58);
    LeftUpDown = NewUpDown(GroupBox2, "LeftUpDown", -10000, 10000, 0);
    TopEdit = NewEdit(GroupBox2, "TopEdit", 58);
    TopUpDown = NewUpDown(GroupBox2, "TopUpDown", 0, 100, 0);
    DelayEdit = NewEdit(GroupBox2, "DelayEdit", 58);
    // The keys named here are the F2 shortcut of FocusDelayAction and Enter in StripKeyDown.
    DelayEdit->setToolTip("Delay time in hundredths of a second (F2, or Enter in the frame strip)");
    // The extra argument 10 sets this pair's increment; the other pairs keep the default of 1.
    DelayUpDown = NewUpDown(GroupBox2, "DelayUpDown", 0, 10000, 1, 10);

    ApplyDelayButton = new QToolButton(GroupBox2);
    ApplyDelayButton->setObjectName("ApplyDelayButton");
    ApplyDelayButton->setText("Apply to all");
    ApplyDelayButton->setToolTip("Apply delay time to all frames");
    ApplyDelayButton->setAutoRaise(true);

    TranspCheck = new QCheckBox("Transparent", GroupBox2);
    TranspCheck->setObjectName("TranspCheck");
    TransparentShape = new TShape(GroupBox2);
    TransparentShape->setObjectName("TransparentShape");
    TransparentShape->setFixedSize(28, 18);
    // The shape is clickable; WireControls connects its OnMouseDown.
    TransparentShape->setCursor(Qt::PointingHandCursor);

    ApplyTranspButton = new QToolButton(GroupBox2);
    ApplyTranspButton->setObjectName("ApplyTranspButton");
    ApplyTranspButton->setText("Apply to all");
    ApplyTranspButton->setToolTip("Apply transparency to all frames");
    ApplyTranspButton->setAutoRaise(true);

    PrevCheck = new QCheckBox("Restore previous background", GroupBox2);
    PrevCheck->setObjectName("PrevCheck");

    auto* transparency = new QHBoxLayout;
    transparency->setSpacing(6);
    transparency->addWidget(TranspCheck);
    transparency->addWidget(TransparentShape);

    grid->addWidget(NewLabel(GroupBox2, "Left", LeftEdit), 0, 0);
    grid->addWidget(LeftEdit, 0, 1);
    grid->addWidget(NewLabel(GroupBox2, "Top", TopEdit), 0, 2, Qt::AlignRight);
    grid->addWidget(TopEdit, 0, 3);
    grid->addWidget(NewLabel(GroupBox2, "Delay time", DelayEdit), 1, 0);
    grid->addWidget(DelayEdit, 1, 1);
    // The Apply button spans columns 2 and 3 and sits right-aligned. Column 2 is the one that
    // stretches.
    grid->addWidget(ApplyDelayButton, 1, 2, 1, 2, Qt::AlignRight);
    grid->addLayout(transparency, 2, 0, 1, 2);
    grid->addWidget(ApplyTranspButton, 2, 2, 1, 2, Qt::AlignRight);
    // The check box spans all four columns on its own row, and row 4 takes the spare height.
    grid->addWidget(PrevCheck, 3, 0, 1, 4);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(4, 1);
    return GroupBox2;
}

QGroupBox* TMainForm::CreatePaletteGroup()
{
    PaletteGroupBox = NewGroup(Panel3, "PaletteGroupBox", "Palette");
    auto* layout = new QVBoxLayout(PaletteGroupBox);
    layout->setContentsMargins(Spacer, Spacer, Spacer, Spacer);
    PaletteScrollBox = NewScrollBox(PaletteGroupBox, "PaletteScrollBox");
    PaletteScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PaletteScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The palette's background is the window colour rather than the usual list colour.
    SetBackground(PaletteScrollBox->viewport(), palette().color(QPalette::Window));
    layout->addWidget(PaletteScrollBox);
    return PaletteGroupBox;
}

void TMainForm::CreateRightColumn()
{
    Panel3 = new QWidget;
    Panel3->setObjectName("Panel3");
    auto* column = new QVBoxLayout(Panel3);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacer);

    QGroupBox* general = CreateGeneralSettingsGroup();
    QGroupBox* frame = CreateFrameSettingsGroup();
    QGroupBox* colors = CreatePaletteGroup();
    // The designed heights hold with the designed font; a larger desktop font grows the groups
    // rather than clipping their controls.
    general->setFixedHeight(std::max(GeneralGroupHeight, general->sizeHint().height()));
    frame->setFixedHeight(std::max(FrameGroupHeight, frame->sizeHint().height()));
    column->addWidget(general);
    column->addWidget(frame);
    // Stretch 1 gives the palette all the height the two fixed-height groups leave.
    column->addWidget(colors, 1);
    // The column is at least 228 pixels wide, and wider if its contents need it.
    Panel3->setFixedWidth(std::max(RightColumnWidth, Panel3->sizeHint().width()));
}

QGroupBox* TMainForm::CreatePreviewGroup()
{
    GroupBox4 = NewGroup(LeftPanel, "GroupBox4", "Preview");
    auto* layout = new QVBoxLayout(GroupBox4);
    layout->setContentsMargins(Spacer, Spacer, Spacer, 0);
    layout->setSpacing(0);

    PreviewScrollBox = NewScrollBox(GroupBox4, "PreviewScrollBox");
    // The client keeps the size the zoom gives it, and scroll bars appear when it is larger than
    // the view.
    PreviewScrollBox->setWidgetResizable(false);
    QWidget* client = PreviewScrollBox->widget();
    // The pictures are sized and placed by the preview's zoom (LayOutPreview).
    PreviewImage = new TImage(client);
    PreviewImage->setObjectName("PreviewImage");
    PreviewImage->hide();
    StopImage = new TImage(client);
    StopImage->setObjectName("StopImage");
    for (TImage* image : {PreviewImage, StopImage}) {
        // The pictures have no auto size and are stretched, so each one scales to the geometry the
        // zoom sets.
        image->SetAutoSize(false);
        image->SetStretch(true);
    }
    layout->addWidget(PreviewScrollBox, 1);

    auto* strip = new QWidget(GroupBox4);
    strip->setObjectName("PreviewColorStrip");
    strip->setFixedHeight(PreviewStripHeight);
    // Pointers to the fields let the loop fill PaintBox1 to PaintBox4.
    TPaintBox** boxes[4] = {&PaintBox1, &PaintBox2, &PaintBox3, &PaintBox4};
    for (int i = 0; i < 4; ++i) {
        auto* box = new TPaintBox(strip);
        box->setObjectName(QStringLiteral("PaintBox%1").arg(i + 1));
        // Tag 0 to 3 tells the shared swatch handlers which swatch raised the event.
        box->Tag = i;
        // The swatches sit at x = 8, 48, 88 and 128, each 25 by 16 at y = 4, inside the 27-pixel
        // strip.
        box->setGeometry(8 + 40 * i, 4, SwatchWidth, SwatchHeight);
        box->setToolTip("Background color");
        box->setCursor(Qt::PointingHandCursor);
        *boxes[i] = box;
    }
    CreatePreviewZoomControls(strip);
    layout->addWidget(strip);
    return GroupBox4;
}

// Right of the swatches: the zoom shown, then Fit, 100 % and 200 %.
void TMainForm::CreatePreviewZoomControls(QWidget* strip)
{
    // The row never widens the window: a narrow window lets the controls overlap the swatches'
    // room rather than growing past its designed size.
    strip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(strip);
    // The left margin is 8 + 120 + 25 + 5 = 158: the right edge of the fourth swatch plus one
    // spacer.
    row->setContentsMargins(8 + 40 * 3 + SwatchWidth + Spacer, 0, Spacer, 0);
    row->setSpacing(2);
    row->addStretch(1);
    PreviewZoomLabel = new QLabel(strip);
    PreviewZoomLabel->setObjectName("PreviewZoomLabel");
    // The label is sized for the text "400 %", so changing zoom text does not shift the buttons.
    PreviewZoomLabel->setMinimumWidth(PreviewZoomLabel->fontMetrics().horizontalAdvance("400 %"));
    PreviewZoomLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PreviewZoomLabel->setToolTip("Zoom of the preview (Ctrl+mouse wheel)");
    row->addWidget(PreviewZoomLabel);
    // The lambda captures row and strip by reference, and it is used only inside this function.
    const auto button = [&](const char* name, const QString& text, const QString& hint, int32_t zoom) {
        auto* made = new QToolButton(strip);
        made->setObjectName(QLatin1String(name));
        made->setText(text);
        made->setToolTip(hint);
        made->setCheckable(true);
        made->setAutoRaise(true);
        made->setFocusPolicy(Qt::NoFocus);
        // The zoom is captured by value. The Fit button passes PreviewZoomFit instead of a
        // percentage.
        connect(made, &QToolButton::clicked, this, [this, zoom] { RunGuarded([&] { SetPreviewZoom(zoom); }); });
        row->addWidget(made);
        return made;
    };
    PreviewFitButton = button("PreviewFitButton", "Fit", "Show the whole animation in the preview", PreviewZoomFit);
    PreviewActualSizeButton = button("PreviewActualSizeButton", "100 %", "Show the animation at its size", 100);
    PreviewDoubleSizeButton = button("PreviewDoubleSizeButton", "200 %", "Show the animation twice as large", 200);
    PreviewFitButton->setChecked(true);
    // The window's event filter sees the strip's own events.
    strip->installEventFilter(this);
}

QGroupBox* TMainForm::CreateFramesGroup()
{
    GroupBox3 = NewGroup(LeftPanel, "GroupBox3", "Frames");
    auto* layout = new QVBoxLayout(GroupBox3);
    layout->setContentsMargins(Spacer, Spacer, Spacer, Spacer);
    ImagesScrollBox = NewScrollBox(GroupBox3, "ImagesScrollBox");
    ImagesScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ImagesScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The strip takes the keyboard when a panel is clicked (StripKeyDown).
    ImagesScrollBox->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(ImagesScrollBox);

    StripFitButton = new QToolButton(GroupBox3);
    StripFitButton->setObjectName("StripFitButton");
    StripFitButton->setText("Fit");
    StripFitButton->setCheckable(true);
    StripFitButton->setAutoRaise(true);
    StripFitButton->setToolTip("Fit the pictures to the width of the strip");
    StripZoomSlider = new QSlider(Qt::Horizontal, GroupBox3);
    StripZoomSlider->setObjectName("StripZoomSlider");
    // The slider's range and start come from TConfiguration. Both a single step and a page step
    // move it by 25.
    StripZoomSlider->setRange(TConfiguration::MinStripZoom, TConfiguration::MaxStripZoom);
    StripZoomSlider->setSingleStep(StripZoomStep);
    StripZoomSlider->setPageStep(StripZoomStep);
    StripZoomSlider->setValue(TConfiguration::DefaultStripZoom);
    StripZoomSlider->setToolTip("Size of the pictures in the strip (Ctrl+mouse wheel)");
    StripZoomLabel = new QLabel(GroupBox3);
    StripZoomLabel->setObjectName("StripZoomLabel");
    // The label is sized for "200 %", so its changing text does not move the slider.
    StripZoomLabel->setMinimumWidth(StripZoomLabel->fontMetrics().horizontalAdvance("200 %"));
    StripZoomLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* zoom = new QHBoxLayout;
    zoom->setSpacing(Spacer);
    zoom->addWidget(NewLabel(GroupBox3, "Zoom", StripZoomSlider));
    zoom->addWidget(StripZoomSlider, 1);
    zoom->addWidget(StripZoomLabel);
    zoom->addWidget(StripFitButton);
    layout->addLayout(zoom);
    return GroupBox3;
}

void TMainForm::CreateLeftArea()
{
    LeftPanel = new QWidget;
    LeftPanel->setObjectName("LeftPanel");
    auto* layout = new QVBoxLayout(LeftPanel);
    layout->setContentsMargins(0, 0, 0, 0);

    Splitter1 = new QSplitter(Qt::Vertical, LeftPanel);
    Splitter1->setObjectName("Splitter1");
    Splitter1->setHandleWidth(Spacer);
    // Neither the preview nor the strip can be dragged down to nothing.
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(CreatePreviewGroup());
    Splitter1->addWidget(CreateFramesGroup());
    Splitter1->setStretchFactor(0, 0);
    // Stretch factors 0 and 1 give extra height to the frame strip, not the preview.
    Splitter1->setStretchFactor(1, 1);
    layout->addWidget(Splitter1);
}

void TMainForm::CreateTimers()
{
    TempFilesTimer = new QTimer(this);
    TempFilesTimer->setObjectName("TempFilesTimer");
    // The interval is one minute. The clipboard timer below fires every 200 ms. Neither timer is
    // started here.
    TempFilesTimer->setInterval(60000);
    ClipboardTimer = new QTimer(this);
    ClipboardTimer->setObjectName("ClipboardTimer");
    ClipboardTimer->setInterval(200);
}

// Every control event goes to the handler named after it, under the application's error handling.
void TMainForm::WireControls()
{
    OnTriggered(UndoAction, [this] { UndoActionExecute(); });
    OnTriggered(RedoAction, [this] { RedoActionExecute(); });
    OnTriggered(NewMenu, [this] { NewButtonClick(); });
    OnTriggered(OpenMenu, [this] { OpenButtonClick(); });
    OnTriggered(SaveMenu, [this] { SaveButtonClick(); });
    OnTriggered(SaveasMenu, [this] { SaveasMenuClick(); });
    OnTriggered(AviImportMenu, [this] { AviImportMenuClick(); });
    OnTriggered(RecordScreenMenu, [this] { RecordScreenMenuClick(); });
    OnTriggered(AviExportMenu, [this] { AviExportMenuClick(); });
    OnTriggered(ExportFramesMenu, [this] { ExportFramesMenuClick(); });
    OnTriggered(PreferencesMenu, [this] { PreferencesMenuClick(); });
    OnTriggered(ExitMenu, [this] { ExitMenuClick(); });
    // Play runs the same handler that Space reaches through PlayOrStop.
    OnTriggered(PlayAction, [this] { PreviewButtonClick(); });
    OnTriggered(StopAction, [this] { StopButtonClick(); });
    OnTriggered(OptimizeMenu, [this] { OptimizeButtonClick(); });
    OnTriggered(AddAction, [this] { AddMenuClick(); });
    OnTriggered(DuplicateAction, [this] { DuplicateActionExecute(); });
    OnTriggered(DeleteAction, [this] { DelButtonClick(); });
    OnTriggered(SelectAllMenu, [this] { SelectAllMenuClick(); });
    OnTriggered(CutAction, [this] { CutButtonClick(); });
    OnTriggered(CopyAction, [this] { CopyButtonClick(); });
    OnTriggered(PasteAction, [this] { PasteButtonClick(); });
    OnTriggered(MoveUpAction, [this] { MoveUpActionExecute(); });
    OnTriggered(MoveDownAction, [this] { MoveDownActionExecute(); });
    OnTriggered(ContentsMenu, [this] { ContentsMenuClick(); });
    OnTriggered(FeedbackMenu, [this] { FeedbackMenuClick(); });
    OnTriggered(ForumsMenu, [this] { ForumsMenuClick(); });
    OnTriggered(AboutMenu, [this] { AboutMenuClick(); });
    OnTriggered(FocusDelayAction, [this] { FocusDelayEdit(); });

    auto clicked = [this](QToolButton* button, void (TMainForm::*handler)()) {
        // The handler is a member-function pointer, copied into the lambda and called on this.
        connect(button, &QToolButton::clicked, this, [this, handler] { RunGuarded([&] { (this->*handler)(); }); });
    };
    clicked(NewButton, &TMainForm::NewButtonClick);
    clicked(OpenButton, &TMainForm::OpenButtonClick);
    clicked(SaveButton, &TMainForm::SaveButtonClick);
    clicked(BrowserPreviewButton, &TMainForm::BrowserPreviewButtonClick);
    clicked(PickButton, &TMainForm::PickButtonClick);
    clicked(OptimizeButton, &TMainForm::OptimizeButtonClick);
    clicked(ApplyDelayButton, &TMainForm::ApplyDelayButtonClick);
    clicked(ApplyTranspButton, &TMainForm::ApplyTranspButtonClick);

    auto changed = [this](QLineEdit* edit, void (TMainForm::*handler)()) {
        // textChanged fires for the program's own setText calls as well as for the user's changes.
        connect(edit, &QLineEdit::textChanged, this, [this, handler] { RunGuarded([&] { (this->*handler)(); }); });
    };
    changed(LoopsEdit, &TMainForm::LoopsEditChange);
    changed(CommentEdit, &TMainForm::CommentEditChange);
    changed(LeftEdit, &TMainForm::LeftEditChange);
    changed(TopEdit, &TMainForm::TopEditChange);
    changed(DelayEdit, &TMainForm::DelayEditChange);
    // A change the user makes without a key press (paste or undo from the edit's menu, a dropped
    // text) counts as an edit all the same. The value is applied first, whichever of Qt's two
    // signals comes first; applying it twice changes nothing.
    auto edited = [this](QLineEdit* edit, void (TMainForm::*handler)()) {
        // textEdited fires only for changes the user makes. Nothing is done while deliveringKey_
        // is set.
        connect(edit, &QLineEdit::textEdited, this, [this, edit, handler] {
            if (!deliveringKey_) {
                RunGuarded([&] {
                    // The TStep object stays alive until the handler and DocumentChanged have run.
                    // CommentEdit is not connected this way.
                    const TStep step = TypingStep(edit);
                    (this->*handler)();
                    DocumentChanged();
                });
            }
        });
    };
    edited(LoopsEdit, &TMainForm::LoopsEditChange);
    edited(LeftEdit, &TMainForm::LeftEditChange);
    edited(TopEdit, &TMainForm::TopEditChange);
    edited(DelayEdit, &TMainForm::DelayEditChange);

    // The check boxes of the settings react to every change of state, also one made by the
    // program; "Restore previous background" only to the user's click, so showing a frame never
    // rewrites its disposal.
    connect(InfCheck, &QCheckBox::toggled, this, [this] { RunGuarded([this] { InfCheckClick(); }); });
    // toggled also fires on setChecked, so showing a frame's values runs these handlers.
    connect(TranspCheck, &QCheckBox::toggled, this, [this] { RunGuarded([this] { TranspCheckClick(); }); });
    connect(PrevCheck, &QCheckBox::clicked, this, [this] { RunGuarded([this] { PrevCheckClick(); }); });

    auto arrows = [this](TUpDown* upDown, void (TMainForm::*handler)(TUDBtnType)) {
        // The up or down button that was pressed is passed on to the handler.
        upDown->OnClick = [this, handler](TUDBtnType button) { RunGuarded([&] { (this->*handler)(button); }); };
    };
    arrows(LoopsUpDown, &TMainForm::LoopsUpDownClick);
    arrows(LeftUpDown, &TMainForm::LeftUpDownClick);
    arrows(TopUpDown, &TMainForm::TopUpDownClick);
    arrows(DelayUpDown, &TMainForm::DelayUpDownClick);

    // The press position is ignored; only the mouse button reaches the handler.
    TransparentShape->OnMouseDown = [this](Qt::MouseButton button, QPoint) {
        RunGuarded([&] { TransparentShapeMouseDown(button); });
    };

    // All four swatches share the same handlers. Each handler gets the swatch, whose Tag
    // identifies it.
    for (TPaintBox* box : {PaintBox1, PaintBox2, PaintBox3, PaintBox4}) {
        box->OnPaint = [this](TPaintBox* swatch, QPainter& painter) {
            RunGuarded([&] { BgColorPaint(swatch, painter); });
        };
        box->OnClick = [this](TPaintBox* swatch) { RunGuarded([&] { BgColorClick(swatch); }); };
        box->OnDblClick = [this](TPaintBox* swatch) { RunGuarded([&] { BgColorDblClick(swatch); }); };
    }

    // Key presses in the number and comment boxes, and presses on the preview and the strip,
    // arrive through the window's event filter.
    for (QObject* watched : std::initializer_list<QObject*>{LoopsEdit, LeftEdit, TopEdit, DelayEdit,
                                                            PreviewScrollBox->viewport(), PreviewImage, StopImage,
                                                            ImagesScrollBox->viewport(), ImagesScrollBox}) {
        // The list includes both the strip's viewport and the scroll area itself, because the
        // scroll area takes focus (StrongFocus).
        watched->installEventFilter(this);
    }

    connect(StripZoomSlider, &QSlider::valueChanged, this,
            [this](int value) { RunGuarded([&] { SetStripZoom(value); }); });
    // Checking Fit switches to StripZoomFit. Unchecking it goes back to the slider's current
    // value.
    connect(StripFitButton, &QToolButton::toggled, this, [this](bool fit) {
        RunGuarded([&] { SetStripZoom(fit ? TConfiguration::StripZoomFit : StripZoomSlider->value()); });
    });

    // Each timer tick runs its handler under RunGuarded.
    connect(TempFilesTimer, &QTimer::timeout, this, [this] { RunGuarded([this] { TempFilesTimerTimer(); }); });
    connect(ClipboardTimer, &QTimer::timeout, this, [this] { RunGuarded([this] { ClipboardTimerTimer(); }); });
}

// Each arrow pair goes inside the right end of its edit box, in this order; the loop count starts
// at 1 once its pair is in place.
void TMainForm::EmbedUpDowns()
{
    EmbedUpDown(LoopsUpDown, LoopsEdit);
    // If WireControls has already run, this setText also reaches LoopsEditChange through
    // textChanged.
    LoopsEdit->setText("1");
    EmbedUpDown(DelayUpDown, DelayEdit);
    EmbedUpDown(LeftUpDown, LeftEdit);
    EmbedUpDown(TopUpDown, TopEdit);
}
