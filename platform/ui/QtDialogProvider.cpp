/*
 * Shows each provider request with a Qt widget parented to the active window, runs it modally and
 * maps its answer back into the provider's result types. Classic filters are rewritten into Qt
 * name filters, and a save dialog that offers the size limit switches to Qt's own dialog and gains
 * a checkbox and megabyte row, read after the dialog closes.
 */
#include "platform/ui/QtDialogProvider.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include <cmath>

namespace {

// The active window may be null, and then the dialog has no parent.
QWidget* DialogParent() { return QApplication::activeWindow(); }

QMessageBox::Icon IconFor(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning: return QMessageBox::Warning;
    case TMsgDlgType::mtError: return QMessageBox::Critical;
    case TMsgDlgType::mtConfirmation: return QMessageBox::Question;
    case TMsgDlgType::mtCustom: return QMessageBox::NoIcon;
    // mtInformation breaks out to the shared return below, which also covers any value outside the
    // listed ones.
    case TMsgDlgType::mtInformation: break;
    }
    return QMessageBox::Information;
}

QStringList FilterList(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    // Parts come in description-pattern pairs, and a trailing description without patterns is
    // dropped. Example: "GIF Image (*.gif)|*.gif;*.GIF" splits into "GIF Image (*.gif)" and
    // "*.gif;*.GIF", and the loop yields "GIF Image (*.gif *.GIF)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        QString description = parts[i];
        // Descriptions often carry their patterns already: "GIF Image (*.gif)".
        if (!description.contains('(')) {
            description += " (" + patterns + ")";
        } else {
            // The existing bracket and anything after it are replaced, so the patterns shown are
            // always the ones the filter uses.
            description = description.left(description.indexOf('(')).trimmed() + " (" + patterns + ")";
        }
        filters << description;
    }
    return filters;
}

void Configure(QFileDialog& dialog, const TFileDialogRequest& request)
{
    dialog.setWindowTitle(QString::fromStdString(request.Title));
    const QStringList filters = FilterList(request.Filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // FilterIndex counts from 1; an index outside the list leaves the selection as Qt sets it.
        const int index = request.FilterIndex - 1;
        if (index >= 0 && index < filters.size()) {
            dialog.selectNameFilter(filters[index]);
        }
    }
    if (!request.InitialDir.empty()) {
        dialog.setDirectory(QString::fromStdString(request.InitialDir));
    }
    if (!request.FileName.empty()) {
        dialog.selectFile(QString::fromStdString(request.FileName));
    }
    if (!request.DefaultExt.empty()) {
        dialog.setDefaultSuffix(QString::fromStdString(request.DefaultExt));
    }
}

// Decimal megabytes, matching TFitUnder's byte count: the default 8,000,000 bytes shows as 8 MB.
constexpr double kBytesPerMegabyte = 1'000'000;
constexpr int kMegabyteDecimals = 2;
// The box accepts 0.01 MB to 100,000 MB, that is 10,000 bytes to 100 GB, in steps of two decimals.
constexpr double kSmallestMegabytes = 0.01;
constexpr double kLargestMegabytes = 100'000;

// Megabytes as people write them: "8", "0.5", "2.25", without the zeros a fixed number of
// decimals would add.
class MegabyteBox : public QDoubleSpinBox {
public:
    explicit MegabyteBox(QWidget* parent) : QDoubleSpinBox(parent) {}

protected:
    QString textFromValue(double value) const override
    {
        // FloatingPointShortest prints the fewest digits that give back the value, so 8.0 shows as
        // "8" and 2.25 as "2.25", in the box's locale.
        return locale().toString(value, 'f', QLocale::FloatingPointShortest);
    }
};

// "[x] Fit under [ 8 ] MB" under the file type row of Qt's own file dialog; the size box is only
// enabled while the row is ticked.
class FitUnderRow {
public:
    FitUnderRow(QFileDialog& dialog, const TFitUnder& start) : start_(start)
    {
        // Without a grid layout no widgets are made, and Choice hands back the starting value
        // unchanged.
        auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
        if (grid == nullptr) {
            return;
        }
        check_ = new QCheckBox("Fit &under:", &dialog);
        check_->setObjectName("FitUnderCheck");
        check_->setToolTip("Make the file no larger than this, giving up quality, then frames, then size as needed");
        box_ = new MegabyteBox(&dialog);
        box_->setObjectName("FitUnderBox");
        box_->setDecimals(kMegabyteDecimals);
        box_->setRange(kSmallestMegabytes, kLargestMegabytes);
        box_->setSingleStep(1);
        box_->setSuffix(" MB");
        // A start of 8,000,000 bytes shows as 8; the spin box clamps values outside its range and
        // rounds to two decimals.
        box_->setValue(static_cast<double>(start.Bytes) / kBytesPerMegabyte);
        check_->setChecked(start.Ticked);
        box_->setEnabled(start.Ticked);
        QObject::connect(check_, &QCheckBox::toggled, box_, &QWidget::setEnabled);
        auto* line = new QHBoxLayout;
        line->addWidget(box_);
        line->addStretch(1);
        // rowCount is the next free row, so the check goes into the label column and the box into
        // the field column below all existing rows.
        const int row = grid->rowCount();
        grid->addWidget(check_, row, 0);
        grid->addLayout(line, row, 1);
    }

    TFitUnder Choice() const
    {
        if (check_ == nullptr) {
            return start_;
        }
        TFitUnder choice;
        choice.Ticked = check_->isChecked();
        // Rounded to whole bytes: 2.25 MB gives 2,250,000. This is read even when the dialog was
        // cancelled.
        choice.Bytes = static_cast<uint64_t>(std::llround(box_->value() * kBytesPerMegabyte));
        return choice;
    }

private:
    TFitUnder start_;
    QCheckBox* check_ = nullptr;
    QDoubleSpinBox* box_ = nullptr;
};

TFileDialogResult Run(QFileDialog& dialog)
{
    TFileDialogResult result;
    if (dialog.exec() != QDialog::Accepted) {
        return result;
    }
    result.Accepted = true;
    for (const QString& file : dialog.selectedFiles()) {
        result.Files.push_back(file.toStdString());
    }
    // The chosen filter's position is made 1-based again; a filter not found in the list gives
    // indexOf -1 and so 0.
    result.FilterIndex = static_cast<int>(dialog.nameFilters().indexOf(dialog.selectedNameFilter())) + 1;
    return result;
}

} // namespace

QString QtFilterFromClassic(const std::string& filter)
{
    return FilterList(filter).join(";;");
}

TModalResult QtDialogProvider::ShowMessage(const TMessageRequest& request)
{
    QMessageBox box(IconFor(request.Type), QString::fromStdString(request.Caption),
                    QString::fromStdString(request.Text), QMessageBox::NoButton, DialogParent());
    if (request.Buttons & mbYes) box.addButton(QMessageBox::Yes);
    if (request.Buttons & mbNo) box.addButton(QMessageBox::No);
    if (request.Buttons & mbOK) box.addButton(QMessageBox::Ok);
    if (request.Buttons & mbCancel) box.addButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes: return TModalResult::mrYes;
    case QMessageBox::No: return TModalResult::mrNo;
    case QMessageBox::Ok: return TModalResult::mrOk;
    // Any result other than Yes, No or OK, Cancel included, becomes mrCancel.
    default: return TModalResult::mrCancel;
    }
}

TFileDialogResult QtDialogProvider::OpenFile(const TFileDialogRequest& request)
{
    QFileDialog dialog(DialogParent());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    Configure(dialog, request);
    return Run(dialog);
}

TFileDialogResult QtDialogProvider::SaveFile(const TFileDialogRequest& request)
{
    QFileDialog dialog(DialogParent());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Without OverwritePrompt an existing file is taken without asking.
    if (!request.OverwritePrompt) {
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    }
    Configure(dialog, request);
    if (!request.FitUnder) {
        return Run(dialog);
    }
    // Only Qt's own dialog can take another row.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The row's widgets are children of the dialog and are freed with it; the row only keeps
    // pointers, so Choice must be read while the dialog is still alive, as it is here.
    const FitUnderRow row(dialog, *request.FitUnder);
    TFileDialogResult result = Run(dialog);
    // Replaces the result's default TFitUnder, also after a cancel.
    result.FitUnder = row.Choice();
    return result;
}

bool QtDialogProvider::PickColor(TColor& color)
{
    const QColor start(GetRValue(color), GetGValue(color), GetBValue(color));
    const QColor picked = QColorDialog::getColor(start, DialogParent());
    // An invalid colour from getColor means the user cancelled, and color is left unchanged.
    if (!picked.isValid()) {
        return false;
    }
    color = RGBColor(static_cast<uint8_t>(picked.red()), static_cast<uint8_t>(picked.green()),
                     static_cast<uint8_t>(picked.blue()));
    return true;
}
