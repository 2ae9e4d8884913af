// flipvane-cli info FILE: what a GIF file holds, as one JSON object.

#include "gif/GIFImage.h"
#include "tools/cli/CliArguments.h"
#include "tools/cli/CliCommand.h"
#include "tools/cli/CliDocument.h"
#include "tools/cli/JsonWriter.h"

#include <cstdio>

namespace {

const char* const InfoUsage =
    "Usage: flipvane-cli info [--help] FILE\n"
    "\n"
    "Prints what the GIF file FILE holds as one JSON object: version, width, height,\n"
    "globalColors, background, loop (null without a loop extension), warnings (the reader's\n"
    "warnings in order) and frames (position, size, interlacing, local colours, delay,\n"
    "disposal, transparent index and the extensions in stream order). FILE - reads standard\n"
    "input.\n"
    "\n"
    "When the file cannot be loaded, the object starts with \"error\" and holds what was read\n"
    "before the failure; the exit status is then 1.\n";

// Each extension becomes one JSON object, and its "type" comes from the first dynamic_cast that
// matches. The loop test runs before the general application test, so a loop extension that is
// also an application extension is reported as "loop". Anything no test matches is written as an
// object holding only "type": "unknown".
void WriteExtension(JsonWriter& json, TGIFExtension* extension)
{
    json.BeginObject();
    if (auto* control = dynamic_cast<TGIFGraphicControlExtension*>(extension)) {
        json.Field("type", "graphicControl")
            .Field("delay", control->DelayTime())
            .Field("disposal", control->DisposalMethod())
            .Field("userInput", control->UserInputFlag())
            .Field("transparentFlag", control->TransparentColorFlag())
            .Field("transparentIndex", control->TransparentColorIndex());
    } else if (auto* comment = dynamic_cast<TGIFCommentExtension*>(extension)) {
        json.Field("type", "comment").StringArray("lines", comment->CommentLines());
    } else if (auto* text = dynamic_cast<TGIFTextExtension*>(extension)) {
        const TGIFPlainTextHeader& h = text->PlainTextHeader();
        json.Field("type", "plainText")
            .Field("left", int{h.TextGridLeftPosition})
            .Field("top", int{h.TextGridTopPosition})
            .Field("width", int{h.TextGridWidth})
            .Field("height", int{h.TextGridHeight})
            .Field("cellWidth", int{h.CharacterCellWidth})
            .Field("cellHeight", int{h.CharacterCellHeight})
            .Field("foreground", int{h.TextForegroundColorIndex})
            .Field("background", int{h.TextBackgroundColorIndex})
            .StringArray("lines", text->TextLines());
    } else if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(extension)) {
        json.Field("type", "loop")
            .Field("identity", AppIdentityText(loop->AppIdentity()))
            .Field("loopCount", loop->LoopCount())
            .Field("bufferingSize", static_cast<int64_t>(loop->BufferingSize()));
    } else if (auto* application = dynamic_cast<TGIFApplicationExtension*>(extension)) {
        json.Field("type", "application").Field("identity", AppIdentityText(application->AppIdentity()));
        // Only unknown application extensions get "blocks", and the array holds each raw block's
        // length rather than its bytes.
        if (auto* unknown = dynamic_cast<TGIFUnknownAppExtension*>(extension)) {
            json.Key("blocks").BeginArray();
            for (const auto& block : unknown->RawBlocks()) {
                json.Number(block->BlockLength());
            }
            json.EndArray();
        }
    } else {
        json.Field("type", "unknown");
    }
    json.EndObject();
}

void WriteFrame(JsonWriter& json, TGIFSubImage& frame)
{
    // This is null when the frame has no graphic control extension. Delay and disposal are then
    // written as JSON null rather than 0, so a missing extension is not mistaken for a zero delay.
    TGIFGraphicControlExtension* control = frame.ControlExtension();
    json.BeginObject()
        .Field("left", frame.FrameLeft())
        .Field("top", frame.FrameTop())
        .Field("width", frame.FrameWidth())
        .Field("height", frame.FrameHeight())
        .Field("interlaced", frame.IsInterlaced())
        .Field("localColors", frame.LocalTable().EntryCount());
    if (control != nullptr) {
        json.Field("delay", control->DelayTime()).Field("disposal", control->DisposalMethod());
    } else {
        json.Key("delay").Null().Key("disposal").Null();
    }
    json.Key("transparent");
    // The index counts only when the transparent flag is set, so a control extension carrying
    // index 5 with the flag clear reports null.
    if (control != nullptr && control->TransparentColorFlag()) {
        json.Number(control->TransparentColorIndex());
    } else {
        json.Null();
    }
    json.Key("extensions").BeginArray();
    for (int i = 0; i < frame.ExtensionItems().ItemCount(); ++i) {
        WriteExtension(json, frame.ExtensionItems().ExtensionAt(i));
    }
    json.EndArray().EndObject();
}

// The loop count players use: the first loop extension in stream order.
TGIFAppExtNSLoop* FirstLoop(TGIFImage& image)
{
    // Frames are searched in order, and within each frame its extensions in order. With loop
    // extensions on frames 0 and 3, the one on frame 0 wins. If there is no loop extension the
    // result is nullptr, which WriteDocument writes as null.
    for (int f = 0; f < image.FrameList().ItemCount(); ++f) {
        TGIFExtensionList& extensions = image.FrameList().FrameAt(f)->ExtensionItems();
        for (int e = 0; e < extensions.ItemCount(); ++e) {
            if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(extensions.ExtensionAt(e))) {
                return loop;
            }
        }
    }
    return nullptr;
}

void WriteDocument(JsonWriter& json, CliDocument& document)
{
    TGIFImage& image = document.Image;
    // These fields go into the object RunInfo has already opened, so WriteDocument writes no
    // braces of its own and must be called between BeginObject and EndObject.
    json.Field("version", document.Version)
        .Field("width", image.Width())
        .Field("height", image.Height())
        .Field("globalColors", image.GlobalTable().EntryCount())
        .Field("background", int{image.ScreenHeader().ScreenDescriptor().BackgroundColorIndex});
    json.Key("loop");
    if (TGIFAppExtNSLoop* loop = FirstLoop(image)) {
        json.Number(loop->LoopCount());
    } else {
        json.Null();
    }
    json.StringArray("warnings", document.Warnings);
    json.Key("frames").BeginArray();
    for (int i = 0; i < image.FrameList().ItemCount(); ++i) {
        WriteFrame(json, *image.FrameList().FrameAt(i));
    }
    json.EndArray();
}

int RunInfo(const std::vector<std::string>& args)
{
    // Exit status is 0 for help or a clean load, 2 when the arguments are wrong, and 1 when
    // loading recorded an error.
    const CliArguments arguments = CliArguments::Parse(args);
    if (arguments.WantsHelp()) {
        std::fputs(InfoUsage, stdout);
        return 0;
    }
    if (!CheckCliArguments("info", arguments, {"--help"}, 1)) {
        return 2;
    }
    CliDocument document;
    // Load reports through the document rather than a return value: Error holds the failure text,
    // and Opened decides whether there is anything to describe.
    document.Load(arguments.Positional[0]);

    JsonWriter json;
    json.BeginObject();
    // The error field comes first. A file that failed part way still has its fields written after
    // it when Opened is set, so the object holds both the error and what was read.
    if (!document.Error.empty()) {
        json.Field("error", document.Error);
    }
    if (document.Opened) {
        WriteDocument(json, document);
    }
    json.EndObject();
    // The JSON is built whole in memory and printed in one call, followed by a newline.
    std::printf("%s\n", json.Text().c_str());
    return document.Error.empty() ? 0 : 1;
}

}  // namespace

CliCommand InfoCommand()
{
    return CliCommand{"info", "print what a GIF file holds, as JSON", InfoUsage, &RunInfo};
}
