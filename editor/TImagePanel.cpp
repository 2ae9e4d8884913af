#include "editor/TImagePanel.h"

#include "editor/Cursors.h"
#include "editor/FrameOffsetLimits.h"
#include "editor/ListBgColor.h"
#include "editor/TImagePanelDragObject.h"
#include "editor/TPanelPicture.h"
#include "gif/TGIFColorMap.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFSubImage.h"
#include "imaging/FrameFacts.h"
#include "platform/Checkerboard.h"
#include "platform/TCanvas.h"
#include "platform/ui/WidgetColors.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {
// The title starts right of a two-digit number.
constexpr int TitleTop = 5;
constexpr int TitleGapAfterNumber = 7;
constexpr int TitleRightMargin = 5;
constexpr int MinTitleHeight = 13;
// Dragging near the top or bottom edge of the strip scrolls it, so a frame can be taken anywhere
// in a long animation.
constexpr int AutoScrollZone = 16;
constexpr int AutoScrollStep = 20;
constexpr int AutoScrollInterval = 40;
// The delay line sits just below the picture's outline.
constexpr int DelayLineGap = 2;
constexpr int MillisecondsPerHundredth = 10;

std::string WithoutFolder(const std::string& name)
{
    const size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}
}  // namespace

TImagePanel::TImagePanel(QWidget* parent) : QWidget(parent)
{
    // The panel paints every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);

    TitleLabel = new QLabel(this);
    TitleLabel->setObjectName("TitleLabel");
    TitleLabel->setAutoFillBackground(true);
    TitleLabel->setTextFormat(Qt::PlainText);
    TitleLabel->setContentsMargins(2, 0, 2, 0);
    TitleLabel->installEventFilter(this);

    PictureImage = new TPanelPicture(this);
    PictureImage->setObjectName("PictureImage");
    PictureImage->OnDraw = [this](TCanvas& canvas) { DrawPicture(canvas); };
    PictureImage->OnDrawShown = [this](TCanvas& canvas) { DrawShownPicture(canvas); };
    PictureImage->installEventFilter(this);
    // Moving over the picture shows, by the cursor, whether a drag would reorder or move the frame.
    PictureImage->setMouseTracking(true);
    PictureImage->setToolTip("Drag to reorder the frames; Ctrl+drag to move this frame within the animation");

    UpdateTitleColors();
    resize(width(), TitleHeight() + ExtraHeight);
    PlaceTitle();
}

TImagePanel::~TImagePanel()
{
    // Nothing may call back into the window while the panel goes away.
    OnMouseDown = nullptr;
    OnMouseUp = nullptr;
    OnOffsetChanged = nullptr;
    OnDelayEdited = nullptr;
    OnPickColor = nullptr;
    OnContextMenu = nullptr;
    OnStartDrag = nullptr;
    OnDragOver = nullptr;
    OnDragDrop = nullptr;
    OnEndDrag = nullptr;
    if (drag_) {
        drag_.reset();
        QApplication::restoreOverrideCursor();
    }
    PictureImage->OnDraw = nullptr;
    PictureImage->OnDrawShown = nullptr;
}

// ---- Properties ----

void TImagePanel::SetNumber(int number)
{
    number_ = number;
    // A longer number moves the title to the right, so that no digit is hidden under it.
    PlaceTitle();
    update();
}

void TImagePanel::SetSourceName(const std::string& name)
{
    sourceName_ = name;
    shortName_ = WithoutFolder(name);
    TitleLabel->setText(QString::fromStdString(shortName_));
    TitleLabel->setToolTip(QString::fromStdString(sourceName_));
    RedrawPicture();
    update();
}

void TImagePanel::SetSelected(bool selected)
{
    if (selected_ == selected) {
        return;
    }
    selected_ = selected;
    UpdateTitleColors();
}

void TImagePanel::UpdateTitleColors()
{
    QPalette pal = TitleLabel->palette();
    pal.setColor(QPalette::Window, ToQColor(selected_ ? clActiveCaption : clInactiveCaption));
    pal.setColor(QPalette::WindowText, ToQColor(clCaptionText));
    TitleLabel->setPalette(pal);
}

void TImagePanel::SetPickMode(bool flag)
{
    pickMode_ = flag;
    const QCursor cursor = flag ? ApplicationCursor(crPick) : QCursor(Qt::ArrowCursor);
    for (QWidget* widget : {static_cast<QWidget*>(this), static_cast<QWidget*>(TitleLabel),
                            static_cast<QWidget*>(PictureImage)}) {
        if (flag) {
            widget->setCursor(cursor);
        } else {
            widget->unsetCursor();
        }
    }
}

void TImagePanel::SetPictureWidth(int width)
{
    pictureWidth_ = width;
    PictureImage->SetPictureSize(width, pictureHeight_);
    RedrawPicture();
}

void TImagePanel::SetPictureHeight(int height)
{
    pictureHeight_ = height;
    PictureImage->SetPictureSize(pictureWidth_, height);
    FitHeight();
    RedrawPicture();
}

void TImagePanel::SetZoom(double scale)
{
    PictureImage->SetScale(scale);
    FitHeight();
}

// The panel is as tall as its title, its picture as shown and its delay line, plus its margins.
void TImagePanel::FitHeight()
{
    resize(width(), TitleHeight() + PictureImage->height() + DelayLineHeight() + ExtraHeight);
}

int TImagePanel::DelayLineHeight() const { return fontMetrics().height(); }

QRect TImagePanel::DelayLineRect() const
{
    const QRect picture = PictureImage->geometry();
    return QRect(PictureLeft, picture.bottom() + 1 + DelayLineGap, std::max(0, width() - PictureLeft - TitleRightMargin),
                 DelayLineHeight());
}

QString TImagePanel::DelayText(int hundredths)
{
    return QStringLiteral("%1 ms \u00B7 %2/100 s").arg(hundredths * MillisecondsPerHundredth).arg(hundredths);
}

int TImagePanel::TitleHeight() const
{
    return std::max(MinTitleHeight, TitleLabel->fontMetrics().height());
}

void TImagePanel::RedrawPicture() { PictureImage->Invalidate(); }

void TImagePanel::ListColorChanged() { update(); }

// The face of the panel behind the frame, then the frame at its offset. A frame that cannot be
// drawn leaves the face showing; the strip must stay usable whatever the frame holds.
void TImagePanel::DrawPicture(TCanvas& canvas)
{
    canvas.Brush.Color = clBtnFace;
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.FillRect(canvas.ClipRect());
    if (Frame == nullptr) {
        return;
    }
    // The frame at its offset, as large as it was when the panel was made, without its
    // transparency: the bitmap holds every pixel the frame holds, and a colour pick reads it.
    try {
        Frame->DrawFrame(canvas, FrameArea(), false);
    } catch (...) {
        // Painting cannot report; the face stays.
    }
}

TRect TImagePanel::FrameArea() const
{
    return TRect{Frame->FrameLeft(), Frame->FrameTop(), Frame->FrameLeft() + DrawWidth, Frame->FrameTop() + DrawHeight};
}

// What the strip shows: the same frame through its transparency, over a light checkerboard, so
// that transparent pixels are seen as such rather than in whatever colour they hold.
void TImagePanel::DrawShownPicture(TCanvas& canvas)
{
    canvas.Brush.Color = clBtnFace;
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.FillRect(canvas.ClipRect());
    if (Frame == nullptr) {
        return;
    }
    FillCheckerboard(canvas, FrameArea(), CheckerboardLight, CheckerboardDark);
    try {
        Frame->DrawFrame(canvas, FrameArea(), true);
    } catch (...) {
        // Painting cannot report; the checkerboard stays.
    }
}

// ---- Layout and painting ----

void TImagePanel::PlaceTitle()
{
    const int numberWidth = std::max(fontMetrics().horizontalAdvance(QStringLiteral("00")),
                                     fontMetrics().horizontalAdvance(QString::number(number_)));
    const int left = numberWidth + TitleGapAfterNumber;
    TitleLabel->setGeometry(left, TitleTop, std::max(0, width() - left - TitleRightMargin), TitleHeight());
    PictureImage->move(PictureLeft, TitleHeight() + 8);
    PlaceDelayEditor();
}

void TImagePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceTitle();
}

void TImagePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(ListBgColor));

    // The raised face, right and bottom edges included.
    const QRect face(QPoint(OuterMargin, OuterMargin), QPoint(width() - 4, height() - 4));
    painter.fillRect(face, ToQColor(clBtnFace));
    painter.setPen(ToQColor(clBtnHighlight));
    painter.drawLine(face.bottomLeft(), face.topLeft());
    painter.drawLine(face.topLeft(), face.topRight());
    painter.setPen(ToQColor(clBtnShadow));
    painter.drawLine(face.topRight(), face.bottomRight());
    painter.drawLine(face.bottomRight(), face.bottomLeft());

    painter.setPen(ToQColor(clWindowText));
    painter.drawText(QRect(face.left() + 2, face.top() + 2, TitleLabel->x() - face.left() - 2, TitleHeight()),
                     Qt::AlignLeft | Qt::AlignTop, QString::number(number_));

    // A one-pixel outline just outside the picture.
    const QRect picture = PictureImage->geometry();
    painter.setPen(ToQColor(clWindowText));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(picture.left() - 1, picture.top() - 1, picture.width() + 1, picture.height() + 1);

    // Read without making a control extension: painting never changes the frame.
    if (Frame != nullptr && Frame->ControlExtension() != nullptr) {
        painter.drawText(DelayLineRect(), Qt::AlignLeft | Qt::AlignVCenter,
                         DelayText(Frame->ControlExtension()->DelayTime()));
    }
}

// ---- Frame settings ----

TGIFGraphicControlExtension& TImagePanel::EnsureControlExtension()
{
    if (TGIFGraphicControlExtension* extension = Frame->ControlExtension()) {
        return *extension;
    }
    // A frame without a control extension is shown, and later written, as restoring what it
    // covered.
    auto extension = std::make_unique<TGIFGraphicControlExtension>(Frame);
    extension->SetDisposalMethod(3);
    TGIFGraphicControlExtension* made = extension.get();
    Frame->ExtensionItems().AppendItem(extension.release());
    return *made;
}

int TImagePanel::GetDelay() { return EnsureControlExtension().DelayTime(); }
void TImagePanel::SetDelay(int delay)
{
    EnsureControlExtension().SetDelayTime(delay);
    DelayChanged();
}

void TImagePanel::DelayChanged() { update(DelayLineRect()); }
bool TImagePanel::GetTransparent() { return EnsureControlExtension().TransparentColorFlag(); }
void TImagePanel::SetTransparent(bool transparent) { EnsureControlExtension().SetTransparentColorFlag(transparent); }
int TImagePanel::GetTransparentIndex() { return EnsureControlExtension().TransparentColorIndex(); }
void TImagePanel::SetTransparentIndex(int index) { EnsureControlExtension().SetTransparentColorIndex(index); }
int TImagePanel::GetDisposal() { return EnsureControlExtension().DisposalMethod(); }
void TImagePanel::SetDisposal(int disposal) { EnsureControlExtension().SetDisposalMethod(disposal); }

TColor TImagePanel::GetTransparentColor()
{
    const int index = GetTransparentIndex();
    const TGIFColorMap& table = Frame->ActiveTable();
    // A frame without colours has no transparent colour to show; black stands in.
    if (table.EntryCount() == 0) {
        return clBlack;
    }
    return table.ColorAt(index);
}

void TImagePanel::SetTransparentColor(TColor color) { EnsureControlExtension().SetTransparentByColor(color); }

// ---- Mouse on the panel's body ----

void TImagePanel::mousePressEvent(QMouseEvent* event)
{
    if (pickMode_) {
        if (event->button() != Qt::LeftButton && OnPickColor) {
            OnPickColor(this, 0, true);
        }
        return;
    }
    ReorderPress(*event);
}

void TImagePanel::mouseMoveEvent(QMouseEvent* event) { ReorderMove(*event); }

void TImagePanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (pickMode_) {
        return;
    }
    ReorderRelease(*event);
}

void TImagePanel::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!pickMode_ && event->button() == Qt::LeftButton && DelayLineRect().contains(event->position().toPoint())) {
        BeginDelayEdit();
        return;
    }
    mousePressEvent(event);
}

bool TImagePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TitleLabel) {
        return TitleEvent(event);
    }
    if (watched == PictureImage) {
        return PictureEvent(event);
    }
    if (watched == delayEditor_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        FinishDelayEdit(false);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Clicking and dragging to reorder, wherever on the panel ----

// A left press selects (the window decides how); a right press opens the context menu.
void TImagePanel::ReorderPress(const QMouseEvent& event)
{
    if (drag_) {
        return;
    }
    if (event.button() == Qt::LeftButton) {
        pressed_ = true;
        pressGlobal_ = event.globalPosition().toPoint();
        if (OnMouseDown) {
            const QPoint at = mapFromGlobal(pressGlobal_);
            OnMouseDown(this, event.button(), event.modifiers(), at.x(), at.y());
        }
    } else if (event.button() == Qt::RightButton && OnContextMenu) {
        OnContextMenu(this);
    }
}

void TImagePanel::ReorderMove(const QMouseEvent& event)
{
    const QPoint global = event.globalPosition().toPoint();
    if (drag_) {
        DragMove(global);
        return;
    }
    if (!pressed_ || pickMode_ || !event.buttons().testFlag(Qt::LeftButton)) {
        return;
    }
    if (std::abs(global.x() - pressGlobal_.x()) > DragThreshold ||
        std::abs(global.y() - pressGlobal_.y()) > DragThreshold) {
        BeginDrag();
        DragMove(global);
    }
}

// The release that ends a drag belongs to the drag, not to the selection; any other is a click.
void TImagePanel::ReorderRelease(const QMouseEvent& event)
{
    if (drag_) {
        if (event.button() == Qt::LeftButton) {
            FinishDrag(event.globalPosition().toPoint(), true);
        }
        return;
    }
    // Only the release of a press made here is a click: not the release after a colour pick, nor
    // the one after the double-click that opened the delay box (which keeps the keyboard).
    if (event.button() == Qt::LeftButton) {
        if (!pressed_) {
            return;
        }
        pressed_ = false;
    }
    if (OnMouseUp) {
        const QPoint at = mapFromGlobal(event.globalPosition().toPoint());
        OnMouseUp(this, event.button(), event.modifiers(), at.x(), at.y());
    }
}

// ---- Mouse on the title ----

bool TImagePanel::TitleEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        mousePressEvent(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseMove:
        ReorderMove(*static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseButtonRelease:
        mouseReleaseEvent(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::KeyPress:
        if (drag_ && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            FinishDrag(dragGlobal_, false);
            return true;
        }
        return false;
    default:
        return false;
    }
}

// ---- Mouse on the picture: reordering, Ctrl+drag moving the frame, picking a colour ----

bool TImagePanel::InFrameArea(int x, int y) const
{
    return Frame != nullptr && x >= Frame->FrameLeft() && x <= Frame->FrameLeft() + Frame->FrameWidth() &&
           y >= Frame->FrameTop() && y <= Frame->FrameTop() + Frame->FrameHeight();
}

void TImagePanel::ShowDragKind(Qt::KeyboardModifiers modifiers)
{
    if (pickMode_) {
        return;
    }
    if (modifiers.testFlag(Qt::ControlModifier) || OffsetDragging) {
        PictureImage->setCursor(Qt::SizeAllCursor);
    } else {
        PictureImage->unsetCursor();
    }
}

bool TImagePanel::PictureEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        PictureMouseDown(*static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseMove:
        PictureMouseMove(*static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseButtonRelease:
        PictureMouseUp(*static_cast<QMouseEvent*>(event));
        return true;
    default:
        return false;
    }
}

void TImagePanel::PictureMouseDown(const QMouseEvent& event)
{
    const QPoint at = PictureImage->ToPicture(event.position());
    const bool left = event.button() == Qt::LeftButton;
    if (pickMode_) {
        if (!left) {
            if (OnPickColor) {
                OnPickColor(this, 0, true);
            }
            return;
        }
        if (InFrameArea(at.x(), at.y())) {
            const QImage& bitmap = PictureImage->Bitmap();
            if (bitmap.valid(at) && OnPickColor) {
                const QRgb rgb = bitmap.pixel(at);
                OnPickColor(this, RGBColor(qRed(rgb), qGreen(rgb), qBlue(rgb)), false);
            }
        }
        return;
    }
    // Ctrl+drag on the frame moves it; a Ctrl click that moves nothing stays a Ctrl click, which
    // adds the panel to the selection (see PictureMouseUp).
    if (left && event.modifiers().testFlag(Qt::ControlModifier) && !drag_ && InFrameArea(at.x(), at.y())) {
        OffsetDragging = true;
        OffsetDragStart = at;
        OffsetAtDragStart = QPoint(Frame->FrameLeft(), Frame->FrameTop());
        ShowDragKind(event.modifiers());
        return;
    }
    ReorderPress(event);
}

// The frame follows the mouse in the animation's pixels: the distance from the press, through the
// zoom, added to where the frame was, so that rounding never adds up along the way.
void TImagePanel::PictureMouseMove(const QMouseEvent& event)
{
    if (!OffsetDragging) {
        if (!event.buttons().testFlag(Qt::LeftButton)) {
            ShowDragKind(event.modifiers());
        }
        ReorderMove(event);
        return;
    }
    if (!event.buttons().testFlag(Qt::LeftButton) || Frame == nullptr) {
        return;
    }
    const QPoint at = PictureImage->ToPicture(event.position());
    const QRect frame(Frame->FrameLeft(), Frame->FrameTop(), Frame->FrameWidth(), Frame->FrameHeight());
    const QPoint offset = OffsetWithinScreen(OffsetAtDragStart + at - OffsetDragStart, frame, PictureImage->PictureSize());
    if (offset == frame.topLeft()) {
        return;
    }
    Frame->SetFrameBounds(offset.x(), offset.y(), Frame->FrameWidth(), Frame->FrameHeight());
    RedrawPicture();
}

void TImagePanel::PictureMouseUp(const QMouseEvent& event)
{
    if (!OffsetDragging) {
        if (!pickMode_) {
            ReorderRelease(event);
        }
        return;
    }
    if (event.button() != Qt::LeftButton) {
        return;
    }
    OffsetDragging = false;
    ShowDragKind(event.modifiers());
    const bool moved = Frame != nullptr && QPoint(Frame->FrameLeft(), Frame->FrameTop()) != OffsetAtDragStart;
    if (moved) {
        if (OnOffsetChanged) {
            OnOffsetChanged(this);
        }
        return;
    }
    const QPoint at = mapFromGlobal(event.globalPosition().toPoint());
    if (OnMouseDown) {
        OnMouseDown(this, event.button(), event.modifiers(), at.x(), at.y());
    }
    if (OnMouseUp) {
        OnMouseUp(this, event.button(), event.modifiers(), at.x(), at.y());
    }
}

// ---- The delay box in place ----

void TImagePanel::BeginDelayEdit()
{
    if (delayEditor_ != nullptr || Frame == nullptr) {
        return;
    }
    delayEditor_ = new QLineEdit(this);
    delayEditor_->setObjectName("PanelDelayEdit");
    // Digits only; a number past the longest delay a GIF stores becomes that delay, as in the delay
    // box.
    delayEditor_->setValidator(new QIntValidator(0, std::numeric_limits<int>::max(), delayEditor_));
    delayEditor_->setToolTip("Delay in hundredths of a second; Enter sets it, Esc leaves it");
    delayEditor_->setText(QString::number(GetDelay()));
    PlaceDelayEditor();
    delayEditor_->installEventFilter(this);
    connect(delayEditor_, &QLineEdit::editingFinished, this, [this] { FinishDelayEdit(true); });
    delayEditor_->show();
    delayEditor_->selectAll();
    delayEditor_->setFocus(Qt::OtherFocusReason);
}

// Over the delay line, as wide as the longest delay needs.
void TImagePanel::PlaceDelayEditor()
{
    if (delayEditor_ == nullptr) {
        return;
    }
    QRect line = DelayLineRect();
    line.setWidth(std::min(line.width(), delayEditor_->fontMetrics().horizontalAdvance(QStringLiteral("0000000000"))));
    delayEditor_->setGeometry(line);
}

void TImagePanel::FinishDelayEdit(bool accept)
{
    QLineEdit* editor = delayEditor_;
    if (editor == nullptr) {
        return;
    }
    // Closed first: reporting the delay may replace the panels, and leaving the box (focus
    // moving away as it hides) must not report it twice.
    delayEditor_ = nullptr;
    editor->removeEventFilter(this);
    editor->hide();
    editor->deleteLater();
    bool number = false;
    const int typed = editor->text().toInt(&number);
    if (accept && number && typed >= 0 && OnDelayEdited) {
        OnDelayEdited(this, std::min(typed, LongestStoredDelay));
    }
}

// ---- Drag and drop ----

void TImagePanel::BeginDrag()
{
    if (drag_) {
        return;
    }
    if (OnStartDrag) {
        drag_ = OnStartDrag(this);
    }
    if (!drag_) {
        drag_ = std::make_unique<TDragObject>(this);
    }
    dragTarget_ = nullptr;
    QApplication::setOverrideCursor(Qt::ForbiddenCursor);
    TitleLabel->grabKeyboard();
    if (scrollTimer_ == nullptr) {
        scrollTimer_ = new QTimer(this);
        scrollTimer_->setInterval(AutoScrollInterval);
        connect(scrollTimer_, &QTimer::timeout, this, &TImagePanel::AutoScroll);
    }
    scrollTimer_->start();
}

TImagePanel* TImagePanel::PanelAt(const QPoint& globalPosition) const
{
    QWidget* client = parentWidget();
    if (client == nullptr) {
        return nullptr;
    }
    // Only what shows through the strip's window counts: panels scrolled out of view are not
    // under the mouse.
    if (QWidget* viewport = client->parentWidget()) {
        if (!viewport->rect().contains(viewport->mapFromGlobal(globalPosition))) {
            return nullptr;
        }
    }
    for (QWidget* widget = client->childAt(client->mapFromGlobal(globalPosition)); widget != nullptr && widget != client;
         widget = widget->parentWidget()) {
        if (auto* panel = qobject_cast<TImagePanel*>(widget)) {
            return panel;
        }
    }
    return nullptr;
}

void TImagePanel::DragMove(const QPoint& globalPosition)
{
    dragGlobal_ = globalPosition;
    TImagePanel* target = PanelAt(globalPosition);
    bool accept = false;
    if (target != nullptr && target->OnDragOver) {
        accept = true;
        const QPoint at = target->mapFromGlobal(globalPosition);
        target->OnDragOver(target, drag_.get(), at.x(), at.y(), accept);
    }
    dragTarget_ = accept ? target : nullptr;
    QApplication::changeOverrideCursor(accept ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
}

void TImagePanel::FinishDrag(const QPoint& globalPosition, bool dropped)
{
    if (dropped) {
        DragMove(globalPosition);
    }
    scrollTimer_->stop();
    TitleLabel->releaseKeyboard();
    QApplication::restoreOverrideCursor();
    std::unique_ptr<TDragObject> drag = std::move(drag_);
    TImagePanel* target = dropped ? dragTarget_.data() : nullptr;
    dragTarget_ = nullptr;
    if (target != nullptr && target->OnDragDrop) {
        const QPoint at = target->mapFromGlobal(globalPosition);
        target->OnDragDrop(target, drag.get(), at.x(), at.y());
    }
    if (OnEndDrag) {
        const QPoint at = mapFromGlobal(globalPosition);
        OnEndDrag(this, target, at.x(), at.y());
    }
}

void TImagePanel::AutoScroll()
{
    if (!drag_) {
        scrollTimer_->stop();
        return;
    }
    QWidget* viewport = parentWidget() != nullptr ? parentWidget()->parentWidget() : nullptr;
    auto* area = viewport != nullptr ? qobject_cast<QAbstractScrollArea*>(viewport->parentWidget()) : nullptr;
    if (area == nullptr) {
        return;
    }
    const int y = viewport->mapFromGlobal(dragGlobal_).y();
    int step = 0;
    if (y < AutoScrollZone) {
        step = -AutoScrollStep;
    } else if (y > viewport->height() - AutoScrollZone) {
        step = AutoScrollStep;
    }
    QScrollBar* bar = area->verticalScrollBar();
    if (step == 0 || (step < 0 && bar->value() == bar->minimum()) || (step > 0 && bar->value() == bar->maximum())) {
        return;
    }
    bar->setValue(bar->value() + step);
    DragMove(dragGlobal_);
}
