#include "editor/Configuration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

char UpperChar(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Keys and the words they take are plain ASCII, so ASCII folding is all the comparison needs;
// bytes of other UTF-8 characters stay as they are.
std::string UpperCase(std::string text)
{
    for (char& c : text) {
        c = UpperChar(c);
    }
    return text;
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (UpperChar(a[i]) != UpperChar(b[i])) {
            return false;
        }
    }
    return true;
}

// A signed decimal integer that fits 32 bits, nothing before or after it.
bool ParseInteger(const std::string& text, int32_t& value)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) {
        return false;
    }
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > int64_t{std::numeric_limits<int32_t>::max()} + 1) {
            return false;
        }
    }
    const int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > std::numeric_limits<int32_t>::max()) {
        return false;
    }
    value = static_cast<int32_t>(signedValue);
    return true;
}

std::string OneOf(const std::string& value, std::initializer_list<const char*> words, const char* otherwise)
{
    const std::string upper = UpperCase(value);
    for (const char* word : words) {
        if (upper == word) {
            return upper;
        }
    }
    return otherwise;
}

// A line break inside the comment would end its line early and let the rest pose as another key.
std::string SingleLine(std::string text)
{
    for (char& c : text) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return text;
}

// Files saved by editors that mark UTF-8 start with a byte-order mark; it is not part of the key.
std::string WithoutByteOrderMark(std::string text)
{
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text.erase(0, 3);
    }
    return text;
}

bool ReadWholeFile(const std::string& path, std::string& text)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return false;
    }
    text = WithoutByteOrderMark(bytes.toStdString());
    return true;
}

// An absent line (or an address the menu must not open) leaves the held address in place.
void ReadWebAddress(const std::string& value, std::string& target)
{
    if (IsWebAddress(value)) {
        target = value;
    }
}

class TKeyReader {
public:
    explicit TKeyReader(const std::string& text) : text_(text) {}

    std::string Text(const char* key) const { return ConfigurationValue(text_, key); }

    bool Integer(const std::string& key, int32_t& target) const
    {
        int32_t value = 0;
        if (!ParseInteger(ConfigurationValue(text_, key), value)) {
            return false;
        }
        target = value;
        return true;
    }

    // A number from min to max replaces target; a missing line, no number or one out of range
    // leave it as it was.
    void IntegerWithin(const char* key, int32_t min, int32_t max, int32_t& target) const
    {
        int32_t value = 0;
        if (Integer(key, value) && value >= min && value <= max) {
            target = value;
        }
    }

private:
    const std::string& text_;
};

}  // namespace

int32_t ValidStripZoom(int32_t zoom)
{
    if (zoom == TConfiguration::StripZoomFit) {
        return zoom;
    }
    return std::clamp(zoom, TConfiguration::MinStripZoom, TConfiguration::MaxStripZoom);
}

void AddRecentFile(std::vector<std::string>& files, const std::string& name)
{
    if (name.empty() || name.find_first_of("\r\n") != std::string::npos) {
        return;
    }
    files.erase(std::remove(files.begin(), files.end(), name), files.end());
    files.insert(files.begin(), name);
    if (files.size() > TConfiguration::MaxRecentFiles) {
        files.resize(TConfiguration::MaxRecentFiles);
    }
}

std::string ConfigurationValue(const std::string& text, const std::string& key)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const size_t equals = text.find('=', start);
        if (equals < end && EqualsIgnoringCase(text.substr(start, equals - start), key)) {
            return text.substr(equals + 1, end - equals - 1);
        }
        // CR LF is one line end; a lone CR or LF is one too.
        start = end + 1;
        if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n') {
            ++start;
        }
    }
    return {};
}

void ParseConfiguration(const std::string& text, TConfiguration& config)
{
    const TKeyReader read(text);
    if (!read.Integer("Left", config.Left) || !read.Integer("Top", config.Top) ||
        !read.Integer("Width", config.Width) || !read.Integer("Height", config.Height)) {
        return;
    }
    config.Maximized = read.Text("WindowState") != "0";
    if (!read.Integer("PreviewHeight", config.PreviewHeight)) {
        return;
    }
    for (size_t i = 0; i < config.PreviewColors.size(); ++i) {
        if (!read.Integer("Color" + std::to_string(i), config.PreviewColors[i])) {
            return;
        }
    }
    config.InsertMode = OneOf(read.Text("InsertMode"), {"INCREASE", "SCALE"}, "ASK");
    config.Reduction =
        OneOf(read.Text("Reduction"), {"NEAREST", "STUCKI", "GREYSCALE", "NETSCAPE", "BEST"}, "FLOYD_STEINBERG");
    config.WinPalette = OneOf(read.Text("WinPalette"), {"YES"}, "NO");
    config.Comment = read.Text("Comment");
    if (!read.Integer("DefaultDelay", config.DefaultDelay) || !read.Integer("ListBgColor", config.ListBgColor)) {
        return;
    }
    config.ShowSplash = UpperCase(read.Text("ShowSplash")) != "NO";
    // Files written before the quality existed have no line for it: the default stays.
    read.IntegerWithin("Quality", TConfiguration::MinQuality, TConfiguration::MaxQuality, config.Quality);
    ReadWebAddress(read.Text("FeedbackUrl"), config.FeedbackUrl);
    ReadWebAddress(read.Text("ForumsUrl"), config.ForumsUrl);
    // Keys added later come last and are written only when they hold something: a file without
    // them reads as before. A zoom that is there but no number stops the reading as any other.
    if (!read.Text("StripZoom").empty()) {
        if (!read.Integer("StripZoom", config.StripZoom)) {
            return;
        }
        config.StripZoom = ValidStripZoom(config.StripZoom);
    }
    // A limit that is missing, no number or not positive leaves the default.
    read.IntegerWithin("UndoMemoryLimit", 1, std::numeric_limits<int32_t>::max(), config.UndoMemoryLimit);
    config.RecentFiles.clear();
    for (size_t i = 1; i <= TConfiguration::MaxRecentFiles; ++i) {
        const std::string name = read.Text(("RecentFile" + std::to_string(i)).c_str());
        if (!name.empty()) {
            config.RecentFiles.push_back(name);
        }
    }
    if (!read.Integer("ImportMemoryLimit", config.ImportMemoryLimit) || config.ImportMemoryLimit < 0) {
        config.ImportMemoryLimit = 0;
    }
    ParseRecorderSettings(read.Text("Recorder"), config.Recorder);
    config.FitUnder = UpperCase(read.Text("FitUnder")) == "YES";
    read.IntegerWithin("FitUnderKB", TConfiguration::MinFitUnderKilobytes, TConfiguration::MaxFitUnderKilobytes,
                       config.FitUnderKilobytes);
}

std::string FormatConfiguration(const TConfiguration& config)
{
    std::string text;
    auto line = [&text](const std::string& key, const std::string& value) {
        text += key + "=" + value + "\r\n";
    };
    // Settings added later are written only when they differ from the built-in value, so that
    // files stay as they were for everyone who never changes them.
    auto numberUnlessDefault = [&line](const std::string& key, int32_t value, int32_t builtIn) {
        if (value != builtIn) {
            line(key, std::to_string(value));
        }
    };
    line("Left", std::to_string(config.Left));
    line("Top", std::to_string(config.Top));
    line("Width", std::to_string(config.Width));
    line("Height", std::to_string(config.Height));
    line("WindowState", config.Maximized ? "1" : "0");
    line("PreviewHeight", std::to_string(config.PreviewHeight));
    for (size_t i = 0; i < config.PreviewColors.size(); ++i) {
        line("Color" + std::to_string(i), std::to_string(config.PreviewColors[i]));
    }
    line("InsertMode", config.InsertMode);
    line("Reduction", config.Reduction);
    line("WinPalette", config.WinPalette);
    if (!config.Comment.empty()) {
        line("Comment", SingleLine(config.Comment));
    }
    line("DefaultDelay", std::to_string(config.DefaultDelay));
    line("ListBgColor", std::to_string(config.ListBgColor));
    line("ShowSplash", config.ShowSplash ? "YES" : "NO");
    numberUnlessDefault("Quality", config.Quality, TConfiguration::DefaultQuality);
    if (config.FeedbackUrl != TConfiguration::DefaultFeedbackUrl) {
        line("FeedbackUrl", SingleLine(config.FeedbackUrl));
    }
    if (config.ForumsUrl != TConfiguration::DefaultForumsUrl) {
        line("ForumsUrl", SingleLine(config.ForumsUrl));
    }
    numberUnlessDefault("StripZoom", config.StripZoom, TConfiguration::DefaultStripZoom);
    numberUnlessDefault("UndoMemoryLimit", config.UndoMemoryLimit, TConfiguration::DefaultUndoMemoryLimit);
    for (size_t i = 0; i < config.RecentFiles.size() && i < TConfiguration::MaxRecentFiles; ++i) {
        line("RecentFile" + std::to_string(i + 1), SingleLine(config.RecentFiles[i]));
    }
    if (config.ImportMemoryLimit > 0) {
        line("ImportMemoryLimit", std::to_string(config.ImportMemoryLimit));
    }
    if (config.Recorder != TRecorderSettings{}) {
        line("Recorder", FormatRecorderSettings(config.Recorder));
    }
    if (config.FitUnder) {
        line("FitUnder", "YES");
    }
    numberUnlessDefault("FitUnderKB", config.FitUnderKilobytes, TConfiguration::DefaultFitUnderKilobytes);
    return text;
}

bool LoadConfiguration(const std::string& path, TConfiguration& config)
{
    std::string text;
    if (!ReadWholeFile(path, text)) {
        return false;
    }
    ParseConfiguration(text, config);
    return true;
}

bool SaveConfiguration(const std::string& path, const TConfiguration& config) noexcept
{
    try {
        const QString name = QString::fromStdString(path);
        QDir().mkpath(QFileInfo(name).absolutePath());
        // Written aside and renamed over the old file, so a full disk never leaves half a file.
        QSaveFile file(name);
        file.setDirectWriteFallback(true);
        if (!file.open(QIODevice::WriteOnly)) {
            return false;
        }
        const std::string text = FormatConfiguration(config);
        if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
            file.cancelWriting();
            return false;
        }
        return file.commit();
    } catch (...) {
        return false;
    }
}

bool ShowSplashAtStart(const std::string& path)
{
    std::string text;
    if (!ReadWholeFile(path, text)) {
        return false;
    }
    return UpperCase(ConfigurationValue(text, "ShowSplash")) != "NO";
}

std::string ChooseConfigurationFolder(const std::string& overrideFolder, const std::string& executableFolder,
                                      bool executableFolderWritable, const std::string& userConfigRoot)
{
    if (!overrideFolder.empty()) {
        return overrideFolder;
    }
    if (executableFolderWritable || userConfigRoot.empty()) {
        return executableFolder;
    }
    return userConfigRoot + "/flipvane";
}

std::string ConfigurationFilePath()
{
    const char* overrideFolder = std::getenv("FLIPVANE_CONFIG_DIR");
    const QString executableFolder = QCoreApplication::applicationDirPath();
    const bool writable = QFileInfo(executableFolder).isWritable();
    const QString userConfigRoot = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const std::string folder = ChooseConfigurationFolder(overrideFolder != nullptr ? overrideFolder : "",
                                                         executableFolder.toStdString(), writable,
                                                         userConfigRoot.toStdString());
    return folder + "/" + ConfigurationFileName;
}
