#pragma once

// The screen recorder's choices, kept in the settings file between runs, and the checks the
// recorder makes of them before it starts.

#include "platform/ScreenCapture.h"
#include "platform/ScreenLayout.h"

#include <cstdint>
#include <string>

struct TRecorderSettings {
    static constexpr int MinRate = 5;
    static constexpr int MaxRate = 50;
    static constexpr int DefaultRate = 15;

    TCaptureTarget::TKind Kind = TCaptureTarget::TKind::Region;
    // The region recorded last (or typed last), in screen pixels.
    TScreenRectangle Region{0, 0, 640, 480};
    int Monitor = 0;
    int Rate = DefaultRate;  // pictures a second
    bool Pointer = true;
    bool Countdown = false;

    bool operator==(const TRecorderSettings& other) const;
    bool operator!=(const TRecorderSettings& other) const { return !(*this == other); }
};

// The settings as one line of the settings file ("target region region 10,20,640,480 monitor 0
// rate 15 pointer countdown") and back. Reading takes what it understands and leaves the rest as settings held,
// so that a damaged or older line never stops the recorder.
std::string FormatRecorderSettings(const TRecorderSettings& settings);
void ParseRecorderSettings(const std::string& text, TRecorderSettings& settings);

// Why a region cannot be recorded on a screen of this size ("" when it can): a region must have
// pixels and lie on the screen, as the capture refuses anything else.
std::string RegionProblem(const TScreenRectangle& region, const TScreenRectangle& screen);


