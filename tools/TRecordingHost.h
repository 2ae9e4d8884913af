#pragma once

#include "imaging/RecordedAnimation.h"

class QWidget;
class TGIFImage;
struct TRecorderSettings;

// What the screen recorder needs of the window that edits the animation, and no more.
class TRecordingHost {
public:
    // The window recordings go to: it owns the progress window and the messages.
    virtual QWidget* RecordingWindow() = 0;
    // How the pictures of a recording are reduced to a GIF's colours (the editor's settings).
    virtual TRecordingReduction RecordingReduction() const = 0;
    // Puts the frames of a recording into the animation, as one step that Undo takes back: they
    // become the animation when it is empty and unmodified, else they go after the selection.
    virtual void InsertRecording(TGIFImage& frames) = 0;
    // The recorder's settings, kept with the editor's.
    virtual TRecorderSettings& RecorderSettings() = 0;

protected:
    TRecordingHost() = default;
    TRecordingHost(const TRecordingHost&) = default;
    TRecordingHost& operator=(const TRecordingHost&) = default;
    ~TRecordingHost() = default;
};
