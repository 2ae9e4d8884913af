#pragma once

// Small animations for the whole-animation operations' tests: each makes later frames depend on
// earlier ones in its own way, so that an operation treating frames as pictures on their own
// shows wrong screens. Pixels as in OptimizeFixtures.h.

#include "OptimizeFixtures.h"
#include "PlayedScreens.h"

#include "gif/TGIFImage.h"
#include "imaging/Animation.h"

#include <memory>
#include <string>
#include <vector>

namespace editfix {

using namespace optfix;

// Every pass of these animations shows what the first one shows.
struct Fixture {
    std::string Name;
    std::unique_ptr<TGIFImage> (*Make)();
};

inline void PrintTo(const Fixture& fixture, std::ostream* out)
{
    *out << fixture.Name;
}

inline std::unique_ptr<TGIFImage> DeltaFrames()
{
    // A full first frame, then patches with transparent parts drawn over what is there.
    return Document(6, 4, {Black, White, Red, Green, Blue, Yellow},
                    {Frame(0, 0, 6, 4, "000000011110012210000000", 1, -1, 10).Looping(),
                     Frame(1, 1, 3, 2, "353535", 1, 5, 20), Frame(3, 0, 3, 3, "444454444", 1, 5, 0),
                     Frame(0, 2, 2, 2, "2222", 1, -1, 7)});
}

inline std::unique_ptr<TGIFImage> ClearedBackground()
{
    // Transparent frames that give their area back: parts of the screen show nothing at times.
    // The last one gives back all but a corner, so that every pass starts as the first.
    return Document(5, 3, {Black, White, Red, Green, Blue},
                    {Frame(0, 0, 3, 3, "101010101", 2, 0, 10).Looping(), Frame(2, 0, 3, 2, "220022", 2, 0, 12),
                     Frame(1, 1, 3, 2, "333303", 1, 0, 5), Frame(0, 0, 4, 3, "440000000000", 2, 0, 10)});
}

inline std::unique_ptr<TGIFImage> RestoredPrevious()
{
    // Frames that show for a moment and leave the screen as they found it.
    return Document(4, 4, {Black, White, Red, Green, Blue, Yellow},
                    {Frame(0, 0, 4, 4, Repeat("1111", 4), 1, -1, 10).Looping(), Frame(1, 1, 2, 2, "2222", 3, -1, 10),
                     Frame(0, 0, 2, 2, "3033", 3, 0, 10), Frame(2, 2, 2, 2, "4545", 1, -1, 10)});
}

inline std::unique_ptr<TGIFImage> LocalTables()
{
    // Each frame with a table of its own, one of them a partial frame with transparency.
    return Document(4, 3, {},
                    {Frame(0, 0, 4, 3, "012301230123", 1, -1, 10).Local({Red, Green, Blue, Yellow}).Looping(),
                     Frame(1, 0, 2, 3, "010101", 1, -1, 10).Local({White, Black}),
                     Frame(0, 1, 4, 1, "2012", 1, 2, 10).Local({Blue, Red, Green})});
}

inline const std::vector<Fixture>& DependentFixtures()
{
    static const std::vector<Fixture> fixtures = {{"DeltaFrames", &DeltaFrames},
                                                  {"ClearedBackground", &ClearedBackground},
                                                  {"RestoredPrevious", &RestoredPrevious},
                                                  {"LocalTables", &LocalTables}};
    return fixtures;
}

inline std::string FixtureName(const Fixture& fixture)
{
    return fixture.Name;
}

// What a viewer sees of an Animation: the document it makes, played.
inline std::vector<played::Screen> TimelineOf(const Animation& animation, int passes = 2)
{
    TGIFImage document;
    animation.CopyToDocument(document);
    return played::Timeline(document, passes);
}

inline std::vector<played::Screen> ScreensOf(const Animation& animation, int passes = 1)
{
    TGIFImage document;
    animation.CopyToDocument(document);
    return played::PlayedScreens(document, passes);
}

// Consecutive equal screens joined, as Timeline does.
inline std::vector<played::Screen> Joined(const std::vector<played::Screen>& screens)
{
    std::vector<played::Screen> joined;
    for (const played::Screen& screen : screens) {
        if (!joined.empty() && joined.back().Pixels == screen.Pixels) {
            joined.back().Hundredths += screen.Hundredths;
        } else {
            joined.push_back(screen);
        }
    }
    return joined;
}

// Every pass as the first: the screens of one pass, played twice and joined.
inline std::vector<played::Screen> TwoPasses(const std::vector<played::Screen>& pass)
{
    std::vector<played::Screen> both = pass;
    both.insert(both.end(), pass.begin(), pass.end());
    return Joined(both);
}

}  // namespace editfix
