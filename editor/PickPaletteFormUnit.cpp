/*
 * A borderless tool window with a scroll box holding a ten-column colour grid, which hides itself
 * once another window becomes active. PickPaletteDialog creates one on first use, and the guarded
 * pointer empties when it is deleted, so the next call makes a new one. FormCreate builds the grid
 * from the constructor, and FormDestroy removes it before the window goes.
 */
#include "editor/PickPaletteFormUnit.h"

#include "editor/PaletteUnit.h"
#include "platform/ui/WidgetColors.h"

#include <QEvent>
#include <QScrollArea>
#include <QVBoxLayout>

QPointer<TPickPaletteForm> PickPaletteForm;

TPickPaletteForm::TPickPaletteForm(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName("PickPaletteForm");
    setFixedSize(DesignedClientWidth, DesignedClientHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName("ScrollBox1");
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(ScrollBox1);
    FormCreate();
}

TPickPaletteForm::~TPickPaletteForm()
{
    FormDestroy();
}

void TPickPaletteForm::FormCreate()
{
    PickerPalette = new TGifPalette;
    PickerPalette->setObjectName("PickerPalette");
    // Ten 10-pixel cells with 2-pixel gaps make the grid 10*10+11*2 = 122 pixels wide, inside the
    // 143-pixel window, so only vertical scrolling is needed.
    PickerPalette->SetColumns(10);
    PickerPalette->SetColor(clWindow);
    ScrollBox1->setWidget(PickerPalette);
    SetBackground(ScrollBox1->viewport(), ToQColor(clWindow));
}

void TPickPaletteForm::FormDestroy()
{
    // The grid may still be told about a selection while the window goes; it goes first.
    if (PickerPalette != nullptr) {
        PickerPalette->OnSelect = nullptr;
        // takeWidget hands the grid back from the scroll area, so it is deleted here, before the
        // scroll area.
        delete ScrollBox1->takeWidget();
        PickerPalette = nullptr;
    }
}

void TPickPaletteForm::FormDeactivate()
{
    hide();
}

void TPickPaletteForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) {
        FormDeactivate();
    }
}

TPickPaletteForm& PickPaletteDialog(QWidget* owner)
{
    if (PickPaletteForm.isNull()) {
        PickPaletteForm = new TPickPaletteForm(owner);
    }
    return *PickPaletteForm;
}
