#pragma once

#include <QPointer>
#include <QWidget>

class QScrollArea;
class TGifPalette;

// The pop-up grid of a frame's colours from which the transparent colour is chosen: a window
// without border or caption that goes away as soon as another window becomes active.
class TPickPaletteForm : public QWidget {
    Q_OBJECT
public:
    explicit TPickPaletteForm(QWidget* owner = nullptr);
    ~TPickPaletteForm() override;

    static constexpr int DesignedClientWidth = 143;
    static constexpr int DesignedClientHeight = 181;

    QScrollArea* ScrollBox1 = nullptr;
    TGifPalette* PickerPalette = nullptr;

    void FormCreate();
    void FormDestroy();
    void FormDeactivate();

protected:
    void changeEvent(QEvent* event) override;
};

// The picker window; empty until it is created.
extern QPointer<TPickPaletteForm> PickPaletteForm;
// The picker window, created for the owner the first time it is needed (the window owns it).
TPickPaletteForm& PickPaletteDialog(QWidget* owner);
