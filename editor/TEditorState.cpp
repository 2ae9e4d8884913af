#include "editor/TEditorState.h"

#include "gif/TGIFHeader.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFImageList.h"
#include "gif/TGIFSubImage.h"
#include "platform/Stream.h"

#include <cstring>

namespace {

// What the fields of a frame or screen weigh apart from their tables, extensions and pixels.
constexpr size_t FrameOverheadBytes = sizeof(TGIFSubImage) + sizeof(TGIFLocalColorMap);

void AppendBytes(std::string& key, const void* data, size_t size)
{
    key.append(static_cast<const char*>(data), size);
}

void AppendTable(std::string& key, const TGIFColorMap& table)
{
    const int count = table.EntryCount();
    AppendBytes(key, &count, sizeof count);
    const bool sorted = table.IsSorted();
    AppendBytes(key, &sorted, sizeof sorted);
    AppendBytes(key, table.Entries(), static_cast<size_t>(count) * sizeof(TGIFColor));
}

// The document's settings and screen without any frame.
std::unique_ptr<TGIFImage> EmptyCopy(const TGIFImage& source)
{
    auto copy = std::make_unique<TGIFImage>();
    copy->ScreenHeader().Assign(&source.ScreenHeader());
    copy->SetReductionMethod(source.ReductionMethod());
    copy->SetReductionDepth(source.ReductionDepth());
    copy->SetDitherMethod(source.DitherMethod());
    copy->SetPlaybackOptions(source.PlaybackOptions());
    copy->SetPlaybackSpeed(source.PlaybackSpeed());
    copy->SetStillFrameIndex(source.StillFrameIndex());
    copy->SetPaintBackground(source.PaintBackground());
    copy->SetPainterPriority(source.PainterPriority());
    return copy;
}

// The copy Assign makes of a frame, but without its rendered picture (a full-colour bitmap per
// frame that a kept state would only carry around): place, colours, extensions, and the pixels
// shared.
std::unique_ptr<TGIFSubImage> FrameCopy(const TGIFSubImage& source, TGIFImage& owner)
{
    auto frame = std::make_unique<TGIFSubImage>(&owner);
    if (source.IsBlank()) {
        return frame;
    }
    frame->ImageDescriptor() = source.ImageDescriptor();
    frame->SetHasTransparency(source.HasTransparency());
    frame->SharePixels(source.SharedPixels());
    frame->LocalTable().Assign(&source.LocalTable());
    // Writing an extension list only reads it; the list's interface is not const.
    TMemoryStream extensions;
    const_cast<TGIFExtensionList&>(source.ExtensionItems()).SaveToStream(extensions);
    extensions.SetPosition(0);
    frame->ExtensionItems().LoadFromStream(extensions, frame.get());
    return frame;
}

// A copy whose frames share the source's pixels and have no rendered pictures yet.
std::unique_ptr<TGIFImage> CopyWithoutRendering(const TGIFImage& source)
{
    std::unique_ptr<TGIFImage> copy = EmptyCopy(source);
    const TGIFImageList& frames = source.FrameList();
    for (int i = 0; i < frames.ItemCount(); ++i) {
        copy->FrameList().AppendItem(FrameCopy(*frames.FrameAt(i), *copy).release());
    }
    return copy;
}

bool SamePixels(const TGIFSubImage& a, const TGIFSubImage& b)
{
    if (a.SharedPixels() == b.SharedPixels()) {
        return true;
    }
    return a.PixelBufferSize() == b.PixelBufferSize() &&
           (a.PixelBufferSize() == 0 || std::memcmp(a.PixelBuffer(), b.PixelBuffer(), a.PixelBufferSize()) == 0);
}

}  // namespace

std::string FrameKey(const TGIFSubImage& frame)
{
    std::string key;
    const TGIFImageDescriptor& descriptor = frame.ImageDescriptor();
    for (const int field : {int{descriptor.ImageLeftPosition}, int{descriptor.ImageTopPosition}, int{descriptor.ImageWidth},
                            int{descriptor.ImageHeight}, int{descriptor.PackedFields}}) {
        AppendBytes(key, &field, sizeof field);
    }
    const bool transparent = frame.HasTransparency();
    AppendBytes(key, &transparent, sizeof transparent);
    AppendTable(key, frame.LocalTable());
    // Writing an extension list only reads it; the list's interface is not const.
    TMemoryStream extensions;
    const_cast<TGIFExtensionList&>(frame.ExtensionItems()).SaveToStream(extensions);
    AppendBytes(key, extensions.Memory(), static_cast<size_t>(extensions.Size()));
    return key;
}

std::string ScreenKey(const TGIFImage& document)
{
    std::string key;
    const TGIFScreenDescriptor& screen = document.ScreenHeader().ScreenDescriptor();
    AppendBytes(key, &screen, sizeof screen);
    AppendTable(key, document.GlobalTable());
    return key;
}

std::shared_ptr<const TEditorState> TEditorState::Capture(const TGIFImage& document, std::vector<std::string> sourceNames,
                                                          const TAnimationSettings& settings)
{
    auto state = std::make_shared<TEditorState>();
    state->document_ = CopyWithoutRendering(document);
    state->sourceNames_ = std::move(sourceNames);
    state->settings_ = settings;
    state->screenKey_ = ScreenKey(document);
    size_t bytes = sizeof(TEditorState) + sizeof(TGIFImage) + state->screenKey_.size();
    const TGIFImageList& frames = document.FrameList();
    state->frameKeys_.reserve(static_cast<size_t>(frames.ItemCount()));
    for (int i = 0; i < frames.ItemCount(); ++i) {
        state->frameKeys_.push_back(FrameKey(*frames.FrameAt(i)));
        // The key stands for the frame's own table and extensions as well as for itself.
        bytes += FrameOverheadBytes + 2 * state->frameKeys_.back().size();
    }
    for (const std::string& name : state->sourceNames_) {
        bytes += sizeof name + name.size();
    }
    state->ownBytes_ = bytes;
    return state;
}

bool TEditorState::Matches(const TGIFImage& document, const std::vector<std::string>& sourceNames,
                           const TAnimationSettings& settings) const
{
    const TGIFImageList& frames = document.FrameList();
    if (frames.ItemCount() != document_->FrameList().ItemCount() || !(settings == settings_) ||
        sourceNames != sourceNames_ || ScreenKey(document) != screenKey_) {
        return false;
    }
    for (int i = 0; i < frames.ItemCount(); ++i) {
        const TGIFSubImage& frame = *frames.FrameAt(i);
        if (FrameKey(frame) != frameKeys_[static_cast<size_t>(i)] || !SamePixels(frame, *document_->FrameList().FrameAt(i))) {
            return false;
        }
    }
    return true;
}

std::unique_ptr<TGIFImage> TEditorState::CopyDocument() const { return CopyWithoutRendering(*document_); }
