#pragma once

#include <cstdint>

class Animation;

// Which screens an export at most N screens a second keeps: a screen starting sooner than 1/N
// second after the last one kept is left out, and the one before shows in its place.
class ScreenThinning {
public:
    // mostScreensPerSecond 0 keeps every screen.
    explicit ScreenThinning(double mostScreensPerSecond);

    // Whether the next screen, starting `start` hundredths into the animation, is kept. Ask for
    // every screen in order.
    bool Keeps(int64_t start);

    // How many of animation's played screens such an export keeps.
    static int KeptCount(const Animation& animation, double mostScreensPerSecond);

private:
    double spacing_;  // hundredths between the screens kept; 0 keeps every one
    double nextKept_ = 0;
};
