#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TGIFImage;
class TGIFSubImage;

// What the window keeps of the animation besides the document: the loop count and the comment.
struct TAnimationSettings {
    QString LoopsText;
    bool Infinite = true;
    int32_t LoopSetting = 0;
    QString Comment;

    bool operator==(const TAnimationSettings& other) const
    {
        return LoopsText == other.LoopsText && Infinite == other.Infinite && LoopSetting == other.LoopSetting &&
               Comment == other.Comment;
    }
};

// One state of the animation as the undo history keeps it: a copy of the document whose frames
// share their pixel buffers with the document and with the other states (a buffer is copied only
// when a frame writes to it), the names the strip shows and the window's animation settings.
// A state never changes once captured.
class TEditorState {
public:
    // The state the window shows now. The copy leaves out rendered pictures: states are kept,
    // never drawn.
    static std::shared_ptr<const TEditorState> Capture(const TGIFImage& document, std::vector<std::string> sourceNames,
                                                       const TAnimationSettings& settings);

    // Whether the window would show exactly this state. Pixels are compared by buffer first, so
    // a frame that shares its buffer with the state costs nothing to compare.
    bool Matches(const TGIFImage& document, const std::vector<std::string>& sourceNames,
                 const TAnimationSettings& settings) const;

    // A document of this state for the window to edit; it shares the pixels too.
    std::unique_ptr<TGIFImage> CopyDocument() const;
    const TGIFImage& Document() const { return *document_; }
    const std::vector<std::string>& SourceNames() const { return sourceNames_; }
    const TAnimationSettings& Settings() const { return settings_; }

    // Bytes the state holds besides the pixel buffers: frames, colour tables, extensions, names.
    size_t OwnBytes() const { return ownBytes_; }

private:
    std::unique_ptr<TGIFImage> document_;
    std::vector<std::string> sourceNames_;
    TAnimationSettings settings_;
    // Per frame, everything but the pixels in stream form (place, flags, colour table,
    // extensions); and the same of the screen. Comparing these finds any change of a setting.
    std::vector<std::string> frameKeys_;
    std::string screenKey_;
    size_t ownBytes_ = 0;
};

// Everything of a frame but its pixels, in stream form.
std::string FrameKey(const TGIFSubImage& frame);
// The logical screen and the global colour table, in stream form.
std::string ScreenKey(const TGIFImage& document);
