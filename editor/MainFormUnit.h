#pragma once

#include "editor/Configuration.h"
#include "editor/TEditorState.h"
#include "editor/TUpDown.h"
#include "gif/PlaybackPosition.h"
#include "platform/Color.h"
#include "platform/Geometry.h"
#include "platform/ui/Dialogs.h"
#include "tools/TFrameImportHost.h"

#include <QMainWindow>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct AnimationFileAttempt;
class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QScrollArea;
class QSlider;
class QSplitter;
class QTimer;
class QToolBar;
class QToolButton;
class QWidget;
class TBitmap;
class TClock;
class TDragObject;
class TDocumentSizeMeter;
class TEditHistory;
class TDropMark;
class TGifPalette;
class TGIFImage;
class TGIFSubImage;
class TGraphic;
class TImage;
class TImagePanel;
class TImagePanelList;
class TPaintBox;
class TStillScreens;
class TShape;
struct Animation;
struct OperationFeedback;

// How a picture larger than the animation gets in: the animation grows, or the picture shrinks.
enum class TInsertImageMode { imIncrease, imResize };

// The main window: one animation being edited, the strip of its frames, the settings of the
// selected frame and of the whole animation, the preview, the tool bar and the menus.
//
// The window's handlers keep the names of the controls and events they serve (SaveButtonClick,
// DelayEditChange, ...), so every command can be found from the control that runs it.
class TMainForm : public QMainWindow, public TFrameImportHost {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // ---- Settings (read from and written to default.cfg) ----
    std::string InsertMode;
    std::string Reduction;
    std::string WinPalette;
    int32_t Quality = 90;  // of the "BEST" reduction
    std::string Comment;
    int32_t DefaultDelay = 10;
    bool ShowSplash = true;
    // The pages "Submit Feedback" and "Discussion Forums - Users Helping Users" open.
    std::string FeedbackUrl = TConfiguration::DefaultFeedbackUrl;
    std::string ForumsUrl = TConfiguration::DefaultForumsUrl;
    // Megabytes that loading, composing and video import may take; 0 for the default. Loading
    // the settings hands it to MemoryBudget.
    int32_t ImportMemoryLimit = 0;
    // The "Fit under" row as the Save and Export dialogs last returned it; they start from it.
    TFitUnder FitUnderChoice;
    std::array<TColor, 4> PreviewColors = {0xFFFFFF, 0xFF0000, 0x0000FF, 0x000000};
    // Left, top, width and height the window had before it was last maximised.
    TRect NormalBounds;
    // The GIF files opened or saved last, the latest first ("Recent files" in the File menu).
    std::vector<std::string> RecentFiles;
    // The zoom of the frame strip: TConfiguration::StripZoomFit or a percentage.
    int32_t StripZoom = TConfiguration::DefaultStripZoom;
    // Megabytes the undo history may hold; the oldest steps go beyond.
    int32_t UndoMemoryLimit = TConfiguration::DefaultUndoMemoryLimit;

    // ---- State shared by the window's commands ----
    // The animation being edited; replaced by New.
    std::unique_ptr<TGIFImage> Document;
    std::string DocumentFileName;
    bool DocumentModified = false;
    int32_t AnimationWidth = 0;
    int32_t AnimationHeight = 0;
    int32_t LoopSetting = 0;
    // The frame strip: panel i shows frame i of Document.
    std::unique_ptr<TImagePanelList> Panels;
    int CurrentFrame = -1;
    bool DropMarkVisible = false;
    int DropMarkY = 0;
    bool PickMode = false;
    bool Playing = false;
    // What the preview plays by: the system's clock unless a test hands in its own.
    TClock* PreviewClock = nullptr;
    int PreviewColorIndex = 0;
    TPaintBox* SelectedSwatch = nullptr;

    // ---- Tool bar ----
    QToolBar* ToolBar1 = nullptr;
    QToolButton* NewButton = nullptr;
    QToolButton* OpenButton = nullptr;
    QToolButton* SaveButton = nullptr;
    QToolButton* BrowserPreviewButton = nullptr;
    QToolButton* CutButton = nullptr;
    QToolButton* CopyButton = nullptr;
    QToolButton* PasteButton = nullptr;
    QToolButton* InsertImageButton = nullptr;
    QToolButton* DuplicateButton = nullptr;
    QToolButton* DelButton = nullptr;
    QToolButton* PreviewButton = nullptr;
    QToolButton* StopButton = nullptr;
    QToolButton* PickButton = nullptr;  // a toggle: down while pick mode is on
    QToolButton* OptimizeButton = nullptr;

    // ---- Actions shared by the tool bar, the menus and the frame context menu ----
    QAction* PlayAction = nullptr;
    QAction* StopAction = nullptr;
    QAction* AddAction = nullptr;
    QAction* DuplicateAction = nullptr;
    QAction* DeleteAction = nullptr;
    QAction* CutAction = nullptr;
    QAction* CopyAction = nullptr;
    QAction* PasteAction = nullptr;
    QAction* MoveUpAction = nullptr;
    QAction* MoveDownAction = nullptr;

    // ---- Menu items of their own ----
    QAction* NewMenu = nullptr;
    QAction* OpenMenu = nullptr;
    QAction* SaveMenu = nullptr;
    QAction* SaveasMenu = nullptr;
    QAction* AviImportMenu = nullptr;
    QAction* AviExportMenu = nullptr;
    QAction* ExportFramesMenu = nullptr;
    QAction* PreferencesMenu = nullptr;
    QAction* ExitMenu = nullptr;
    QAction* OptimizeMenu = nullptr;
    QAction* SelectAllMenu = nullptr;
    QAction* ContentsMenu = nullptr;
    QAction* FeedbackMenu = nullptr;
    QAction* ForumsMenu = nullptr;
    QAction* AboutMenu = nullptr;
    // F2: to the delay box (a key of the window, in no menu).
    QAction* FocusDelayAction = nullptr;
    QMenu* RecentFilesMenu = nullptr;
    QMenu* PanelContextMenu = nullptr;

    // ---- Right-hand column ----
    QWidget* Panel3 = nullptr;
    QGroupBox* GroupBox1 = nullptr;  // "General GIF settings"
    QLineEdit* WidthEdit = nullptr;
    QLineEdit* HeightEdit = nullptr;
    QLineEdit* LoopsEdit = nullptr;
    TUpDown* LoopsUpDown = nullptr;
    QCheckBox* InfCheck = nullptr;
    QLineEdit* CommentEdit = nullptr;
    QGroupBox* GroupBox2 = nullptr;  // "Frame settings"
    QLineEdit* LeftEdit = nullptr;
    TUpDown* LeftUpDown = nullptr;
    QLineEdit* TopEdit = nullptr;
    TUpDown* TopUpDown = nullptr;
    QLineEdit* DelayEdit = nullptr;
    TUpDown* DelayUpDown = nullptr;
    QToolButton* ApplyDelayButton = nullptr;
    QCheckBox* TranspCheck = nullptr;
    TShape* TransparentShape = nullptr;
    QToolButton* ApplyTranspButton = nullptr;
    QCheckBox* PrevCheck = nullptr;
    QGroupBox* PaletteGroupBox = nullptr;
    QScrollArea* PaletteScrollBox = nullptr;
    TGifPalette* FramePaletteView = nullptr;  // the current frame's colours

    // ---- Left area ----
    QWidget* LeftPanel = nullptr;
    QSplitter* Splitter1 = nullptr;
    QGroupBox* GroupBox4 = nullptr;  // "Preview"
    QScrollArea* PreviewScrollBox = nullptr;
    TImage* PreviewImage = nullptr;  // the playing copy
    TImage* StopImage = nullptr;     // the still picture
    TPaintBox* PaintBox1 = nullptr;
    TPaintBox* PaintBox2 = nullptr;
    TPaintBox* PaintBox3 = nullptr;
    TPaintBox* PaintBox4 = nullptr;
    QGroupBox* GroupBox3 = nullptr;  // "Frames"
    QScrollArea* ImagesScrollBox = nullptr;
    TDropMark* DropMark = nullptr;  // where dragged panels will go
    // The strip's zoom: a slider from 25 to 200 %, a button that fits the pictures to the strip's
    // width, and the percentage shown.
    QSlider* StripZoomSlider = nullptr;
    QToolButton* StripFitButton = nullptr;
    QLabel* StripZoomLabel = nullptr;

    // ---- Status bar: size, frame count, spare ----
    QLabel* StatusPanels[3] = {nullptr, nullptr, nullptr};

    // ---- Timers ----
    QTimer* TempFilesTimer = nullptr;
    QTimer* ClipboardTimer = nullptr;

    // ---- Temporary files of the browser preview ----
    // Full paths of the files not yet deleted, in creation order, and, entry for entry, the timer
    // ticks each has left, as decimal text.
    QStringList TempFiles;
    QStringList TempFileTicks;

    // ---- Settings file ----
    void SetDefaultSettings();
    void LoadSettings();
    void SaveSettings();
    // The settings as they stand, in the file's terms.
    TConfiguration CurrentConfiguration() const;

    // ---- Window ----
    // Closes the window as its close box does, with the same question about a modified animation.
    void ExitMenuClick();
    // Keeps the normal bounds; runs whenever the window is about to be maximised.
    void BeforeMaximize();

    // ---- Document commands and status ----
    // An empty animation whose pictures are reduced by octree to 8 bits with Floyd-Steinberg
    // dithering.
    static std::unique_ptr<TGIFImage> NewDocument();
    void NewButtonClick();
    void OpenButtonClick();
    void SaveButtonClick();
    void SaveasMenuClick();
    // Asks whether to save a modified animation; ends the calling command (EAbort) on Cancel and
    // when a Yes did not save it.
    void AskToSaveModified();
    // New without the question: an empty untitled animation with the default settings.
    void ClearDocument();
    // Writes the animation, asking for a name first when askForName; false when the name was not
    // given (the dialog was cancelled), and when the dialog's "Fit under" had the file written as
    // a smaller copy, which leaves the animation itself unsaved.
    bool SaveDocument(bool askForName);
    // The caption names the animation's file and marks unsaved changes.
    void UpdateWindowTitle();
    void DocumentChanged();
    // DocumentChanged for the comment, which leaves the document and its playback as they are.
    void AnimationSettingsChanged();
    void UpdateCommands();
    void WriteAnimation(const std::string& fileName);
    // Writes the animation as WriteAnimation does when its file is at most limit bytes (0: no
    // limit); else the best smaller copy the size search finds (FitGif), whose settings it
    // returns. Fails with ECannotFit, the file untouched, when nothing fits.
    std::optional<AnimationFileAttempt> WriteAnimationFittingUnder(const std::string& fileName, uint64_t limit);
    // Gives a copy of the document the looping extension with the loop count of the window.
    void AddLoopExtension(TGIFImage& image);
    // The size panel's text for a document of this many bytes.
    static QString SizeStatusText(int64_t bytes);

    // ---- Opening files named from outside: the command line and "Recent files" ----
    // A GIF file given first opens as the animation (as Open does); the other files are added as
    // frames (as dropped files are).
    void OpenFiles(const std::vector<std::string>& fileNames);
    // Open with a known name: the save question, then the file replaces the animation.
    void OpenRecentFile(const std::string& fileName);
    void RememberRecentFile(const std::string& fileName);
    // The submenu lists the recent files; those that are gone are greyed out.
    void FillRecentFilesMenu();

    // ---- Frame strip ----
    int PanelCount() const;          // frames in the strip
    int SelectedPanelCount() const;  // frames selected in the strip
    // Shows a frame that is already in the document; index -1 appends its panel.
    TImagePanel* AddFramePanel(TGIFSubImage* frame, const std::string& sourceName, int index);
    void UpdatePanelWidths();
    void ClearSelection();
    void PanelMouseDown(TImagePanel* panel, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void PanelMouseUp(TImagePanel* panel, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void PanelOffsetChanged(TImagePanel* panel);
    // Alt+arrow keys move the current frame within the animation by this many pixels, with Shift
    // by NudgeLargeStep.
    static constexpr int NudgeLargeStep = 10;
    void NudgeCurrentFrame(int dx, int dy);
    void ShowFrameOffset(TGIFSubImage* frame);
    // The delay typed in a panel's own delay line.
    void PanelDelayEdited(TImagePanel* panel, int delay);
    // Ctrl pressed or let go: the picture under the mouse shows whether a drag would move the
    // frame or reorder the strip.
    void ShowDragKindUnderMouse(bool controlHeld);
    // The panels' context-menu handler (the menu itself is PanelContextMenu).
    void ShowPanelContextMenu(TImagePanel* panel);
    std::unique_ptr<TDragObject> PanelStartDrag(TImagePanel* panel);
    void PanelDragOver(TImagePanel* target, TDragObject* source, int x, int y, bool& accept);
    void PanelDragDrop(TImagePanel* target, TDragObject* source, int x, int y);
    void PanelEndDrag(TImagePanel* source, TImagePanel* target, int x, int y);
    // Shows the drop mark at y, or takes it away when it is already shown there.
    void ToggleDropMark(int y);
    void ImagesScrollBoxResize();
    // The strip and every frame panel take the current ListBgColor at once.
    void ListColorChanged();
    // The scale the panels show their pictures at: the zoom in percent, or for "Fit" the one
    // that makes the animation as wide as the strip (never enlarged).
    double StripScale() const;
    // Takes a zoom (TConfiguration::StripZoomFit or a percentage), shows it on the controls and
    // applies it to every panel (UpdatePanelWidths).
    void SetStripZoom(int32_t zoom);
    // Ctrl and the mouse wheel: each notch one step of 25 % in or out.
    void StripZoomWheel(int notches);

    // ---- The keyboard in the strip ----
    // Left and Right (and Up and Down) move to the frame before or after, Home and End to the
    // first and last, with Shift extending the selection; Alt with the arrows moves the current
    // frame within the animation; Space plays and stops; Enter goes to the delay box. False for
    // any other key.
    bool StripKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // Alt with an arrow key moves the current frame by step pixels that way.
    bool NudgeKeyDown(int key, int step);
    // Makes the frame at index the current one (the only one selected), or with extend selects
    // every frame from the anchor of the selection to it.
    void MoveStripCursor(int index, bool extend);
    // Plays when stopped, stops when playing.
    void PlayOrStop();
    // Puts the keyboard in the delay box of the current frame, its number selected.
    void FocusDelayEdit();

    // ---- Frame and animation settings ----
    void ShowFrameSettings();
    void EnableFrameSettings(bool enable);
    // The panel of the current frame, or nullptr when no frame is selected alone.
    TImagePanel* CurrentPanel() const;
    void SetAnimationWidth(int32_t width);
    void SetAnimationHeight(int32_t height);
    void RecalcAnimationSize();
    void LoopsEditChange();
    void LoopsUpDownClick(TUDBtnType button);
    void LoopsEditKeyDown(int key);
    void InfCheckClick();
    void CommentEditChange();
    void LeftEditChange();
    void LeftUpDownClick(TUDBtnType button);
    void LeftEditKeyDown(int key);
    void TopEditChange();
    void TopUpDownClick(TUDBtnType button);
    void TopEditKeyDown(int key);
    void DelayEditChange();
    // With several frames selected the delay box shows their shared delay and sets them all.
    void ShowSelectionDelay();
    void SetSelectionDelay();
    // The status bar says that browsers show a delay of 0 or 1 slower.
    void ShowFastDelayHint();
    void DelayUpDownClick(TUDBtnType button);
    void DelayEditKeyDown(int key);
    void TranspCheckClick();
    void PrevCheckClick();
    void ApplyDelayButtonClick();
    void ApplyTranspButtonClick();

    // ---- Palette view and transparent colour ----
    void EditPaletteColor();
    void TransparentShapeMouseDown(Qt::MouseButton button);
    void PickerColorSelected(TGifPalette* palette, int index);
    // The palette view shows the frame's active colour table; nullptr empties it.
    void ShowFramePalette(TGIFSubImage* frame);
    void HidePickPalette();
    void PickButtonClick();
    void SetPickMode(bool flag);
    // Ends pick mode; unless cancelled, the colour becomes the current frame's transparent colour.
    void FinishPick(TImagePanel* panel, TColor color, bool cancelled);
    void PreviewImageMouseDown(Qt::MouseButton button, QPoint position);
    // The still picture shown while the preview is stopped takes picks as the playing one does.
    void StopImageMouseDown(Qt::MouseButton button, QPoint position);
    // A press on one of the two preview pictures in pick mode: the left button picks the colour
    // shown under the mouse, any other cancels.
    void PickFromPreview(QWidget* image, Qt::MouseButton button, QPoint position);
    void PreviewScrollBoxMouseDown(Qt::MouseButton button);
    void ImagesScrollBoxMouseDown(Qt::MouseButton button);

    // ---- Inserting frames ----
    void AddMenuClick();
    void FilesDropped(const QStringList& fileNames);
    void InsertFiles(const std::vector<std::string>& fileNames);
    void InsertFile(const std::string& fileName);
    // Replaces the animation by the frames of a file, once the file has been read; false, after
    // saying so, when it cannot be read, and the animation stays as it was. A GIF file read whole
    // becomes the animation's file, with its loop count and comment, not modified.
    bool ReplaceWithFile(const std::string& fileName);
    bool ReplaceWithFileFrames(const std::string& fileName);
    // The opened file's name and animation settings become the window's.
    void TakeFileSettings(const std::string& fileName, const TAnimationSettings& settings);
    // The picture in a file, or nullptr after telling the user it cannot be loaded; EAbort when
    // the user cancelled a long read.
    std::unique_ptr<TGraphic> LoadPictureOrSay(const std::string& fileName);
    // Tells the user that a file cannot be loaded.
    static void CannotLoad(const std::string& fileName);
    // The status bar says how much of a GIF file that ended early or is damaged was read.
    void SayIfIncomplete(const std::string& fileName);
    static constexpr int IncompleteFileMessageMilliseconds = 20000;
    // Appends the frames of a picture read from fileName.
    void InsertLoadedPicture(std::unique_ptr<TGraphic> picture, const std::string& fileName);
    // Copies every frame of a GIF picture into the document from index on (-1 = at the end).
    void InsertGifFrames(TGIFImage& source, const std::string& sourceLabel, int index);
    // Inserts a picture that is not a GIF as one frame at index (-1 = at the end), fitted to the
    // animation by the insert mode.
    void InsertPicture(TGraphic& picture, const std::string& sourceLabel, int index);
    // A new one-frame document made from the picture with the reduction of the settings.
    std::unique_ptr<TGIFImage> ConvertPicture(TGraphic& picture);
    TInsertImageMode AskInsertMode(const std::string& fileName);

    // ---- Preview ----
    void PreviewButtonClick();  // Play
    void StopButtonClick();     // Stop
    // The refresh after a change of the document: a playing preview goes on with a new copy from
    // the frame it was showing; a stopped one shows the current frame again.
    void RefreshPreview();
    // While stopped, the preview shows the frame the strip points at (StillFrameIndex) as it
    // appears in the animation: the frames before it drawn under it, transparent pixels over a
    // checkerboard of the preview colour. Nothing when the animation is empty.
    void ShowStillFrame();
    // The current frame; else the first selected one; else the first frame.
    int StillFrameIndex() const;
    // New kept screens for the still picture, over a checkerboard of the background colour; their
    // key screens are composed while the editor is idle.
    void StartStillScreen(TColor background);
    // The kept screens go: the document changed, or is about to go.
    void DropStillScreen();
    // One slice of the idle composition of key screens.
    void FillStillKeyScreens();
    // Whether key screens are still being composed between events.
    bool StillKeyScreensPending() const;
    // The colour a pick on the still picture takes: the checkerboard stands for the preview
    // colour, which is what shows there when the animation plays.
    TColor StillFrameColorAt(QPoint position);
    void SelectPreviewColor(int index);

    // ---- Preview zoom (editor/MainForm_PreviewZoom.cpp) ----
    // The preview's zoom: PreviewZoomFit (the whole animation in view, never enlarged) or a
    // percentage.
    static constexpr int32_t PreviewZoomFit = 0;
    int32_t PreviewZoom = PreviewZoomFit;
    QToolButton* PreviewFitButton = nullptr;
    QToolButton* PreviewActualSizeButton = nullptr;  // 100 %
    QToolButton* PreviewDoubleSizeButton = nullptr;  // 200 %
    QLabel* PreviewZoomLabel = nullptr;
    // The scale the preview shows the animation at.
    double PreviewScale() const;
    void SetPreviewZoom(int32_t zoom);
    // Ctrl and the mouse wheel over the preview: each notch to the next zoom in or out.
    void PreviewZoomWheel(int notches);
    // Sizes both preview pictures to the zoom and centres them in the preview.
    void LayOutPreview();
    // A narrow window leaves out the zoom shown beside the buttons (the Fit button's tip still
    // says it) rather than squeezing the buttons' texts.
    void FitPreviewZoomRow();
    // The animation's pixel under a point of a preview picture.
    QPoint PreviewToAnimation(QPoint position) const;
    void BgColorClick(TPaintBox* swatch);
    void BgColorDblClick(TPaintBox* swatch);
    void BgColorPaint(TPaintBox* swatch, QPainter& painter);

    // ---- Frame editing ----
    void CopyButtonClick();
    void CutButtonClick();
    void PasteButtonClick();
    void DuplicateActionExecute();
    void DelButtonClick();
    void MoveUpActionExecute();
    void MoveDownActionExecute();
    void SelectAllMenuClick();
    void ClipboardTimerTimer();

    // ---- Tools ----
    void OptimizeButtonClick();
    // The optimised animation replaces the document; the strip is made anew: one "Optimized" panel
    // per frame, none selected.
    void ShowOptimizedFrames(std::unique_ptr<TGIFImage> optimized);
    void AviImportMenuClick();
    // Appends the frames of a video file to the animation, as the import dialog chooses; false
    // when it was cancelled.
    bool AviImport(const std::string& fileName);
    // What the import commands of tools/ see of the window.
    QWidget* ImportWindow() override;
    void AppendImportedFrames(TGIFImage& frames, const std::string& sourceLabel) override;
    void ImportedFramesChanged() override;
    int BestVideoQuality() const override { return Reduction == "BEST" ? Quality : 0; }
    void AviExportMenuClick();
    void ExportFramesMenuClick();
    // Writes one exported frame; false only when the user cancelled the overwrite question
    // (ask = true and the file exists), true when written or skipped.
    bool WriteFrame(TGIFSubImage* frame, const std::string& fileName, bool ask);
    void BrowserPreviewButtonClick();
    // Creates the file of the first free name "fvan<n>.gif", n from 1, in the system's temporary
    // folder, empty and readable only by the user, and returns its name.
    static std::string CreateTempFile();
    void TempFilesTimerTimer();
    void DeleteTempFiles();
    void PreferencesMenuClick();

    // ---- Undo history (editor/MainForm_History.cpp) ----
    QAction* UndoAction = nullptr;
    QAction* RedoAction = nullptr;
    QToolButton* UndoButton = nullptr;
    QToolButton* RedoButton = nullptr;
    std::unique_ptr<TEditHistory> History;
    void UndoActionExecute();
    void RedoActionExecute();
    // Steps of these keys merge while the user goes on typing in (or clicking the arrows of) one
    // box: a run of typing is one step.
    enum TStepMergeKey { mkNone = 0, mkLoops, mkComment, mkLeft, mkTop, mkDelay, mkNudge };
    // While a command runs, the changes it makes are gathered into one step of the history,
    // recorded when the outermost such command ends (also when it fails half-way).
    class TStep {
    public:
        TStep(TMainForm& form, const QString& name, int mergeKey = mkNone);
        ~TStep();
        TStep(const TStep&) = delete;
        TStep& operator=(const TStep&) = delete;

    private:
        TMainForm& form_;
    };
    // Nothing is recorded while it lives: changes that make a new history (New, Open) or that
    // bring back a state of it.
    class THistoryPause {
    public:
        explicit THistoryPause(TMainForm& form);
        ~THistoryPause();
        THistoryPause(const THistoryPause&) = delete;
        THistoryPause& operator=(const THistoryPause&) = delete;

    private:
        TMainForm& form_;
    };
    // The step of a run of typing in a number edit.
    TStep TypingStep(const QObject* edit);
    // A step when the window shows something else than the history's current state.
    void RecordStep(const QString& name, int mergeKey = mkNone);
    void RecordUnnamedChange();
    // The animation as it is now starts a new history.
    void ResetHistory();
    // The animation as it is now was saved.
    void HistorySaved();
    void RestoreState(const TEditorState& state);
    // Puts document in place of the one shown and makes the strip anew: a panel per frame, named
    // by names, those at the indices in selected selected; the size boxes follow. Pick mode ends
    // first and the still picture's stepper goes: both reach into the frames of the old document.
    void ReplaceDocument(std::unique_ptr<TGIFImage> document, const std::vector<std::string>& names,
                         const std::vector<int>& selected);
    void RestoreAnimationSettings(const TAnimationSettings& settings);
    TAnimationSettings CurrentAnimationSettings() const;
    std::vector<std::string> CurrentSourceNames() const;
    // ---- Whole-animation operations (the Animation menu below Optimize) ----
    // Computes the changed animation from the current one; reports progress through feedback,
    // which throws EAbort when the user cancels.
    using TAnimationChange = std::function<Animation(const Animation& current, const OperationFeedback& feedback)>;
    // Every operation goes through here: the change is computed on a copy while the progress
    // window offers Cancel, so an error or a cancel leaves the animation as it was; the result
    // then replaces the animation and shows in the strip and the preview. stepName names the
    // change for the user ("Resize", "Reverse", ...).
    void ApplyAnimationChange(const QString& stepName, const TAnimationChange& change);
    // Makes the window edit this animation: the document, the strip (source names and selection
    // kept where the frames can still be told apart, else named changeName), the size boxes, the
    // settings panel.
    void ShowAnimation(const Animation& animation, const std::string& changeName);
    // The frames an operation that can work on part of the animation works on: the selected
    // ones when more than one is selected, else none, which means every frame.
    std::vector<int> OperationSelection() const;
    void ResizeMenuClick();
    void CropMenuClick();
    void AutoCropMenuClick();
    void RotateMenuClick(int degreesClockwise);
    void FlipHorizontalMenuClick();
    void FlipVerticalMenuClick();
    void ReverseMenuClick();
    void YoyoMenuClick();
    void ChangeSpeedMenuClick();
    void ReduceFrameRateMenuClick();
    void RemoveDuplicatesMenuClick();
    QAction* ResizeMenu = nullptr;
    QAction* CropMenu = nullptr;
    QAction* AutoCropMenu = nullptr;
    QMenu* RotateMenu = nullptr;
    QAction* RotateRightMenu = nullptr;  // 90 degrees clockwise
    QAction* RotateLeftMenu = nullptr;   // 90 degrees anticlockwise
    QAction* Rotate180Menu = nullptr;
    QAction* FlipHorizontalMenu = nullptr;
    QAction* FlipVerticalMenu = nullptr;
    QAction* ReverseMenu = nullptr;
    QAction* YoyoMenu = nullptr;
    QAction* ChangeSpeedMenu = nullptr;
    QAction* ReduceFrameRateMenu = nullptr;
    QAction* RemoveDuplicatesMenu = nullptr;

    // ---- Screen recording (editor/MainForm_Recording.cpp) ----
    QAction* RecordScreenMenu = nullptr;
    QToolButton* RecordScreenButton = nullptr;
    TRecorderSettings RecorderSettings;
    // Opens the recorder window, or brings it back.
    void RecordScreenMenuClick();
    // Puts the frames of a recording into the animation (TRecordingHost::InsertRecording).
    void InsertRecording(TGIFImage& frames);

    // ---- Help ----
    void ContentsMenuClick();
    void FeedbackMenuClick();
    void ForumsMenuClick();
    void AboutMenuClick();

signals:
    // The window has accepted to close: the application ends.
    void FormClosed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();

    // Building the window's composition.
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void CreateRightColumn();
    QGroupBox* CreateGeneralSettingsGroup();
    QGroupBox* CreateFrameSettingsGroup();
    QGroupBox* CreatePaletteGroup();
    void CreateFramePaletteView();
    void CreateLeftArea();
    QGroupBox* CreatePreviewGroup();
    void CreatePreviewZoomControls(QWidget* strip);
    QGroupBox* CreateFramesGroup();
    void CreateTimers();
    void CreateHistory();
    // The whole-animation operations in the Animation menu and, those that work on the
    // selection, in the frames' context menu.
    void CreateAnimationOperations(QMenu* animationMenu);
    void UpdateAnimationCommands();
    // What the progress window names while an operation runs.
    std::string AnimationLabel() const;
    void WireControls();
    void EmbedUpDowns();

    // Window bounds.
    TRect CurrentBounds() const;
    void ApplyBounds(const TRect& bounds);
    int PreviewAreaHeight() const;
    void ApplyPreviewHeight();

    // The size panel of the status bar. A long animation is measured in steps between events, so
    // that an edit never waits for every frame to be compressed again.
    void MeasureDocumentSize();
    void MeasureDocumentSizeStep();
    std::unique_ptr<TDocumentSizeMeter> sizeMeter_;
    QTimer* sizeTimer_ = nullptr;

    // The file name "Export frames" was last given.
    std::string exportFramesFileName_;

    // Gives the preview a new copy of the document, with the loop count, to play: from the first
    // frame, or from where an earlier copy's play stood.
    void AssignPreviewCopy(const TPlaybackPosition& playedTo = {});
    // Where the preview's copy plays, or where its play ended; frame -1 without one.
    TPlaybackPosition PreviewPosition() const;
    // The colour the preview's colour dialog was last left with.
    TColor bgColorDialogColor_ = 0;
    // The folder "Add frames" opened last.
    std::string addOpenFolder_;

    // The key handler of a number edit, or nullptr for any other control.
    using TKeyDownHandler = void (TMainForm::*)(int key);
    TKeyDownHandler KeyDownHandler(const QObject* edit) const;
    // A key press is being delivered to a number edit; its DocumentChanged follows it.
    bool deliveringKey_ = false;
    // The frame the keyboard moves from, and the one a Shift selection stretches from.
    int stripCursor_ = -1;
    int selectionAnchor_ = -1;
    // The frame the still picture was composed for; -1 when it holds what Stop took from the
    // playing preview, or nothing.
    int stillFrameShown_ = -1;
    // The screens composed for the still picture (see ShowStillFrame), and the timer that fills
    // their key screens between events.
    std::unique_ptr<TStillScreens> stillScreens_;
    QTimer* stillFillTimer_ = nullptr;
    // While a repeated key moves the selection, the still picture is composed once the event loop
    // is idle again, for the frame the repeats ended on: work never queues behind a held key.
    bool deferStillFrame_ = false;
    QTimer* stillFrameTimer_ = nullptr;
    bool destroyed_ = false;
    // The undo history's bookkeeping: nesting of TStep, the outermost step's name and merge key,
    // and nesting of THistoryPause.
    int stepDepth_ = 0;
    QString stepName_;
    int stepMergeKey_ = mkNone;
    int historyPauses_ = 0;
    bool shownOnce_ = false;
    int32_t previewHeightSetting_ = 93;
    // Bounds while the window was last in its normal state (the window system may report the
    // maximised state after the maximised size).
    TRect lastNormalBounds_;
};
