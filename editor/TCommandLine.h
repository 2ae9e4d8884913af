#pragma once

#include <string>
#include <vector>

// What the editor was asked for on its command line (after the toolkit took its own options,
// such as -platform): the files to open, in order, or the usage text.
struct TCommandLine {
    std::vector<std::string> Files;
    // --help or -h: print the usage and end.
    bool WantsUsage = false;
    // --version: print the program's name and version and end.
    bool WantsVersion = false;
    // An option the editor does not know, as typed; the usage goes to the error stream and the
    // program ends with a failure (a typo must not open a file named "--hepl").
    std::string UnknownOption;

    // arguments without the program's own name. "--" ends the options, so that a file whose name
    // starts with "-" can still be given.
    static TCommandLine Parse(const std::vector<std::string>& arguments);
};

// The usage text, ending with a new line.
extern const char* const CommandLineUsage;
