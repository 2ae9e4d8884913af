#include "tools/cli/StreamedVideoMake.h"

#include "imaging/TVideoImport.h"
#include "platform/Exceptions.h"
#include "tools/cli/CliFiles.h"
#include "tools/cli/StreamedGifWriter.h"

#include <cstdio>
#include <memory>
#include <optional>

bool CanStreamVideos(const std::vector<std::string>& videos, const TVideoImportOptions& options)
{
    std::optional<std::pair<int, int>> size;
    try {
        for (const std::string& fileName : videos) {
            if (IsStandardStream(fileName) || IsDeviceOrPipe(fileName)) {
                return false;
            }
            TVideoImport video(fileName);
            video.SetOptions(options);
            const std::pair<int, int> videoSize{video.FrameWidth(), video.FrameHeight()};
            if (videoSize.first <= 0 || videoSize.second <= 0 || (size && *size != videoSize)) {
                return false;
            }
            size = videoSize;
        }
    } catch (const Exception&) {
        return false;  // the whole-animation path reports what is wrong
    }
    return size.has_value();
}

int MakeStreamedFromVideos(const StreamedVideoMake& job)
{
    std::string current;
    try {
        StreamedOutput output(job.Output);
        std::optional<PartWriter> writer;
        const StreamedGifSettings settings{job.Quality, job.Delay, job.Loop};
        for (const std::string& fileName : job.Videos) {
            current = fileName;
            TVideoImport video(fileName);
            video.SetOptions(job.Options);
            if (!writer) {
                writer.emplace(settings, output, video.FrameWidth(), video.FrameHeight());
            }
            video.UseBestQuality(job.Quality);
            int parts = 0;
            video.StreamBestFrames(StreamedPartBytes(), [&writer, &parts](std::unique_ptr<TGIFImage> part, bool keptEveryColour) {
                writer->Take(std::move(part), keptEveryColour);
                ++parts;
            });
            if (parts == 0) {
                throw EInvalidGraphic("the video has no frames");
            }
        }
        current.clear();
        if (!writer) {
            throw EInvalidGraphic("no video given");
        }
        writer->Finish("the video has no frames");
        output.Commit();
    } catch (const Exception& e) {
        if (current.empty()) {
            std::fprintf(stderr, "flipvane-cli make: %s\n", e.Message().c_str());
        } else {
            std::fprintf(stderr, "flipvane-cli make: Can not load file \"%s\": %s\n", current.c_str(), e.Message().c_str());
        }
        return 1;
    }
    return 0;
}
