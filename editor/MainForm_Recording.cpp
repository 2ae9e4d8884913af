// Recording the screen into the animation: the recorder window and the frames it brings.

#include "editor/MainFormUnit.h"

#include "editor/TImagePanel.h"
#include "editor/TImagePanelList.h"
#include "gif/TGIFImage.h"
#include "imaging/ReductionSettings.h"
#include "tools/ScreenRecorderForm.h"
#include "tools/TRecordingHost.h"

#include <QObject>

namespace {

// What the recorder window sees of the main window. It lives as long as the recorder window
// (a child of it), which goes before the main window does.
class TMainFormRecordingHost : public QObject, public TRecordingHost {
public:
    explicit TMainFormRecordingHost(TMainForm& form) : form_(form) {}

    QWidget* RecordingWindow() override { return &form_; }

    // The reduction of the settings: "Best quality" at the quality set, else the reduction and
    // dithering that inserted pictures get.
    TRecordingReduction RecordingReduction() const override
    {
        TRecordingReduction reduction;
        if (form_.Reduction == "BEST") {
            reduction.Reduction = rmBest;
            reduction.Quality = form_.Quality;
            return reduction;
        }
        const TReductionSettings classic = InsertedPictureReduction(form_.Reduction, form_.WinPalette);
        reduction.Reduction = classic.Method;
        reduction.Dither = classic.Dither;
        return reduction;
    }

    void InsertRecording(TGIFImage& frames) override { form_.InsertRecording(frames); }
    TRecorderSettings& RecorderSettings() override { return form_.RecorderSettings; }

private:
    TMainForm& form_;
};

}  // namespace

// One recorder window at a time: the command brings back the one there is, which pauses a
// recording while it hides from it.
void TMainForm::RecordScreenMenuClick()
{
    auto* form = findChild<TScreenRecorderForm*>(QString(), Qt::FindDirectChildrenOnly);
    if (form == nullptr) {
        auto* host = new TMainFormRecordingHost(*this);
        form = new TScreenRecorderForm(*host, TScreenRecorderForm::MakeMachine(), this);
        host->setParent(form);
        form->show();
    }
    form->ShowAgain();
}

// An empty animation becomes the recording; any other gets the recording after the last selected
// frame (at the end when none is selected). Either is one step of the history.
void TMainForm::InsertRecording(TGIFImage& frames)
{
    const TStep step(*this, "Record screen");
    int index = -1;
    for (int i = PanelCount() - 1; i >= 0 && index < 0; --i) {
        if (Panels->PanelAt(i)->Selected()) {
            index = i + 1;
        }
    }
    InsertGifFrames(frames, "Screen recording", index);
    UpdatePanelWidths();
    DocumentChanged();
    ShowFrameSettings();
    UpdateCommands();
}
