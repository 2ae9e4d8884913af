#pragma once

#include "imaging/VideoImportOptions.h"

class TVideoImport;

#include <memory>
#include <string>
#include <vector>

// make --reduction best from videos alone, written as it is made: the videos' pictures go through
// the encoder part by part, and each part is optimised and written to OUT before the next is made,
// so that memory holds one part however long the videos are. Parts meet where a scene ends, and the
// first frame of a part shows its whole picture, so the animation plays as one made whole would;
// it only gets a fresh palette there (a part holds hundreds of frames).
struct StreamedVideoMake {
    std::string Output;  // "-": standard output
    std::vector<std::string> Videos;
    int Quality = 0;
    int Delay = 0;  // for frames whose video gives them none
    int Loop = 0;
    TVideoImportOptions Options;  // the stretch, rate and width taken of each video
};

// Opens the videos to see whether they can be streamed: every one opens and all give frames of one
// size under the options (the animation's screen is known before the first frame is written, and
// every frame covers it). Returns the first video, still open, for MakeStreamedFromVideos: opening
// a video (its stream examined, its packets counted) costs as much as decoding several pictures.
// nullptr when they cannot be streamed.
std::unique_ptr<TVideoImport> OpenVideosToStream(const std::vector<std::string>& videos, const TVideoImportOptions& options);

// Makes and writes the animation; returns the exit status (1 after a message on standard error,
// OUT left as it was). firstVideo: the first of the job's videos as OpenVideosToStream left it
// (nullptr: it is opened here).
int MakeStreamedFromVideos(const StreamedVideoMake& job, std::unique_ptr<TVideoImport> firstVideo = nullptr);
