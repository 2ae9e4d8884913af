#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Running the ffmpeg and ffprobe programs as peers of the video tests, without a shell.

// True when the program is found on the PATH.
bool ProgramAvailable(const std::string& name);
// Runs args[0] with the arguments; its standard output goes to output when given. Returns the
// exit status, or -1 when it could not be started.
int RunProgram(const std::vector<std::string>& args, std::string* output = nullptr);

std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// One colour of a test picture.
struct TestColor {
    uint8_t r, g, b;
};
// Colours far apart from each other, so that lossy codecs still tell them apart.
const std::vector<TestColor>& TestColors();

// Writes frames of solid colours as raw RGB for ffmpeg to read: frame i has colour colors[i].
void WriteSolidFrames(const std::string& path, int width, int height, const std::vector<TestColor>& colors);

// The value of one key in ffprobe's "key=value" output for the first video stream.
std::string ProbeValue(const std::string& file, const std::string& key, bool countFrames = false);
