#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QPushButton;
class QRadioButton;

// The question asked when a picture is larger than the animation: grow the animation, or shrink
// the picture to fit. The dialog has no close box and refuses every way out but its OK button,
// so an answer is always given.
class TInsertImageDialog : public QDialog {
    Q_OBJECT
public:
    explicit TInsertImageDialog(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QRadioButton* IncreaseRadio = nullptr;  // checked at first
    QRadioButton* ResizeRadio = nullptr;
    QPushButton* OkButton = nullptr;

    // "Inserting image " and the picture's file name without its folder.
    void SetFileName(const std::string& fileName);

    // Closing is allowed only with the result OK.
    bool FormCloseQuery(int result) const { return result == QDialog::Accepted; }
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
};
