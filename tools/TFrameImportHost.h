#pragma once

#include <string>

class QWidget;
class TGIFImage;

// What a command that brings in frames from outside needs of the window that hosts the animation,
// and no more: the commands stay testable and the window keeps its insides to itself.
class TFrameImportHost {
public:
    // The window the frames go to. An import that pumps events stops when it has gone.
    virtual QWidget* ImportWindow() = 0;
    // Appends every frame of frames to the end of the animation, labelled with where they came
    // from, with the progress window whose Cancel keeps the frames appended until then.
    virtual void AppendImportedFrames(TGIFImage& frames, const std::string& sourceLabel) = 0;
    // Brings the window up to date after frames went in: the document's status, the frame
    // settings (the selection may have gone) and the commands (an animation that was empty can
    // now be played and saved).
    virtual void ImportedFramesChanged() = 0;
    // The quality (1..100) video frames are encoded at with the "Best quality" reduction, or 0
    // when the reduction setting is a classic one (the import then keeps its fixed colour cube).
    virtual int BestVideoQuality() const = 0;

protected:
    TFrameImportHost() = default;
    TFrameImportHost(const TFrameImportHost&) = default;
    TFrameImportHost& operator=(const TFrameImportHost&) = default;
    ~TFrameImportHost() = default;
};
