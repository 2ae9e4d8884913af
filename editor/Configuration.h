#pragma once

#include "imaging/QualityTolerance.h"
#include "platform/Color.h"
#include "tools/RecorderSettings.h"
#include "tools/WebAddress.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The user's settings as they are kept in "default.cfg": one "Key=Value" line per setting.
// The file is read once when the main window is built and written once when it goes; everything
// here is plain text handling so that it can be checked without a window.

// The built-in values are the ones a first start (no file) uses.
struct TConfiguration {
    // Window bounds: the outer position and the size of the main window.
    int32_t Left = 317;
    int32_t Top = 114;
    int32_t Width = 586;
    int32_t Height = 459;
    bool Maximized = false;  // "WindowState": "0" normal, anything else maximised

    // Height of the preview picture area.
    int32_t PreviewHeight = 93;

    // Background colours of the four preview swatches: white, blue, red, black.
    std::array<TColor, 4> PreviewColors = {0xFFFFFF, 0xFF0000, 0x0000FF, 0x000000};

    // Upper-case words: "INCREASE", "SCALE" or "ASK".
    std::string InsertMode = "ASK";
    // "NEAREST", "FLOYD_STEINBERG", "STUCKI", "GREYSCALE", "NETSCAPE" or "BEST".
    std::string Reduction = "FLOYD_STEINBERG";
    // 1..100: how far the "BEST" reduction may trade fidelity for size in animations.
    static constexpr int32_t MinQuality = 1;
    static constexpr int32_t MaxQuality = TQualityTolerance::LosslessQuality;
    static constexpr int32_t DefaultQuality = TQualityTolerance::DefaultQuality;
    int32_t Quality = DefaultQuality;
    // "YES" or "NO".
    std::string WinPalette = "YES";
    // Comment of new animations; no line is written when it is empty.
    std::string Comment;
    // Delay in hundredths of a second given to new frames.
    int32_t DefaultDelay = 10;
    // Background of the frame strip.
    TColor ListBgColor = 0xFF8080;
    bool ShowSplash = true;

    // Web pages of the "Help" menu. Kept in the file so that a distribution or a fork can point
    // them at its own pages; a line is written only when the address differs from the built-in
    // one, so that a later version's new address is not pinned by an old file.
    std::string FeedbackUrl = DefaultFeedbackUrl;
    std::string ForumsUrl = DefaultForumsUrl;

    // The zoom of the frame strip: StripZoomFit (the pictures shrink to the strip's width), or a
    // percentage from MinStripZoom to MaxStripZoom.
    int32_t StripZoom = DefaultStripZoom;
    // Megabytes the undo history may hold beyond the animation; the oldest steps go beyond.
    static constexpr int32_t DefaultUndoMemoryLimit = 512;
    int32_t UndoMemoryLimit = DefaultUndoMemoryLimit;
    // The GIF files opened or saved last, the latest first, at most MaxRecentFiles.
    std::vector<std::string> RecentFiles;

    // The memory budget in megabytes of loading files, composing frames and importing videos;
    // 0 (the built-in value, and what a value that is not a positive number gives) leaves the
    // program's default, half of the physical memory and at most 4 GiB. A line is written only
    // when it is set, so that the default follows the machine.
    int32_t ImportMemoryLimit = 0;
    // The screen recorder's choices ("Recorder", one line; FormatRecorderSettings), written only
    // once they differ from the built-in ones.
    TRecorderSettings Recorder;
    // The "Fit under ... MB" row of the Save and Export dialogs: ticked ("FitUnder=YES", written
    // only when ticked) and its size in kilobytes ("FitUnderKB", written only when it differs
    // from 8 MB). Kilobytes keep the size a whole number, as the row has two decimals of MB.
    bool FitUnder = false;
    static constexpr int32_t DefaultFitUnderKilobytes = 8000;
    static constexpr int32_t MinFitUnderKilobytes = 10;
    static constexpr int32_t MaxFitUnderKilobytes = 100'000'000;
    int32_t FitUnderKilobytes = DefaultFitUnderKilobytes;

    static constexpr int32_t StripZoomFit = 0;
    static constexpr int32_t DefaultStripZoom = 100;
    static constexpr int32_t MinStripZoom = 25;
    static constexpr int32_t MaxStripZoom = 200;
    static constexpr size_t MaxRecentFiles = 8;
    static constexpr const char* DefaultFeedbackUrl = "https://github.com/flipvane/flipvane/issues";
    static constexpr const char* DefaultForumsUrl = "https://github.com/flipvane/flipvane/discussions";
};

// The zoom as kept: StripZoomFit, or a percentage brought into MinStripZoom..MaxStripZoom.
int32_t ValidStripZoom(int32_t zoom);

// Puts name at the front of the recent files (taking it out further down), keeping at most
// MaxRecentFiles. A name with a line break cannot be kept in the file and is left out.
void AddRecentFile(std::vector<std::string>& files, const std::string& name);


// The value of the first line whose text before its first "=" equals key, letter case ignored;
// the empty string when no line matches. Lines end at CR, LF or CR LF; lines without "=" are
// skipped; the value is taken unchanged.
std::string ConfigurationValue(const std::string& text, const std::string& key);

// Applies the keys of text to config in their fixed order. The first integer key whose value
// does not parse ends the reading: the keys before it keep the new values, it and the later ones
// keep what config held. String keys are upper-cased and mapped to their known words. The web
// addresses come last; one that is not a web address (IsWebAddress) keeps the value held.
void ParseConfiguration(const std::string& text, TConfiguration& config);

// The whole file: every key in its fixed order, lines ending in CR LF.
std::string FormatConfiguration(const TConfiguration& config);

// Reads the file at path into config; false (config unchanged) when the file cannot be read.
bool LoadConfiguration(const std::string& path, TConfiguration& config);

// Replaces the file at path; false when it cannot be written. Never throws.
bool SaveConfiguration(const std::string& path, const TConfiguration& config) noexcept;

// The title-window decision made before any window exists: the file must be readable and its
// "ShowSplash" value, upper-cased, must not be "NO". Unaffected by other keys failing to parse.
bool ShowSplashAtStart(const std::string& path);

// Where "default.cfg" lives. FLIPVANE_CONFIG_DIR, when set, names the folder outright (tests and
// portable set-ups use it). Otherwise the executable's folder, unless that folder cannot be
// written (an installed copy), in which case the user's configuration folder
// ($XDG_CONFIG_HOME/flipvane) is used for both reading and writing.
std::string ConfigurationFilePath();

// The choice above without looking at the machine: the folder to use given the override (empty
// when unset), the executable's folder, whether it is writable and the user's configuration root.
std::string ChooseConfigurationFolder(const std::string& overrideFolder, const std::string& executableFolder,
                                      bool executableFolderWritable, const std::string& userConfigRoot);

inline constexpr const char* ConfigurationFileName = "default.cfg";
