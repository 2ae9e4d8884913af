#pragma once

#include <QDialog>

class QFormLayout;
class QLabel;
class QPushButton;
class QSpinBox;

// The frame the dialogs of the whole-animation operations share: rows of numbers, a line under
// them that shows what the operation will make of the animation with the numbers as they stand
// (new size, playing time, frames kept), and OK and Cancel. The line is worked out again at each
// change, so the user sees the result before committing to a long operation.
class TOperationDialog : public QDialog {
    Q_OBJECT
public:
    TOperationDialog(QWidget* parent, const char* name, const QString& caption);

    QLabel* PreviewLabel = nullptr;  // what the operation will make, in words
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

    // "1.25 s" for 125 hundredths of a second.
    static QString PlayingTimeText(long long hundredths);
    // "320 × 240".
    static QString SizeText(int width, int height);

protected:
    // Adds a labelled row holding a number box from minimum to maximum, starting at value.
    QSpinBox* AddNumberRow(const char* name, const QString& label, int minimum, int maximum, int value);
    // Adds a row of its own (a check box, a note) under the numbers; with a label, beside it.
    void AddRow(QWidget* widget);
    void AddRow(const QString& label, QWidget* widget);
    // Sets the size, shows the preview and puts the focus on the first field, its number selected
    // so that typing replaces it; the last call of a dialog's constructor.
    void FinishLayout();
    // Writes PreviewLabel (and whatever else follows the numbers) from the controls.
    virtual void UpdatePreview() = 0;

private:
    void NoteField(QWidget* field);

    QFormLayout* rows_ = nullptr;
    QWidget* firstField_ = nullptr;  // takes the focus when the dialog opens
};
