/*
 * Checks whether a set of videos can be streamed into one GIF, then makes that GIF part by part.
 * OpenVideosToStream opens every video to confirm each is a plain file with one common frame size,
 * and keeps only the first one open. MakeStreamedFromVideos reuses that first video and opens the
 * rest in turn. Every part the best reduction yields goes to a single PartWriter, which writes to
 * one StreamedOutput. The output is committed only after Finish, so any failure before then
 * returns 1 without committing.
 */
#include "tools/cli/StreamedVideoMake.h"

#include "imaging/TVideoImport.h"
#include "platform/Exceptions.h"
#include "tools/cli/CliFiles.h"
#include "tools/cli/StreamedGifWriter.h"

#include <cstdio>
#include <memory>
#include <optional>

std::unique_ptr<TVideoImport> OpenVideosToStream(const std::vector<std::string>& videos, const TVideoImportOptions& options)
{
    std::unique_ptr<TVideoImport> first;
    std::optional<std::pair<int, int>> size;
    try {
        for (const std::string& fileName : videos) {
            // Standard streams, devices and pipes cannot be read a second time, and
            // MakeStreamedFromVideos reopens every video but the first.
            if (IsStandardStream(fileName) || IsDeviceOrPipe(fileName)) {
                return nullptr;
            }
            auto video = std::make_unique<TVideoImport>(fileName);
            video->SetOptions(options);
            const std::pair<int, int> videoSize{video->FrameWidth(), video->FrameHeight()};
            // A size of zero, or one that differs from an earlier video's (640x360 then 640x480),
            // leaves no single screen, so the caller falls back.
            if (videoSize.first <= 0 || videoSize.second <= 0 || (size && *size != videoSize)) {
                return nullptr;
            }
            size = videoSize;
            if (!first) {
                first = std::move(video);
            }
        }
    } catch (const Exception&) {
        return nullptr;  // the whole-animation path reports what is wrong
    }
    return first;
}

int MakeStreamedFromVideos(const StreamedVideoMake& job, std::unique_ptr<TVideoImport> firstVideo)
{
    std::string current;
    try {
        StreamedOutput output(job.Output);
        std::optional<PartWriter> writer;
        const StreamedGifSettings settings{job.Quality, job.Delay, job.Loop};
        for (const std::string& fileName : job.Videos) {
            current = fileName;
            // Only the first video stays open from the check: the others each hold a decoder.
            std::unique_ptr<TVideoImport> opened = firstVideo ? std::move(firstVideo) : std::make_unique<TVideoImport>(fileName);
            TVideoImport& video = *opened;
            video.SetOptions(job.Options);
            if (!writer) {
                // The screen size is taken from the first video opened.
                writer.emplace(settings, output, video.FrameWidth(), video.FrameHeight());
            }
            video.UseBestQuality(job.Quality);
            int parts = 0;
            // The writer holds each part back until the next one arrives.
            video.StreamBestFrames(StreamedPartBytes(), [&writer, &parts](std::unique_ptr<TGIFImage> part, bool keptEveryColour) {
                writer->Take(std::move(part), keptEveryColour);
                ++parts;
            });
            // Parts are counted per video, so one empty video fails the job even when the others
            // have frames.
            if (parts == 0) {
                throw EInvalidGraphic("the video has no frames");
            }
        }
        // Errors raised from here on are reported without a file name.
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
