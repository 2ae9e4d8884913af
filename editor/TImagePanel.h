#pragma once

#include "platform/Color.h"
#include "platform/Geometry.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QTimer;
class TCanvas;
class TDragObject;
class TGIFGraphicControlExtension;
class TGIFSubImage;
class TPanelPicture;

// One frame in the strip: its position in the animation, the name of the file it came from, and
// the frame drawn at its offset in a picture as large as the animation.
//
// The panel only reports what the mouse does; the main window decides what that means for the
// selection and the document. As in any film strip, a press anywhere on the panel selects it and
// dragging it (title, picture or face) reorders the strip. Ctrl+drag on the picture moves the
// frame within the animation instead, in the animation's pixels whatever the zoom; the cursor
// shows which of the two a drag will do. Under the picture the panel shows the frame's delay,
// which a double-click edits in place. Pick mode turns presses into colour picks instead.
class TImagePanel : public QWidget {
    Q_OBJECT
public:
    explicit TImagePanel(QWidget* parent = nullptr);
    ~TImagePanel() override;

    // Fixed layout, in pixels.
    static constexpr int OuterMargin = 3;
    static constexpr int PictureLeft = 6;
    // Space the panel adds around the title, the picture and the delay line: panel height =
    // title + picture + delay line + this.
    static constexpr int ExtraHeight = 14;
    // How far the mouse must move, with the button held on the panel, before a drag starts.
    static constexpr int DragThreshold = 5;

    int Number() const { return number_; }
    void SetNumber(int number);
    const std::string& SourceName() const { return sourceName_; }
    const std::string& ShortName() const { return shortName_; }
    void SetSourceName(const std::string& name);
    bool Selected() const { return selected_; }
    void SetSelected(bool selected);
    bool PickMode() const { return pickMode_; }
    void SetPickMode(bool flag);
    int PictureWidth() const { return pictureWidth_; }
    int PictureHeight() const { return pictureHeight_; }
    void SetPictureWidth(int width);
    void SetPictureHeight(int height);
    // Height of the title strip (one line of its font).
    int TitleHeight() const;
    // Height of the line under the picture that shows the delay (one line of the panel's font).
    int DelayLineHeight() const;
    // Where the delay line is, in the panel's coordinates.
    QRect DelayLineRect() const;
    // The text of the delay line: milliseconds first, as people think of them, then the
    // hundredths of a second the file stores ("40 ms · 4/100 s").
    static QString DelayText(int hundredths);
    // The strip's zoom: the picture is shown at this scale (1 = every pixel as one pixel).
    void SetZoom(double scale);
    // The picture is drawn again (when next shown).
    void RedrawPicture();
    // The strip's colour changed: the margin is painted again.
    void ListColorChanged();

    // The frame shown; owned by the document.
    TGIFSubImage* Frame = nullptr;
    // The frame's size when the panel was made; the frame is drawn into this rectangle.
    int DrawWidth = 0;
    int DrawHeight = 0;
    // While Ctrl+drag moves the frame: where the picture was pressed (in the animation's pixels)
    // and where the frame was then.
    bool OffsetDragging = false;
    QPoint OffsetDragStart;
    QPoint OffsetAtDragStart;

    QLabel* TitleLabel = nullptr;
    TPanelPicture* PictureImage = nullptr;

    // ---- Frame settings, all through the frame's graphic control extension ----
    // The frame's control extension, made (disposal 3, restore previous) when it has none.
    TGIFGraphicControlExtension& EnsureControlExtension();
    int GetDelay();
    void SetDelay(int delay);
    bool GetTransparent();
    void SetTransparent(bool transparent);
    int GetTransparentIndex();
    void SetTransparentIndex(int index);
    TColor GetTransparentColor();
    void SetTransparentColor(TColor color);
    int GetDisposal();
    void SetDisposal(int disposal);

    // ---- Events, set by the main window ----
    using TMouseHandler = std::function<void(TImagePanel* panel, Qt::MouseButton button,
                                             Qt::KeyboardModifiers shift, int x, int y)>;
    // A left press anywhere on the panel, and a release that ended no drag (a click).
    TMouseHandler OnMouseDown;
    TMouseHandler OnMouseUp;
    // Ctrl+drag moved the frame; it is reported once, when the button is released.
    std::function<void(TImagePanel* panel)> OnOffsetChanged;
    // The delay typed in the panel's own delay box (Enter or leaving the box), 0 to the longest a
    // GIF stores.
    std::function<void(TImagePanel* panel, int hundredths)> OnDelayEdited;
    std::function<void(TImagePanel* panel, TColor color, bool cancelled)> OnPickColor;
    std::function<void(TImagePanel* panel)> OnContextMenu;
    // Drag and drop inside the window: the panel a drag starts from makes the drag object; the
    // panel under the mouse is asked whether it accepts it and gets the drop; the source hears
    // how the drag ended (target nullptr when it was cancelled or dropped where nobody accepts).
    std::function<std::unique_ptr<TDragObject>(TImagePanel* panel)> OnStartDrag;
    std::function<void(TImagePanel* target, TDragObject* source, int x, int y, bool& accept)> OnDragOver;
    std::function<void(TImagePanel* target, TDragObject* source, int x, int y)> OnDragDrop;
    std::function<void(TImagePanel* source, TImagePanel* target, int x, int y)> OnEndDrag;

    // Starts dragging this panel, as moving the mouse on the held panel does.
    void BeginDrag();
    bool Dragging() const { return drag_ != nullptr; }

    // The delay line shows the frame's delay again (after it changed elsewhere).
    void DelayChanged();
    // Opens the delay box in place of the delay line, as a double-click on it does.
    void BeginDelayEdit();
    // The open delay box, or nullptr.
    QLineEdit* DelayEditor() const { return delayEditor_; }

    // The cursor over the picture tells what a drag does: the move cursor while Ctrl is held.
    void ShowDragKind(Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DrawPicture(TCanvas& canvas);
    void DrawShownPicture(TCanvas& canvas);
    // The rectangle of the picture the frame is drawn into.
    TRect FrameArea() const;
    void FitHeight();
    void PlaceTitle();
    void UpdateTitleColors();
    bool TitleEvent(QEvent* event);
    bool PictureEvent(QEvent* event);
    void PictureMouseDown(const QMouseEvent& event);
    void PictureMouseMove(const QMouseEvent& event);
    void PictureMouseUp(const QMouseEvent& event);
    bool InFrameArea(int x, int y) const;
    // The press, move and release of a click or a reorder drag, wherever on the panel they fall.
    void ReorderPress(const QMouseEvent& event);
    void ReorderMove(const QMouseEvent& event);
    void ReorderRelease(const QMouseEvent& event);
    void FinishDelayEdit(bool accept);
    void PlaceDelayEditor();

    // Drag and drop.
    void DragMove(const QPoint& globalPosition);
    void FinishDrag(const QPoint& globalPosition, bool dropped);
    TImagePanel* PanelAt(const QPoint& globalPosition) const;
    void AutoScroll();

    int number_ = 0;
    std::string sourceName_;
    std::string shortName_;
    bool selected_ = false;
    bool pickMode_ = false;
    int pictureWidth_ = 0;
    int pictureHeight_ = 0;

    std::unique_ptr<TDragObject> drag_;
    QPointer<TImagePanel> dragTarget_;  // the panel that accepted the drag last, if any
    QPoint dragGlobal_;
    QTimer* scrollTimer_ = nullptr;
    // A left press on the panel that may still become a click or a drag, and where it was.
    bool pressed_ = false;
    QPoint pressGlobal_;
    QLineEdit* delayEditor_ = nullptr;
};
