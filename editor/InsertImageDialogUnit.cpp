/*
 * Builds the dialog for a picture larger than the animation: a label, two radio buttons with
 * Increase checked, and an OK button that accepts. Each control is placed at fixed coordinates and
 * widened to its size hint, then the window is fixed to a size that holds them all. Every close
 * goes through done and FormCloseQuery, so only an accepted result closes it. On showing, the
 * dialog centres itself over its owner's window.
 */
#include "editor/InsertImageDialogUnit.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace {

constexpr int ClientWidth = 345;
constexpr int ClientHeight = 151;

// Places a control at its designed bounds, grown where the desktop font needs more room.
void Place(QWidget* control, int left, int top, int width, int height)
{
    const QSize hint = control->sizeHint();
    // Each dimension takes the larger of the designed and the hinted size, so a larger font grows
    // a control but never shrinks it.
    control->setGeometry(left, top, std::max(width, hint.width()), std::max(height, hint.height()));
}

std::string WithoutFolder(const std::string& name)
{
    // Cuts at the last slash or backslash, so both separators work; a name with neither comes back
    // whole.
    const size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

TInsertImageDialog::TInsertImageDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName("InsertImageDialog");
    setWindowTitle("Inserting image");

    Label1 = new QLabel("The dimensions of the image exceed destination dimensions.", this);
    Label1->setObjectName("Label1");
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    IncreaseRadio = new QRadioButton("Increase destination dimensions", this);
    IncreaseRadio->setObjectName("IncreaseRadio");
    IncreaseRadio->setChecked(true);
    ResizeRadio = new QRadioButton("Resize image to fit in destination dimensions", this);
    ResizeRadio->setObjectName("ResizeRadio");
    OkButton = new QPushButton("OK", this);
    OkButton->setObjectName("OkButton");
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);

    Place(Label1, 16, 16, 296, 13);
    Place(IncreaseRadio, 48, 48, 257, 17);
    Place(ResizeRadio, 48, 80, 257, 17);
    Place(OkButton, 136, 112, 75, 25);
    // Keeps a 16-pixel margin right of the widest control: a label at 16 widened to 320 has
    // right() 335, which makes the width 351 instead of 345.
    const int width = std::max({ClientWidth, IncreaseRadio->geometry().right() + 16,
                                ResizeRadio->geometry().right() + 16, Label1->geometry().right() + 16});
    const int height = std::max(ClientHeight, OkButton->geometry().bottom() + 14);
    setFixedSize(width, height);
}

void TInsertImageDialog::SetFileName(const std::string& fileName)
{
    setWindowTitle(QString::fromStdString("Inserting image " + WithoutFolder(fileName)));
}

// Esc, the window system's close request and reject() all end here with a result other than OK.
void TInsertImageDialog::done(int result)
{
    if (!FormCloseQuery(result)) {
        return;
    }
    QDialog::done(result);
}

void TInsertImageDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (parentWidget() != nullptr) {
        const QRect owner = parentWidget()->window()->frameGeometry();
        move(owner.center() - QPoint(width() / 2, height() / 2));
    }
}
