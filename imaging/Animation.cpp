/*
 * Converts between a TGIFImage document and Animation, its shareable snapshot of screen, global
 * table and frames, and answers playback questions about that snapshot. FromDocument reads every
 * frame, keeps its pixel buffer shared and stores its non-control extension blocks as bytes. The
 * first frame's blocks are moved to the animation's head. CopyToDocument rebuilds the document
 * from those pieces, re-parsing head and frame blocks together and putting back one control block
 * where the frame had it. AddedBytes measures what a new state costs beside an old one by counting
 * each buffer that is not already held, once.
 */
#include "imaging/Animation.h"

#include "gif/TGIFAppExtNSLoop.h"
#include "gif/TGIFExtension.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"
#include "imaging/FrameFacts.h"
#include "platform/Stream.h"

#include <algorithm>
#include <unordered_set>

namespace {

SharedColors ColorsOfTable(const TGIFColorMap& table)
{
    // An empty table is reported as none, so ColorsOf falls back to the global table for it.
    if (table.EntryCount() == 0) {
        return nullptr;
    }
    return std::make_shared<const ColorList>(table.Entries(), table.Entries() + table.EntryCount());
}

// The frame's blocks other than graphic control, in stream form, and where its control block
// stands among them.
struct OtherBlocks {
    std::vector<uint8_t> Bytes;
    int ControlPosition = -1;
    bool StartsLoop = false;
};

OtherBlocks OtherBlocksOf(const TGIFSubImage& frame)
{
    OtherBlocks blocks;
    TMemoryStream stream;
    int others = 0;
    const TGIFExtensionList& extensions = frame.ExtensionItems();
    for (int i = 0; i < extensions.ItemCount(); ++i) {
        TGIFExtension* extension = extensions.ExtensionAt(i);
        // ControlPosition counts only the blocks written before the control block, which is the
        // index the block is inserted at again when the bytes are parsed back.
        if (extension == frame.ControlExtension()) {
            blocks.ControlPosition = others;
        } else if (dynamic_cast<const TGIFGraphicControlExtension*>(extension) == nullptr) {
            extension->SaveToStream(stream);
            blocks.StartsLoop = blocks.StartsLoop || dynamic_cast<const TGIFAppExtNSLoop*>(extension) != nullptr;
            ++others;
        }
        // Further control blocks only lend their disposal method, which playback takes from the
        // last one (see PlayedDisposal); the frame keeps one block.
    }
    blocks.Bytes = stream.Bytes();
    return blocks;
}

// The control block as playback reads the frame: transparency as the frame has it, the disposal
// of its last control block.
std::optional<TGIFControlBlock> PlayedControlOf(const TGIFSubImage& frame)
{
    const TGIFGraphicControlExtension* control = frame.ControlExtension();
    if (control == nullptr) {
        return std::nullopt;
    }
    TGIFControlBlock block = control->ControlBlock();
    // GIF keeps disposal in bits 2 to 4 of the packed byte, so disposal 2 becomes 0x08; both the
    // disposal and the transparency bit are replaced by what playback uses.
    block.PackedFields = static_cast<uint8_t>((block.PackedFields & ~(gcDisposal | gcTransparent)) |
                                              ((PlayedDisposal(frame) << 2) & gcDisposal) |
                                              (TransparentIndexOf(frame) >= 0 ? gcTransparent : 0));
    return block;
}

AnimationFrame FrameOf(const TGIFSubImage& frame, OtherBlocks& blocks)
{
    AnimationFrame result;
    result.Left = frame.FrameLeft();
    result.Top = frame.FrameTop();
    result.Width = frame.FrameWidth();
    result.Height = frame.FrameHeight();
    if (!frame.IsBlank()) {
        // The frame's own buffer is shared, not copied: an operation or an undo step holds what
        // it leaves alone once. A buffer of another size (not made by us) is copied to size.
        const size_t size = static_cast<size_t>(result.Width) * static_cast<size_t>(result.Height);
        // Sharing requires exactly width × height bytes; a smaller buffer is copied into a
        // zero-filled one, so a 10 × 4 frame with 30 bytes gets 30 copied and 10 zeroes.
        if (frame.PixelBufferSize() == size) {
            result.Pixels = frame.SharedPixels();
        } else {
            // Zeroes where the buffer falls short: every row of the frame must be there to read.
            auto sized = std::make_shared<std::vector<uint8_t>>(size);
            std::copy_n(frame.PixelBuffer(), std::min(frame.PixelBufferSize(), size), sized->data());
            result.Pixels = std::move(sized);
        }
    }
    result.LocalColors = ColorsOfTable(frame.LocalTable());
    result.LocalSorted = frame.LocalTable().IsSorted();
    result.Interlaced = frame.IsInterlaced();
    result.Control = PlayedControlOf(frame);
    result.ControlPosition = blocks.ControlPosition;
    result.StartsLoop = blocks.StartsLoop;
    if (!blocks.Bytes.empty()) {
        result.Extensions = std::make_shared<const std::vector<uint8_t>>(std::move(blocks.Bytes));
    }
    return result;
}

void AddExtensions(TGIFSubImage& frame, const SharedBytes& head, const AnimationFrame& source)
{
    TMemoryStream stream;
    // Head bytes go first so that, for the first frame, the control position recorded among head
    // blocks still points at the right place after parsing.
    for (const SharedBytes& bytes : {head, source.Extensions}) {
        if (bytes && !bytes->empty()) {
            stream.WriteBuffer(bytes->data(), static_cast<int64_t>(bytes->size()));
        }
    }
    if (stream.Size() > 0) {
        stream.SetPosition(0);
        frame.ExtensionItems().LoadFromStream(stream, &frame);
    }
    if (source.Control) {
        const int count = frame.ExtensionItems().ItemCount();
        // A position of -1 means the control block goes last; a recorded position past the parsed
        // blocks is clamped to the end.
        const int position = source.ControlPosition < 0 ? count : std::min(source.ControlPosition, count);
        auto* control = new TGIFGraphicControlExtension(&frame);
        frame.ExtensionItems().InsertItem(position, control);
        control->ControlBlock() = *source.Control;
        // The frame's transparency flag follows the control block just placed, keeping the two in
        // step.
        frame.SetHasTransparency(control->TransparentColorFlag());
    }
}

void AddFrame(TGIFImage& document, const AnimationFrame& source, const SharedBytes& head)
{
    auto* frame = new TGIFSubImage(&document);
    // The frame is appended before its fields are set, so it belongs to the document's list even
    // if a later step throws.
    document.FrameList().AppendItem(frame);
    TGIFImageDescriptor& descriptor = frame->ImageDescriptor();
    // The GIF image descriptor holds 16-bit positions and sizes, so values are cast to fit it.
    descriptor.ImageLeftPosition = static_cast<uint16_t>(source.Left);
    descriptor.ImageTopPosition = static_cast<uint16_t>(source.Top);
    descriptor.ImageWidth = static_cast<uint16_t>(source.Width);
    descriptor.ImageHeight = static_cast<uint16_t>(source.Height);
    descriptor.PackedFields = source.Interlaced ? idInterlaced : 0;
    if (!source.IsBlank()) {
        frame->SharePixels(source.Pixels);  // copied on the frame's first write
    }
    if (source.LocalColors) {
        frame->LocalTable().TakeTriples(source.LocalColors->data(), static_cast<int>(source.LocalColors->size()));
        frame->LocalTable().SetIsSorted(source.LocalSorted);
    }
    AddExtensions(*frame, head, source);
}

}  // namespace

Animation Animation::FromDocument(const TGIFImage& document)
{
    Animation animation;
    const TGIFScreenDescriptor& screen = document.ScreenHeader().ScreenDescriptor();
    animation.Width = screen.LogicalScreenWidth;
    animation.Height = screen.LogicalScreenHeight;
    animation.BackgroundIndex = screen.BackgroundColorIndex;
    animation.AspectRatio = screen.PixelAspectRatio;
    animation.GlobalColors = ColorsOfTable(document.GlobalTable());
    animation.GlobalSorted = document.GlobalTable().IsSorted();
    const TGIFImageList& frames = document.FrameList();
    animation.Frames.reserve(static_cast<size_t>(frames.ItemCount()));
    for (int i = 0; i < frames.ItemCount(); ++i) {
        const TGIFSubImage& frame = *frames.FrameAt(i);
        OtherBlocks blocks = OtherBlocksOf(frame);
        // The first frame's other blocks belong to the animation, not to that frame. Its
        // ControlPosition is kept, though, because it counts positions among those head blocks.
        if (i == 0 && !blocks.Bytes.empty()) {
            animation.HeadExtensions = std::make_shared<const std::vector<uint8_t>>(std::move(blocks.Bytes));
            animation.HeadStartsLoop = blocks.StartsLoop;
            blocks = OtherBlocks{{}, blocks.ControlPosition, false};
        }
        animation.Frames.push_back(std::make_shared<const AnimationFrame>(FrameOf(frame, blocks)));
    }
    return animation;
}

void Animation::CopyToDocument(TGIFImage& document) const
{
    // The old frames, screen and table are cleared first so that frames are appended to an empty
    // list.
    document.ClearDocument();
    TGIFScreenDescriptor& screen = document.ScreenHeader().ScreenDescriptor();
    screen.LogicalScreenWidth = static_cast<uint16_t>(Width);
    screen.LogicalScreenHeight = static_cast<uint16_t>(Height);
    screen.BackgroundColorIndex = BackgroundIndex;
    screen.PixelAspectRatio = AspectRatio;
    if (GlobalColors) {
        document.GlobalTable().TakeTriples(GlobalColors->data(), static_cast<int>(GlobalColors->size()));
        document.GlobalTable().SetIsSorted(GlobalSorted);
    }
    for (size_t i = 0; i < Frames.size(); ++i) {
        AddFrame(document, *Frames[i], i == 0 ? HeadExtensions : nullptr);
    }
    // Runs after the global table is set, so the screen's packed fields describe the table the
    // document now holds.
    document.ScreenHeader().PreparePackedFields();
}

const ColorList& Animation::ColorsOf(const AnimationFrame& frame) const
{
    // A static empty list lets the method return a reference even when there is neither a local
    // nor a global table.
    static const ColorList none;
    if (frame.LocalColors && !frame.LocalColors->empty()) {
        return *frame.LocalColors;
    }
    return GlobalColors ? *GlobalColors : none;
}

int Animation::PlayedFrameCount() const
{
    // Playback stops at the first blank frame; with none blank, the count is Frames.size().
    const auto blank = std::find_if(Frames.begin(), Frames.end(), [](const FramePtr& f) { return f->IsBlank(); });
    return static_cast<int>(blank - Frames.begin());
}

double Animation::FramesPerSecond() const
{
    constexpr double kHundredthsPerSecond = 100.0;
    const int64_t time = PlayingTime();
    // For example, 10 played frames over 50 hundredths give 100 × 10 / 50 = 20 frames a second.
    return time > 0 ? kHundredthsPerSecond * PlayedFrameCount() / static_cast<double>(time) : 0;
}

int64_t Animation::PlayingTime() const
{
    int64_t total = 0;
    const int played = PlayedFrameCount();  // a walk over the frames: counted once
    for (int i = 0; i < played; ++i) {
        total += Frames[static_cast<size_t>(i)]->PlayedDelay();
    }
    return total;
}

int Animation::LoopStartFrame() const
{
    if (HeadStartsLoop) {
        return 0;
    }
    // With no head loop block, the first frame carrying a loop block starts later passes.
    const auto loop = std::find_if(Frames.begin(), Frames.end(), [](const FramePtr& f) { return f->StartsLoop; });
    return loop == Frames.end() ? 0 : static_cast<int>(loop - Frames.begin());
}

bool Animation::KeepsScene() const
{
    return std::any_of(Frames.begin(), Frames.end(), [](const FramePtr& f) {
        return f->Disposal() == 2 || f->Disposal() == 3;
    });
}

size_t AddedBytes(const Animation& before, const Animation& after)
{
    // Only before's buffers are held at the start, so a buffer that after shares with before adds
    // nothing, and null pointers are never counted.
    std::unordered_set<const void*> held;
    const auto hold = [&held](const Animation& animation) {
        held.insert(animation.GlobalColors.get());
        held.insert(animation.HeadExtensions.get());
        for (const FramePtr& frame : animation.Frames) {
            held.insert(frame->Pixels.get());
            held.insert(frame->LocalColors.get());
            held.insert(frame->Extensions.get());
        }
    };
    hold(before);
    size_t added = 0;
    const auto count = [&](const void* buffer, size_t bytes) {
        // The insert also keeps a buffer shared by several frames of after from being counted
        // twice; for instance, after sharing all but one 100 × 100 frame's pixels adds 10000
        // bytes.
        if (buffer != nullptr && held.insert(buffer).second) {
            added += bytes;
        }
    };
    if (after.GlobalColors) {
        count(after.GlobalColors.get(), after.GlobalColors->size() * sizeof(TGIFColor));
    }
    if (after.HeadExtensions) {
        count(after.HeadExtensions.get(), after.HeadExtensions->size());
    }
    for (const FramePtr& frame : after.Frames) {
        if (frame->Pixels) {
            count(frame->Pixels.get(), frame->Pixels->size());
        }
        if (frame->LocalColors) {
            count(frame->LocalColors.get(), frame->LocalColors->size() * sizeof(TGIFColor));
        }
        if (frame->Extensions) {
            count(frame->Extensions.get(), frame->Extensions->size());
        }
    }
    return added;
}
