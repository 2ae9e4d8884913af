// The zoom of the preview: "Fit" (the whole animation in view, never enlarged), 100 %, 200 %
// and Ctrl with the mouse wheel; the picture always sits in the middle of the preview, and the
// preview scrolls over a picture larger than it.

#include "editor/MainFormUnit.h"

#include "platform/TGraphic.h"
#include "platform/ui/TImage.h"

#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace {

// The zooms Ctrl and the wheel step through, in percent.
constexpr std::array<int, 10> WheelZooms = {10, 25, 33, 50, 75, 100, 150, 200, 300, 400};
// Fit shrinks a huge animation this far at most, so that the picture never vanishes.
constexpr double SmallestFitScale = 0.02;

QSize PictureSize(const TImage* image)
{
    const TGraphic* graphic = image->Graphic();
    if (graphic == nullptr || graphic->Empty()) {
        return {};
    }
    return QSize(graphic->Width(), graphic->Height());
}

QSize Scaled(QSize size, double scale)
{
    return QSize(std::max(1, static_cast<int>(std::lround(size.width() * scale))),
                 std::max(1, static_cast<int>(std::lround(size.height() * scale))));
}

}  // namespace

double TMainForm::PreviewScale() const
{
    if (PreviewZoom != PreviewZoomFit) {
        return PreviewZoom / 100.0;
    }
    const QSize picture = PictureSize(Playing ? PreviewImage : StopImage);
    // The room without scroll bars: a fitted picture needs none.
    const QSize room = PreviewScrollBox->contentsRect().size();
    if (picture.isEmpty() || room.isEmpty()) {
        return 1.0;
    }
    const double scale = std::min(static_cast<double>(room.width()) / picture.width(),
                                  static_cast<double>(room.height()) / picture.height());
    return std::clamp(scale, SmallestFitScale, 1.0);
}

void TMainForm::SetPreviewZoom(int32_t zoom)
{
    PreviewZoom = zoom;
    PreviewFitButton->setChecked(zoom == PreviewZoomFit);
    PreviewActualSizeButton->setChecked(zoom == 100);
    PreviewDoubleSizeButton->setChecked(zoom == 200);
    LayOutPreview();
}

void TMainForm::PreviewZoomWheel(int notches)
{
    if (notches == 0) {
        return;
    }
    int zoom = qRound(PreviewScale() * 100);
    for (int notch = 0; notch < std::abs(notches); ++notch) {
        if (notches > 0) {
            const auto next = std::upper_bound(WheelZooms.begin(), WheelZooms.end(), zoom);
            zoom = next == WheelZooms.end() ? WheelZooms.back() : *next;
        } else {
            const auto next = std::lower_bound(WheelZooms.begin(), WheelZooms.end(), zoom);
            zoom = next == WheelZooms.begin() ? WheelZooms.front() : *(next - 1);
        }
    }
    SetPreviewZoom(zoom);
}

// Both pictures (the playing copy and the still one) take the zoom; the scrolled area is as
// large as the preview or the picture, whichever is larger, with the picture in its middle, so
// that no part of a picture that grew (rotated, resized) or shrank (cropped) is ever cut off.
void TMainForm::LayOutPreview()
{
    const double scale = PreviewScale();
    const QString shown = QStringLiteral("%1 %").arg(qRound(scale * 100));
    PreviewZoomLabel->setText(shown);
    PreviewFitButton->setToolTip("Show the whole animation in the preview (now " + shown + ")");
    const QSize room = PreviewScrollBox->viewport()->size();
    QSize client = room;
    for (TImage* image : {PreviewImage, StopImage}) {
        const QSize picture = PictureSize(image);
        image->resize(picture.isEmpty() ? QSize(0, 0) : Scaled(picture, scale));
        if (image->isVisibleTo(PreviewScrollBox)) {
            client = client.expandedTo(image->size());
        }
    }
    PreviewScrollBox->widget()->resize(client);
    for (TImage* image : {PreviewImage, StopImage}) {
        image->move((client.width() - image->width()) / 2, (client.height() - image->height()) / 2);
    }
}

void TMainForm::FitPreviewZoomRow()
{
    QWidget* row = PreviewZoomLabel->parentWidget();
    const QMargins margins = row->layout()->contentsMargins();
    int needed = margins.left() + margins.right() + PreviewZoomLabel->minimumWidth();
    for (QToolButton* button : {PreviewFitButton, PreviewActualSizeButton, PreviewDoubleSizeButton}) {
        needed += button->sizeHint().width() + row->layout()->spacing();
    }
    PreviewZoomLabel->setVisible(row->width() >= needed);
}

QPoint TMainForm::PreviewToAnimation(QPoint position) const
{
    const double scale = PreviewScale();
    return QPoint(static_cast<int>(std::floor(position.x() / scale)), static_cast<int>(std::floor(position.y() / scale)));
}
