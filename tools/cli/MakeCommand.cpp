// flipvane-cli make OUT.gif PICTURE...: an animation built from pictures the way the editor's
// "Add frames" builds it. Pictures other than GIFs become one frame each through the same colour
// reduction (octree palette with Floyd-Steinberg dithering unless told otherwise); GIF files give
// all their frames, and video files one frame for each of their pictures, converted as the
// editor's video import converts them. Every frame carries its colour table as a local table, sorted by use; the
// animation grows to hold the largest picture; the first frame carries the loop count.

#include "gif/GIFImage.h"
#include "gif/TGIFAppExtNSLoop.h"
#include "gif/TGIFCommentExtension.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImageList.h"
#include "gif/TGIFSubImage.h"
#include "imaging/TVideoImport.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"
#include "platform/TPicture.h"
#include "tools/cli/CliArguments.h"
#include "tools/cli/CliCommand.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>

namespace {

const char* const MakeUsage =
    "Usage: flipvane-cli make [--help] [--reduction METHOD] [--dither METHOD] [--delay CS] [--loop N]\n"
    "                         OUT PICTURE...\n"
    "\n"
    "Builds the GIF animation OUT from the pictures, in order, as the editor's \"Add frames\" does:\n"
    "each picture becomes one frame (a GIF file gives all its frames), reduced to at most 256\n"
    "colours; pictures of different sizes make the animation as large as the largest.\n"
    "\n"
    "  --reduction METHOD  octree (default: a palette made from the picture), octree-system (the\n"
    "                      same with the 20 system colours), websafe (216-colour cube), gray\n"
    "  --dither METHOD     floyd-steinberg (default), stucki, nearest\n"
    "  --delay CS          delay of each new frame in hundredths of a second (default 10; GIF\n"
    "                      and video frames keep their own delay unless it is 0)\n"
    "  --loop N            number of loops, 0 = for ever (default 0)\n"
    "\n"
    "Pictures are read by their file extension: GIF, JPEG, BMP, PNG, ICO, SVG and the other\n"
    "formats of the installed Qt image plug-ins. Video files (AVI, MP4, MOV, WebM, MKV) give one\n"
    "frame for each picture of their first video stream, reduced to the 216-colour cube with\n"
    "Floyd-Steinberg dithering (--reduction and --dither do not apply), each shown for as long as\n"
    "the video shows it. When a picture cannot be read the message is\n"
    "printed on standard error, OUT is left untouched and the exit status is 1.\n";

struct MakeSettings {
    TReductionKind Reduction = crOctree;
    TDitherKind Dither = dtFloydSteinberg;
    int Delay = 10;
    int Loop = 0;
    std::string Output;
    std::vector<std::string> Pictures;
};

std::optional<int> ParseNumber(const std::string& text, int low, int high)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const int value = std::atoi(text.c_str());
    if (value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// Returns 0 when the command line is usable, 2 after a usage message, -1 for --help.
int ParseMake(const std::vector<std::string>& args, MakeSettings& settings)
{
    static const std::map<std::string, TReductionKind> reductions = {
        {"octree", crOctree}, {"octree-system", crOctreeSystem20}, {"websafe", crWebSafe216}, {"gray", crGray256}};
    static const std::map<std::string, TDitherKind> dithers = {
        {"nearest", dtNearest}, {"floyd-steinberg", dtFloydSteinberg}, {"stucki", dtStucki}};

    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (optionsEnded || word.empty() || word[0] != '-' || word == "-") {
            positional.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        if (word == "--help" || word == "-h") {
            return -1;
        }
        std::string name = word;
        std::string value;
        const size_t equals = word.find('=');
        if (equals != std::string::npos) {
            name = word.substr(0, equals);
            value = word.substr(equals + 1);
        } else if (name == "--reduction" || name == "--dither" || name == "--delay" || name == "--loop") {
            if (i + 1 >= args.size()) {
                return CliUsageError("make", "option " + name + " needs a value");
            }
            value = args[++i];
        }
        if (name == "--reduction") {
            const auto it = reductions.find(value);
            if (it == reductions.end()) {
                return CliUsageError("make", "unknown reduction '" + value + "'");
            }
            settings.Reduction = it->second;
        } else if (name == "--dither") {
            const auto it = dithers.find(value);
            if (it == dithers.end()) {
                return CliUsageError("make", "unknown dither method '" + value + "'");
            }
            settings.Dither = it->second;
        } else if (name == "--delay" || name == "--loop") {
            const std::optional<int> number = ParseNumber(value, 0, 65535);
            if (!number) {
                return CliUsageError("make", name + " needs a number from 0 to 65535, not '" + value + "'");
            }
            (name == "--delay" ? settings.Delay : settings.Loop) = *number;
        } else {
            return CliUsageError("make", "unknown option '" + word + "'");
        }
    }
    if (positional.size() < 2) {
        return CliUsageError("make", "needs the output file and at least one picture");
    }
    settings.Output = positional[0];
    settings.Pictures.assign(positional.begin() + 1, positional.end());
    return 0;
}

// A picture that is read as a GIF document gives its frames, a video file the frames of its
// pictures; anything else is converted into a
// one-frame document with the chosen reduction, as the editor's ConvertPicture does.
std::unique_ptr<TGIFImage> LoadFrames(const std::string& fileName, const MakeSettings& settings)
{
    auto document = std::make_unique<TGIFImage>();
    document->OnWarningMessage = [fileName](TObject*, uint8_t, const std::string& message) {
        std::fprintf(stderr, "flipvane-cli make: warning: %s: %s\n", fileName.c_str(), message.c_str());
    };
    if (HasVideoExtension(fileName)) {
        TVideoImport video(fileName);
        document = video.ReadFrames();
        if (document->FrameList().ItemCount() == 0) {
            throw EInvalidGraphic("the video has no frames");
        }
        return document;
    }
    if (TPicture::ExtensionOf(fileName) == "gif") {
        document->LoadFromFile(fileName);
        if (document->FrameList().ItemCount() == 0) {
            throw EInvalidGraphic("the GIF file has no frames");
        }
        return document;
    }
    TPicture picture;
    picture.LoadFromFile(fileName);
    if (picture.Graphic() == nullptr || picture.Graphic()->Empty() || picture.Width() <= 0 || picture.Height() <= 0) {
        throw EInvalidGraphic("the picture is empty");
    }
    document->SetReductionMethod(settings.Reduction);
    document->SetDitherMethod(settings.Dither);
    document->AddFrameFrom(picture.Graphic());
    return document;
}

// Removes extensions of a class from a copied frame (its comment and loop count are the
// animation's business, not the picture's).
template <typename Extension>
void RemoveExtensions(TGIFSubImage& frame)
{
    TGIFExtensionList& extensions = frame.ExtensionItems();
    for (int i = extensions.ItemCount() - 1; i >= 0; --i) {
        if (dynamic_cast<Extension*>(extensions.ExtensionAt(i)) != nullptr) {
            extensions.DeleteItem(i);
        }
    }
}

void AppendFrames(TGIFImage& animation, TGIFImage& source, bool converted, int delay)
{
    for (int i = 0; i < source.FrameList().ItemCount(); ++i) {
        TGIFSubImage* original = source.FrameList().FrameAt(i);
        auto frame = std::make_unique<TGIFSubImage>(&animation);
        frame->Assign(original);
        // The frame takes the colours it shows as its own table, sorted by use.
        frame->LocalTable().Assign(&original->ActiveTable());
        frame->LocalTable().SortByUsage();
        RemoveExtensions<TGIFCommentExtension>(*frame);
        RemoveExtensions<TGIFAppExtNSLoop>(*frame);
        TGIFGraphicControlExtension* control = frame->ControlExtension();
        if (control == nullptr) {
            control = new TGIFGraphicControlExtension(frame.get());
            frame->ExtensionItems().AppendItem(control);
        }
        if (converted || control->DelayTime() == 0) {
            control->SetDelayTime(delay);
        }
        animation.AddFrameFrom(frame.release());
    }
}

int RunMake(const std::vector<std::string>& args)
{
    MakeSettings settings;
    const int parsed = ParseMake(args, settings);
    if (parsed == -1) {
        std::fputs(MakeUsage, stdout);
        return 0;
    }
    if (parsed != 0) {
        return parsed;
    }

    TGIFImage animation;
    int width = 0;
    int height = 0;
    for (const std::string& fileName : settings.Pictures) {
        std::unique_ptr<TGIFImage> source;
        try {
            source = LoadFrames(fileName, settings);
        } catch (const Exception& e) {
            std::fprintf(stderr, "flipvane-cli make: Can not load file \"%s\": %s\n", fileName.c_str(), e.Message().c_str());
            return 1;
        }
        try {
            // GIF and video frames come with delays of their own.
            const bool converted = TPicture::ExtensionOf(fileName) != "gif" && !HasVideoExtension(fileName);
            const int first = animation.FrameList().ItemCount();
            AppendFrames(animation, *source, converted, settings.Delay);
            for (int i = first; i < animation.FrameList().ItemCount(); ++i) {
                const TGIFSubImage* frame = animation.FrameList().FrameAt(i);
                width = std::max(width, frame->FrameLeft() + frame->FrameWidth());
                height = std::max(height, frame->FrameTop() + frame->FrameHeight());
            }
            // The screen follows the frames: it only ever grows.
            animation.SetWidth(std::max(width, animation.Width()));
            animation.SetHeight(std::max(height, animation.Height()));
        } catch (const Exception& e) {
            std::fprintf(stderr, "flipvane-cli make: %s: %s\n", fileName.c_str(), e.Message().c_str());
            return 1;
        }
    }

    try {
        TGIFSubImage* first = animation.FrameList().FrameAt(0);
        auto* loop = new TGIFAppExtNSLoop(first);
        first->ExtensionItems().AppendItem(loop);
        loop->SetLoopCount(settings.Loop);
        // Encode in memory first, so that a failing save leaves no half-written file behind.
        TMemoryStream encoded;
        animation.SaveToStream(encoded);
        encoded.SaveToFile(settings.Output);
    } catch (const Exception& e) {
        std::fprintf(stderr, "flipvane-cli make: %s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}

}  // namespace

CliCommand MakeCommand()
{
    return CliCommand{"make", "build a GIF animation from pictures", MakeUsage, &RunMake};
}
