#include "platform/ui/QtDialogProvider.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace {

QWidget* DialogParent() { return QApplication::activeWindow(); }

QMessageBox::Icon IconFor(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning: return QMessageBox::Warning;
    case TMsgDlgType::mtError: return QMessageBox::Critical;
    case TMsgDlgType::mtConfirmation: return QMessageBox::Question;
    case TMsgDlgType::mtCustom: return QMessageBox::NoIcon;
    case TMsgDlgType::mtInformation: break;
    }
    return QMessageBox::Information;
}

QStringList FilterList(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        QString description = parts[i];
        // Descriptions often carry their patterns already: "GIF Image (*.gif)".
        if (!description.contains('(')) {
            description += " (" + patterns + ")";
        } else {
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
    if (!request.OverwritePrompt) {
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    }
    Configure(dialog, request);
    return Run(dialog);
}

bool QtDialogProvider::PickColor(TColor& color)
{
    const QColor start(GetRValue(color), GetGValue(color), GetBValue(color));
    const QColor picked = QColorDialog::getColor(start, DialogParent());
    if (!picked.isValid()) {
        return false;
    }
    color = RGBColor(static_cast<uint8_t>(picked.red()), static_cast<uint8_t>(picked.green()),
                     static_cast<uint8_t>(picked.blue()));
    return true;
}
