// Copying into a document: from another document frame by frame, or from any picture that a
// frame can be converted from.

#include "gif/GIFException.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"
#include "platform/Exceptions.h"
#include "platform/MulDiv.h"

#include <memory>

void TGIFImage::Assign(const TPersistent* source)
{
    // Returning early on self-assignment keeps ClearDocument from wiping the source.
    if (source == this) {
        return;
    }
    // A null source leaves the document empty.
    if (source == nullptr) {
        ClearDocument();
        return;
    }
    if (const auto* other = dynamic_cast<const TGIFImage*>(source)) {
        CopyDocument(*other);
        return;
    }
    // Any other source empties the document and then becomes its single frame.
    ClearDocument();
    auto frame = std::make_unique<TGIFSubImage>(this);
    try {
        frame->Assign(source);
    } catch (const EConvertError&) {
        // When the source cannot become a frame, it goes to the base class's Assign and the
        // document stays cleared.
        frame.reset();
        TGraphic::Assign(source);
        return;
    }
    // The new TGIFSubImage is taken over by AddFrameFrom as it is.
    AddFrameFrom(frame.release());
}

void TGIFImage::CopyDocument(const TGIFImage& source)
{
    ClearDocument();
    // The copy reports to whoever listens to the source. Our own handlers come back afterwards:
    // dropping them would silently disconnect whoever set them.
    TProgressEvent savedProgress = OnProgress;
    TGIFWarning savedWarning = OnWarningMessage;
    OnProgress = source.OnProgress;
    OnWarningMessage = source.OnWarningMessage;
    // The destructor puts the saved handlers back on every exit, including the rethrow below.
    struct Restore {
        TGIFImage& image;
        TProgressEvent& progress;
        TGIFWarning& warning;
        ~Restore()
        {
            image.OnProgress = progress;
            image.OnWarningMessage = warning;
        }
    } restore{*this, savedProgress, savedWarning};

    Progress(this, TProgressStage::psStarting, 0, false, TRect{}, "Copying...");
    try {
        // This copies the global table and the descriptor, screen size included.
        header_->Assign(&source.ScreenHeader());
        painterPriority_ = source.painterPriority_;
        paintBackground_ = source.paintBackground_;
        playbackOptions_ = source.playbackOptions_;
        reductionMethod_ = source.reductionMethod_;
        ditherMethod_ = source.ditherMethod_;
        stillFrameIndex_ = source.stillFrameIndex_;
        OnPlayStart = source.OnPlayStart;
        OnFrameShow = source.OnFrameShow;
        OnFrameShown = source.OnFrameShown;
        OnPlayRepeat = source.OnPlayRepeat;
        OnPlayEnd = source.OnPlayEnd;
        const int count = source.FrameList().ItemCount();
        for (int i = 0; i < count; ++i) {
            auto frame = std::make_unique<TGIFSubImage>(this);
            frame->Assign(source.FrameList().FrameAt(i));
            AddFrameFrom(frame.release());
            // Reports the share of frames copied so far: with 4 frames, 25, 50, 75 and 100.
            Progress(this, TProgressStage::psRunning, static_cast<uint8_t>(MulDiv(i + 1, 100, count)), false, TRect{},
                     "Copying...");
        }
    } catch (...) {
        // On failure, progress ends at 0 and the error propagates; frames copied so far stay in
        // the document.
        Progress(this, TProgressStage::psEnding, 0, true, TRect{}, "Copying...");
        throw;
    }
    // Success ends the progress at 100.
    Progress(this, TProgressStage::psEnding, 100, true, TRect{}, "Copying...");
}
