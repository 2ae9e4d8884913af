/*
 * Builds the frame shared by the operation dialogs: a form layout of rows above a word-wrapped
 * preview label and right-aligned OK and Cancel buttons. A subclass constructor adds its rows with
 * AddNumberRow or AddRow, which also note the first focusable field. It then calls FinishLayout
 * last, which runs UpdatePreview for the first time, fixes the size and sets the focus. Every
 * change of a number box runs UpdatePreview again.
 */
#include "tools/OperationDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr int MinimumClientWidth = 360;
constexpr int HundredthsPerSecond = 100;

}  // namespace

TOperationDialog::TOperationDialog(QWidget* parent, const char* name, const QString& caption)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QLatin1String(name));
    setWindowTitle(caption);
    setWindowModality(Qt::WindowModal);

    // Created without a parent; it becomes the dialog's when added to the main layout below.
    rows_ = new QFormLayout;
    PreviewLabel = new QLabel(this);
    PreviewLabel->setObjectName("PreviewLabel");
    PreviewLabel->setWordWrap(true);
    OkButton = new QPushButton("OK", this);
    OkButton->setObjectName("OkButton");
    OkButton->setDefault(true);
    CancelButton = new QPushButton("Cancel", this);
    CancelButton->setObjectName("CancelButton");
    // With auto-default off, Enter keeps triggering OK even while Cancel has the focus.
    CancelButton->setAutoDefault(false);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 8);
    layout->addLayout(rows_);
    layout->addSpacing(6);
    layout->addWidget(PreviewLabel);
    layout->addStretch(1);
    layout->addLayout(buttons);
}

QString TOperationDialog::PlayingTimeText(long long hundredths)
{
    // 125 gives "1.25 s"; 7 gives "0.07 s", because the remainder is padded to two digits with
    // zeros.
    return QStringLiteral("%1.%2 s")
        .arg(hundredths / HundredthsPerSecond)
        .arg(hundredths % HundredthsPerSecond, 2, 10, QLatin1Char('0'));
}

QString TOperationDialog::SizeText(int width, int height)
{
    return QStringLiteral("%1 × %2").arg(width).arg(height);
}

QSpinBox* TOperationDialog::AddNumberRow(const char* name, const QString& label, int minimum, int maximum, int value)
{
    auto* box = new QSpinBox(this);
    box->setObjectName(QLatin1String(name));
    box->setRange(minimum, maximum);
    box->setValue(value);
    rows_->addRow(label, box);
    NoteField(box);
    // The preview is rewritten on every value change, so it follows each keystroke or arrow step.
    connect(box, &QSpinBox::valueChanged, this, [this] { UpdatePreview(); });
    return box;
}

void TOperationDialog::AddRow(QWidget* widget)
{
    rows_->addRow(widget);
    NoteField(widget);
}

void TOperationDialog::AddRow(const QString& label, QWidget* widget)
{
    rows_->addRow(label, widget);
    NoteField(widget);
}

void TOperationDialog::NoteField(QWidget* field)
{
    // Only the first field that can take the focus is kept; widgets with NoFocus, such as labels,
    // are passed over.
    if (firstField_ == nullptr && field->focusPolicy() != Qt::NoFocus) {
        firstField_ = field;
    }
}

void TOperationDialog::FinishLayout()
{
    // The preview text is set before adjustSize so that the wrapped label's height is counted in
    // the size.
    UpdatePreview();
    adjustSize();
    // At least 360 wide, with the height adjustSize found, and then fixed so the dialog cannot be
    // resized.
    setFixedSize(size().expandedTo(QSize(MinimumClientWidth, 0)));
    if (firstField_ != nullptr) {
        firstField_->setFocus(Qt::OtherFocusReason);
        // Only spin boxes get their text selected; other first fields just take the focus.
        if (auto* box = qobject_cast<QAbstractSpinBox*>(firstField_)) {
            box->selectAll();
        }
    }
}
