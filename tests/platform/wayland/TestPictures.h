#pragma once

// The pictures the test portal's screen shows, known to the tests that record them: a pattern in
// which every pixel differs from its neighbours (so that a picture shifted or cut in the wrong
// place shows), and for some pictures a magenta square at a known place.

#include <cstdint>

struct TestSquare {
    int X;
    int Y;
    int Size;
};

// Picture 0 is the pattern alone; picture 1 has its square near the top left corner (outside
// the tests' region); picture 2 inside the region.
constexpr TestSquare kTestSquares[] = {{0, 0, 0}, {0, 0, 8}, {24, 14, 6}};
constexpr int kTestPictureCount = 3;
constexpr uint32_t kSquareColour = 0xFF00FF;

// 0xRRGGBB of the pixel at x, y of a picture.
inline uint32_t TestPixel(int picture, int x, int y)
{
    const TestSquare& square = kTestSquares[picture];
    if (x >= square.X && x < square.X + square.Size && y >= square.Y && y < square.Y + square.Size) {
        return kSquareColour;
    }
    const uint32_t red = uint32_t(x * 7 + y) & 0xFF;
    const uint32_t green = uint32_t(y * 5 + 3 * x) & 0xFF;
    const uint32_t blue = uint32_t((x ^ y) * 3) & 0xFF;
    return red << 16 | green << 8 | blue;
}
