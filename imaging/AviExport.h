#pragma once

#include <functional>
#include <string>

class TGIFImage;

// Called before each frame of an export is written, with the frame's index; the editor lets
// pending window events through here.
using TAviExportStep = std::function<void(int frameIndex)>;

// Writes the animation's frames as an uncompressed 8-bit AVI video (a new file, or an existing one
// replaced), one sample per frame, in frame order:
//  - the frames as stored, at the first frame's size: each frame is placed at its offset from the
//    first frame's place, on black, and whatever lies outside the first frame's rectangle is cut;
//    frames are not composed over earlier ones and disposal plays no part;
//  - one colour table for the stream: the global table when no frame has a local one, otherwise
//    the 216-colour cube, onto which every frame is dithered (Floyd-Steinberg);
//  - one frame rate: 100 / scale frames a second, scale being AviExportDelay's delay, so that the
//    video plays at the animation's speed (the delays count hundredths of a second);
//  - a blank frame leaves its position empty, so the following frames keep their times.
// Failures raise EAviError with their fixed message ("Failed to create AVI file", "Failed to
// retrieve bitmap info" for an animation without frames or with an empty first frame, "Failed to
// create AVI stream", "Failed to set AVI stream format", "Failed to add frame to AVI"); an existing
// file is then left as it was and no new one is made. The animation itself is not changed.
void ExportAvi(const TGIFImage& animation, const std::string& fileName, const TAviExportStep& step = {});

// The delay, in hundredths of a second (at least 1), that every sample of the export lasts: the
// frames are walked in order, each graphic control extension's delay becoming the candidate, and
// the walk stops at the first positive candidate once a frame with a local colour table has been
// seen. With local tables on every frame this is the first delay that is not 0.
int AviExportDelay(const TGIFImage& animation);

// The rate the stream header declares; the frame rate is this divided by the delay.
constexpr int AviExportRate = 100;
