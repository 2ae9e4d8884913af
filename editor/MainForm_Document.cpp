// Document commands (New, Open, Save, Save as), the modified bookkeeping, the status bar and the
// availability of the commands.

#include "editor/MainFormUnit.h"

#include "gif/TGIFImage.h"

#include <QAction>
#include <QLabel>
#include <QToolButton>

std::unique_ptr<TGIFImage> TMainForm::NewDocument()
{
    auto document = std::make_unique<TGIFImage>();
    document->SetReductionMethod(crOctree);
    document->SetReductionDepth(8);
    document->SetDitherMethod(dtFloydSteinberg);
    return document;
}

void TMainForm::NewButtonClick()
{
    // Filled by the document commands: offer to save a modified animation (Cancel raises EAbort,
    // which also keeps the window open when it is closing), clear the strip, start a new empty
    // document and reset the settings panel, the caption and the file name.
}

void TMainForm::OpenButtonClick()
{
    // Filled by the document commands: choose a GIF file, start a new animation and insert the
    // file's frames into it.
}

void TMainForm::SaveButtonClick()
{
    // Filled by the document commands: ask for a name when the animation has none, then write it.
}

void TMainForm::SaveasMenuClick()
{
    // Filled by the document commands: always ask for a name, then write the animation.
}

void TMainForm::WriteAnimation(const std::string& /*fileName*/)
{
    // Filled by the document commands: write a copy of the document with the loop count and the
    // comment as a GIF file.
}

void TMainForm::DocumentChanged()
{
    DocumentModified = true;
    try {
        // The preview copy is refreshed here once the preview plays the document.
        StatusPanels[1]->setText(QStringLiteral("Frames: %1").arg(PanelCount()));
        if (PanelCount() == 0) {
            StatusPanels[0]->setText("Size: 0 bytes");
        }
        // With frames, panel 0 shows the size of the document written as GIF; measured here once
        // the document model is part of the editor.
    } catch (...) {
        // A refresh that fails leaves the status as it was; the change itself stands.
    }
}

void TMainForm::UpdateCommands()
{
    const int frames = PanelCount();
    const int selected = SelectedPanelCount();

    // The preview decides whether its picture holds a playing copy; without one Playing is clear.
    StopAction->setEnabled(Playing);

    const bool haveFrames = frames > 0;
    PlayAction->setEnabled(haveFrames && !Playing);
    for (QToolButton* button : {BrowserPreviewButton, SaveButton, OptimizeButton}) {
        button->setEnabled(haveFrames);
    }
    for (QAction* item : {SaveMenu, SaveasMenu, AviExportMenu, ExportFramesMenu, OptimizeMenu, SelectAllMenu}) {
        item->setEnabled(haveFrames);
    }

    DuplicateAction->setEnabled(selected == 1);
    CopyAction->setEnabled(selected >= 1);
    CutAction->setEnabled(selected >= 1);
    DeleteAction->setEnabled(selected >= 1);

    if (haveFrames && CurrentFrame >= 0) {
        MoveUpAction->setEnabled(CurrentFrame > 0);
        MoveDownAction->setEnabled(CurrentFrame < frames - 1);
    }
}
