/*
 * Sorts the editor's arguments into files to open and the few options it knows. The caller then
 * chooses from the result whether to print the usage, the version or an error.
 */
#include "editor/TCommandLine.h"

const char* const CommandLineUsage =
    "usage: flipvane [FILE...]\n"
    "Opens the editor. A GIF file given first opens as the animation; every other picture\n"
    "(GIF, PNG, JPEG, bitmap, ...) and video (AVI, MP4, MOV, WebM, MKV) is added as frames.\n"
    "  -h, --help  show this text\n"
    "  --version   show the version\n";

TCommandLine TCommandLine::Parse(const std::vector<std::string>& arguments)
{
    TCommandLine result;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        // A lone "-" is too short to count as an option, so it is kept as a file name.
        const bool looksLikeOption = argument.size() > 1 && argument[0] == '-';
        if (optionsEnded || !looksLikeOption) {
            result.Files.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            result.WantsUsage = true;
        } else if (argument == "--version") {
            result.WantsVersion = true;
        } else if (result.UnknownOption.empty()) {
            result.UnknownOption = argument;
        }
    }
    return result;
}
