#pragma once

#include "gif/TGIFImage.h"
#include "platform/MemoryClaim.h"
#include "platform/Stream.h"

#include <cstdint>
#include <string>
#include <vector>

// A GIF file loaded for a subcommand: the document as far as it could be read, the warnings in
// the order they came, the version field of the file, and the error that stopped the load.
struct CliDocument {
    TGIFImage Image;
    std::vector<std::string> Warnings;
    std::string Version;  // the file's own version field ("87a", "89a", ...), "" when unread
    std::string Error;    // "" when the file loaded
    bool Opened = false;  // the file could be read at all
    int64_t FileSize = 0; // bytes read
    TMemoryStream Contents;  // the bytes read, as they came
    // The bytes read and the frames' pixels, counted against the memory budget while the command
    // works on them beside.
    MemoryClaim Held;

    // Loads the file ("-": standard input); never throws.
    void Load(const std::string& fileName);
    // Loads the GIF whose bytes the caller has already read into Contents, as Load does after
    // reading them; never throws.
    void LoadContents(const std::string& fileName);
    // Loads the file for a subcommand that works on it, printing the warnings and the error on
    // standard error ("flipvane-cli COMMAND: warning: ..."); true when the file loaded.
    bool LoadForCommand(const std::string& command, const std::string& fileName);
    // The same for a subcommand that writes the animation out: a file that loaded without a single
    // frame is an error too ("the file has no frames"), since no GIF or video can be made of it.
    bool LoadFramesForCommand(const std::string& command, const std::string& fileName);
    // LoadFramesForCommand for a file whose bytes Contents already holds.
    bool LoadContentsFramesForCommand(const std::string& command, const std::string& fileName);
};
