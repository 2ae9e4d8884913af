// The main window's life: building it, its settings, its bounds, closing and clean-up.

#include "editor/MainFormUnit.h"

#include "editor/Cursors.h"
#include "editor/ListBgColor.h"
#include "editor/PaletteUnit.h"
#include "editor/TDocumentSizeMeter.h"
#include "editor/TDropMark.h"
#include "editor/TEditHistory.h"
#include "editor/TFlipvaneApplication.h"
#include "editor/TImagePanelList.h"
#include "editor/TPaintBox.h"
#include "editor/TStillScreens.h"
#include "gif/TGIFImage.h"
#include "platform/Exceptions.h"
#include "platform/MemoryBudget.h"
#include "platform/TBitmap.h"
#include "platform/ui/Resources.h"
#include "platform/ui/TImage.h"
#include "platform/ui/TShape.h"
#include "platform/ui/WidgetColors.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSplitter>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <QWindowStateChangeEvent>

#include <algorithm>

namespace {
// The window's designed bounds.
constexpr int DesignedLeft = 317;
constexpr int DesignedTop = 114;
constexpr int DesignedWidth = 586;
constexpr int DesignedHeight = 459;
// The settings keep the "Fit under" size in kilobytes of 1000 bytes, as upload limits count.
constexpr uint64_t BytesPerKilobyte = 1000;
}  // namespace

// History is created before FormCreate because LoadSettings sets its memory limit. FormCreate runs
// last, so the loaded settings can move the window away from the designed bounds.
TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    InitEditorResources();
    setObjectName("MainForm");
    setWindowTitle("Flipvane");
    setWindowIcon(QIcon(":/flipvane.svg"));

    CreateActions();
    CreateHistory();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    CreateTimers();

    auto* central = new QWidget(this);
    central->setObjectName("ClientArea");
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(5);
    CreateLeftArea();
    CreateRightColumn();
    // The left area takes the spare width (stretch 1), and the right column keeps its own width.
    layout->addWidget(LeftPanel, 1);
    layout->addWidget(Panel3);
    setCentralWidget(central);

    WireControls();
    ApplyBounds(Bounds(DesignedLeft, DesignedTop, DesignedWidth, DesignedHeight));

    FormCreate();
}

TMainForm::~TMainForm()
{
    // FormDestroy checks destroyed_, so if it has already run, this call does nothing.
    FormDestroy();
}

void TMainForm::FormCreate()
{
    PreviewColors = {0xFFFFFF, 0xFF0000, 0x0000FF, 0x000000};
    DefaultDelay = 10;
    ShowSplash = true;

    Document = NewDocument();
    sizeMeter_ = std::make_unique<TDocumentSizeMeter>();
    sizeTimer_ = new QTimer(this);
    // A zero-interval timer fires each time the event loop has nothing else waiting, so each
    // measuring step runs between events.
    sizeTimer_->setInterval(0);
    connect(sizeTimer_, &QTimer::timeout, this, [this] { MeasureDocumentSizeStep(); });
    stillFrameTimer_ = new QTimer(this);
    stillFrameTimer_->setSingleShot(true);
    stillFrameTimer_->setInterval(0);
    connect(stillFrameTimer_, &QTimer::timeout, this, [this] {
        // Playing is tested when the timer fires, so a play started after the request skips the
        // still picture.
        if (!Playing) {
            RunGuarded([this] { ShowStillFrame(); });
        }
    });
    stillFillTimer_ = new QTimer(this);
    stillFillTimer_->setInterval(0);
    connect(stillFillTimer_, &QTimer::timeout, this, [this] { FillStillKeyScreens(); });

    CreateFramePaletteView();

    // The defaults go in before LoadSettings, which builds its starting configuration from the
    // current values.
    SetDefaultSettings();
    LoadSettings();

    DocumentModified = false;
    // The two lists of temporary files of the browser preview are created here.

    RegisterCursor(crPick, LoadPickCursor());

    StopButtonClick();

    EmbedUpDowns();

    setAcceptDrops(true);

    // ListBgColor has just been loaded, so the strip starts in the saved colour.
    SetBackground(ImagesScrollBox->viewport(), ToQColor(ListBgColor));
    Panels = std::make_unique<TImagePanelList>(ImagesScrollBox);
    DropMark = new TDropMark(ImagesScrollBox->viewport());

    DropMarkVisible = false;
    CurrentFrame = -1;
    PickMode = false;

    ShowFrameSettings();
    InfCheck->setChecked(true);
    DocumentFileName.clear();
    UpdateCommands();

    SelectPreviewColor(0);
    SelectedSwatch = PaintBox1;

    // Cleared again right before New, because New asks about a modified animation and there must
    // be no question at start-up.
    DocumentModified = false;
    NewButtonClick();
    PreviewButtonClick();

    // The timers start only once the document and the strip exist.
    TempFilesTimer->start();
    ClipboardTimer->start();
    // The keys of the strip work from the start.
    ImagesScrollBox->setFocus();
}

// Timers stop first, so no tick reaches a document that is being torn down. The panels go before
// the document because they show its frames. Failures in dropping the document or deleting the
// temporary files are swallowed, so the settings are still saved at the end.
void TMainForm::FormDestroy()
{
    if (destroyed_) {
        return;
    }
    destroyed_ = true;
    TempFilesTimer->stop();
    ClipboardTimer->stop();
    sizeTimer_->stop();

    // The panels go first: they show frames of the document.
    Panels.reset();
    try {
        Document.reset();
    } catch (...) {
        // Nothing more can be done about a document that fails to go.
    }
    // The frame palette view goes with its scroll box; it only loses its handler here.
    FramePaletteView->OnDblClick = nullptr;

    try {
        DeleteTempFiles();
    } catch (...) {
        // Files that cannot be deleted now are left behind.
    }

    SaveSettings();
}

// ---- Settings file ----

void TMainForm::SetDefaultSettings()
{
    InsertMode = "ASK";
    Reduction = "FLOYD_STEINBERG";
    WinPalette = "YES";
    Quality = 90;
    Comment.clear();
}

TConfiguration TMainForm::CurrentConfiguration() const
{
    TConfiguration config;
    const Qt::WindowStates state = windowState();
    // A window that was minimised from the maximised state is stored as not maximised, but its
    // bounds still come from NormalBounds.
    const bool maximized = state.testFlag(Qt::WindowMaximized) && !state.testFlag(Qt::WindowMinimized);
    // A window minimised from the maximised state comes back maximised; its normal bounds are the
    // ones worth keeping.
    const TRect bounds = state.testFlag(Qt::WindowMaximized) ? NormalBounds : CurrentBounds();
    config.Left = bounds.Left;
    config.Top = bounds.Top;
    config.Width = bounds.Width();
    config.Height = bounds.Height();
    config.Maximized = maximized;
    config.PreviewHeight = PreviewAreaHeight();
    config.PreviewColors = PreviewColors;
    config.InsertMode = InsertMode;
    config.Reduction = Reduction;
    config.WinPalette = WinPalette;
    config.Quality = Quality;
    config.Comment = Comment;
    config.DefaultDelay = DefaultDelay;
    config.ListBgColor = ListBgColor;
    config.ShowSplash = ShowSplash;
    config.FeedbackUrl = FeedbackUrl;
    config.ForumsUrl = ForumsUrl;
    config.StripZoom = StripZoom;
    config.UndoMemoryLimit = UndoMemoryLimit;
    config.RecentFiles = RecentFiles;
    config.ImportMemoryLimit = ImportMemoryLimit;
    config.Recorder = RecorderSettings;
    config.FitUnder = FitUnderChoice.Ticked;
    // Converting bytes to kilobytes rounds down, and the result is then kept within the file's
    // range: 1,499,999 bytes gives 1499.
    config.FitUnderKilobytes = static_cast<int32_t>(
        std::clamp<uint64_t>(FitUnderChoice.Bytes / BytesPerKilobyte, TConfiguration::MinFitUnderKilobytes,
                             TConfiguration::MaxFitUnderKilobytes));
    return config;
}

void TMainForm::LoadSettings()
{
    // Starts from the current values, so LoadConfiguration has a full configuration to overwrite.
    // Maximized is cleared so that the window's present state is not carried into the result.
    TConfiguration config = CurrentConfiguration();
    config.Maximized = false;
    LoadConfiguration(ConfigurationFilePath(), config);

    ApplyBounds(Bounds(config.Left, config.Top, config.Width, config.Height));
    // Both bound fields are set before the state change below, because a maximise seen by
    // changeEvent copies lastNormalBounds_ into NormalBounds.
    NormalBounds = CurrentBounds();
    lastNormalBounds_ = NormalBounds;
    if (config.Maximized) {
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    } else {
        setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    }

    // Kept only as a number here; ApplyPreviewHeight at the end does nothing until the window has
    // first shown.
    previewHeightSetting_ = config.PreviewHeight;
    PreviewColors = config.PreviewColors;
    InsertMode = config.InsertMode;
    Reduction = config.Reduction;
    WinPalette = config.WinPalette;
    Quality = config.Quality;
    Comment = config.Comment;
    DefaultDelay = config.DefaultDelay;
    ListBgColor = config.ListBgColor;
    ShowSplash = config.ShowSplash;
    FeedbackUrl = config.FeedbackUrl;
    ForumsUrl = config.ForumsUrl;
    SetStripZoom(config.StripZoom);
    UndoMemoryLimit = config.UndoMemoryLimit;
    // The megabytes are widened to size_t before multiplying, so a large limit is not multiplied
    // in 32 bits.
    History->SetMemoryLimit(static_cast<size_t>(UndoMemoryLimit) * TEditHistory::BytesPerMegabyte);
    RecentFiles = config.RecentFiles;
    FillRecentFilesMenu();
    ImportMemoryLimit = config.ImportMemoryLimit;
    RecorderSettings = config.Recorder;
    // The inverse of CurrentConfiguration: 1500 kilobytes become 1,500,000 bytes.
    FitUnderChoice = TFitUnder{config.FitUnder, static_cast<uint64_t>(config.FitUnderKilobytes) * BytesPerKilobyte};
    MemoryBudget::SetMegabytes(static_cast<uint64_t>(ImportMemoryLimit));
    ApplyPreviewHeight();
}

void TMainForm::SaveSettings()
{
    SaveConfiguration(ConfigurationFilePath(), CurrentConfiguration());
}

// ---- Bounds ----

TRect TMainForm::CurrentBounds() const
{
    // x() and y() give the position including the frame, while width() and height() give the
    // inside; move and resize in ApplyBounds take the same pair, so the round trip keeps the
    // window in place.
    return Bounds(x(), y(), width(), height());
}

void TMainForm::ApplyBounds(const TRect& bounds)
{
    move(bounds.Left, bounds.Top);
    resize(bounds.Width(), bounds.Height());
}

void TMainForm::BeforeMaximize()
{
    // changeEvent calls this after the state already says maximised, so this test usually fails
    // and the bounds from the last normal move or resize are kept. It records the current bounds
    // only when it is called while the window is still normal.
    if (!windowState().testFlag(Qt::WindowMaximized) && !windowState().testFlag(Qt::WindowMinimized)) {
        lastNormalBounds_ = CurrentBounds();
    }
    NormalBounds = lastNormalBounds_;
}

void TMainForm::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // Only in the plain normal state: moves made while maximising or minimising would overwrite
    // the bounds worth keeping.
    if (windowState() == Qt::WindowNoState) {
        lastNormalBounds_ = CurrentBounds();
    }
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (windowState() == Qt::WindowNoState) {
        lastNormalBounds_ = CurrentBounds();
    }
}

// The window system reports maximising after the fact, whichever way it was asked for (button,
// system menu, double click on the title); the bounds kept while the window was normal are the
// ones it had just before.
void TMainForm::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        // Only a change into the maximised state counts; a window that stays maximised keeps its
        // recorded bounds.
        if (windowState().testFlag(Qt::WindowMaximized) && !change->oldState().testFlag(Qt::WindowMaximized)) {
            BeforeMaximize();
        }
    }
    QMainWindow::changeEvent(event);
}

// The preview picture area: the preview group's inside between its caption and the swatches.
int TMainForm::PreviewAreaHeight() const
{
    // Before the first show, the scroll box's height is not yet laid out, so the loaded setting is
    // reported instead.
    return shownOnce_ ? PreviewScrollBox->height() : previewHeightSetting_;
}

void TMainForm::ApplyPreviewHeight()
{
    if (!shownOnce_) {
        return;  // laid out when the window first shows
    }
    const QList<int> sizes = Splitter1->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    // The group box's height outside its picture area: caption, frame and swatches.
    const int chrome = GroupBox4->height() - PreviewScrollBox->height();
    // With total 400, chrome 30, a setting of 93 and minimum heights of 60 and 100, wanted is
    // clamp(123, 60, 300) = 123, giving the sizes {123, 277}. A setting of 500 is held at 300.
    const int wanted = std::clamp(previewHeightSetting_ + chrome, GroupBox4->minimumSizeHint().height(),
                                  std::max(GroupBox4->minimumSizeHint().height(), total - GroupBox3->minimumSizeHint().height()));
    Splitter1->setSizes({wanted, total - wanted});
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        // The splitter has real sizes only from the first show on.
        ApplyPreviewHeight();
    }
}

// ---- Closing ----

void TMainForm::ExitMenuClick()
{
    close();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // Closing starts a new animation first, which offers to save a modified one; Cancel there, or
    // a save that did not happen, keeps the window open with its animation.
    try {
        // On Cancel, AskToSaveModified ends New by throwing, which lands in the catch below.
        NewButtonClick();
    } catch (...) {
        // The window stays open with its animation, and HandleException deals with whatever was
        // thrown.
        event->ignore();
        HandleException(std::current_exception());
        return;
    }
    event->accept();
    // Emitted only after the close has been accepted.
    emit FormClosed();
}

// ---- Files dropped from the desktop ----

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (data->hasUrls()) {
        const QList<QUrl> urls = data->urls();
        // The drag is accepted if at least one URL is a local file; the drop then takes only the
        // local ones.
        if (std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); })) {
            event->acceptProposedAction();
            return;
        }
    }
    QMainWindow::dragEnterEvent(event);
}

void TMainForm::dropEvent(QDropEvent* event)
{
    QStringList names;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            names << url.toLocalFile();
        }
    }
    if (names.isEmpty()) {
        // With no local file, the drop is left to the base class.
        QMainWindow::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    RunGuarded([&] { FilesDropped(names); });
}

void TMainForm::FilesDropped(const QStringList& fileNames)
{
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(fileNames.size()));
    for (const QString& name : fileNames) {
        names.push_back(name.toStdString());
    }
    InsertFiles(names);
}

// ---- Key presses and mouse presses routed from the controls ----

TMainForm::TKeyDownHandler TMainForm::KeyDownHandler(const QObject* edit) const
{
    // Only the four number edits get a handler; eventFilter treats a non-null result as taking
    // over their key presses.
    if (edit == LoopsEdit) {
        return &TMainForm::LoopsEditKeyDown;
    }
    if (edit == LeftEdit) {
        return &TMainForm::LeftEditKeyDown;
    }
    if (edit == TopEdit) {
        return &TMainForm::TopEditKeyDown;
    }
    if (edit == DelayEdit) {
        return &TMainForm::DelayEditKeyDown;
    }
    return nullptr;
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && watched == ImagesScrollBox &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Control) {
        ShowDragKindUnderMouse(event->type() == QEvent::KeyPress);
    }
    if (event->type() == QEvent::KeyPress) {
        if (const TKeyDownHandler keyDown = KeyDownHandler(watched)) {
            // The edit takes the key first, so that the number it makes is in the frame (or the
            // loop count) before the key's DocumentChanged refreshes the preview.
            const int key = static_cast<QKeyEvent*>(event)->key();
            // The step is made before the key is delivered, and it lives until the return below.
            // The edit's own change and the key handler's change therefore fall into one history
            // step.
            const TStep step = TypingStep(watched);
            deliveringKey_ = true;
            watched->event(event);
            deliveringKey_ = false;
            RunGuarded([&] { (this->*keyDown)(key); });
            // The key is consumed here, so the edit does not receive it a second time.
            return true;
        }
        if (watched == ImagesScrollBox) {
            const auto* key = static_cast<QKeyEvent*>(event);
            bool handled = false;
            // A held key repeats faster than a long animation may compose: the still picture
            // follows once the repeats waiting have moved the selection.
            deferStillFrame_ = key->isAutoRepeat();
            RunGuarded([&] { handled = StripKeyDown(key->key(), key->modifiers()); });
            deferStillFrame_ = false;
            // Keys the strip does not handle go on to the base filter.
            if (handled) {
                return true;
            }
        }
    } else if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (watched == PreviewImage) {
            // Mouse presses are not consumed here; they go on to the base filter after the
            // handler.
            RunGuarded([&] { PreviewImageMouseDown(mouse->button(), mouse->position().toPoint()); });
        } else if (watched == StopImage) {
            RunGuarded([&] { StopImageMouseDown(mouse->button(), mouse->position().toPoint()); });
        } else if (watched == PreviewScrollBox->viewport()) {
            RunGuarded([&] { PreviewScrollBoxMouseDown(mouse->button()); });
        } else if (watched == ImagesScrollBox->viewport()) {
            RunGuarded([&] { ImagesScrollBoxMouseDown(mouse->button()); });
        }
    } else if (event->type() == QEvent::Wheel && watched == ImagesScrollBox->viewport()) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers().testFlag(Qt::ControlModifier)) {
            // A wheel notch is 120 units, and integer division turns a smaller high-resolution
            // delta, such as 60, into 0 notches.
            RunGuarded([&] { StripZoomWheel(wheel->angleDelta().y() / QWheelEvent::DefaultDeltasPerStep); });
            // Consumed, so Ctrl with the wheel zooms without also scrolling the strip.
            return true;
        }
    } else if (event->type() == QEvent::Wheel && watched == PreviewScrollBox->viewport()) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers().testFlag(Qt::ControlModifier)) {
            RunGuarded([&] { PreviewZoomWheel(wheel->angleDelta().y() / QWheelEvent::DefaultDeltasPerStep); });
            return true;
        }
    } else if (event->type() == QEvent::Resize && watched == ImagesScrollBox->viewport()) {
        // Resizes are only observed here; the viewport still lays itself out.
        RunGuarded([&] { ImagesScrollBoxResize(); });
    } else if (event->type() == QEvent::Resize && watched == PreviewScrollBox->viewport()) {
        RunGuarded([&] { LayOutPreview(); });
    } else if (event->type() == QEvent::Resize && PreviewZoomLabel != nullptr &&
               watched == PreviewZoomLabel->parentWidget()) {
        RunGuarded([&] { FitPreviewZoomRow(); });
    }
    return QMainWindow::eventFilter(watched, event);
}
