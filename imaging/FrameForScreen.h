#pragma once

#include "imaging/AnimationFrame.h"
#include "imaging/PlaybackScene.h"

// A frame that, drawn over base (an empty screen when none), shows screen. It covers the
// rectangle where the two differ and mustCover (when a disposal is to give that area back), and
// draws the pixels that change: those that already show the right colour are transparent, and so are those where screen
// shows nothing (which the frame can only show where base does too). Its pixels index exactly the
// colours it draws: in the global table when that holds them all (with an index left over for
// transparency), otherwise in a table of its own, most used first. Disposal 1, no delay, no other
// blocks.
// One frame holds at most 256 colours: beyond that the most used are kept and the others drawn
// in the nearest kept colour, and *approximated is set.
AnimationFrame FrameForScreen(const ScreenPixels& screen, const ScreenPixels* base, int width, int height,
                              const TRect& mustCover, const SharedColors& global, bool* approximated = nullptr);

// The smallest rectangle holding every pixel of the screen that shows something; empty when none
// does.
TRect ShownArea(const ScreenPixels& screen, int width, int height);
