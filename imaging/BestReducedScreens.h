#pragma once

#include "imaging/PlaybackScene.h"
#include "platform/MemoryClaim.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TBestAnimationEncoder;
class TGIFImage;

// Opaque screens of one size reduced as `make` reduces the pictures of a video with the "Best
// quality" reduction (TBestAnimationEncoder at the same quality: a palette per scene, pixels that
// hardly change keeping their colour), and handed back as the screens its frames show. Nothing of
// the GIF coding is involved: what comes back is what a GIF made so would show before its lossy
// LZW step. The reduction is handed over in parts of a bounded number of pixels, each part's first
// picture starting a scene, so that the frames held stay bounded however long the screens run.
class BestReducedScreens {
public:
    // Receives each reduced screen (width × height opaque 0xAARRGGBB words, valid during the
    // call) and how many of the screens given in a row it shows: repeated ones come as one.
    using TTake = std::function<void(const uint32_t* screen, int screens)>;

    BestReducedScreens(int quality, int width, int height, TTake take);
    ~BestReducedScreens();
    BestReducedScreens(const BestReducedScreens&) = delete;
    BestReducedScreens& operator=(const BestReducedScreens&) = delete;

    // One screen: width × height 0xAARRGGBB words whose alpha is not looked at.
    void Add(const uint32_t* screen);
    // Reduces what waits and hands the last screens over.
    void Finish();

private:
    void HandOver();
    void Show(const TGIFImage& part);

    int width_;
    int height_;
    TTake take_;
    MemoryClaim claim_;
    std::unique_ptr<TBestAnimationEncoder> encoder_;
    uint64_t gatheredPixels_ = 0;
    // What the frames handed back show, from part to part (it claims its own screens' memory).
    PlaybackScene scene_;
};
