/*
 * Checks TCommandLine::Parse on argument lists that exclude the program name. Plain arguments
 * become files in their order, and -h or --help sets WantsUsage wherever it stands. The first
 * unknown option is named and never taken as a file. After "--" every argument is a file, and a
 * lone "-" is also a file name.
 */
#include "editor/TCommandLine.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct CommandLineCase {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> files;
    bool wantsUsage;
    std::string unknownOption;
};

// Lets GoogleTest print a failing case by its name.
std::ostream& operator<<(std::ostream& out, const CommandLineCase& c) { return out << c.name; }

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, Parses)
{
    const TCommandLine parsed = TCommandLine::Parse(GetParam().arguments);
    EXPECT_EQ(GetParam().files, parsed.Files);
    EXPECT_EQ(GetParam().wantsUsage, parsed.WantsUsage);
    EXPECT_EQ(GetParam().unknownOption, parsed.UnknownOption);
}

// Each case's name becomes its test name, so names must stay unique and valid as identifiers.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLine,
    ::testing::Values(CommandLineCase{"Nothing", {}, {}, false, ""},
                      CommandLineCase{"FilesInOrder", {"b.gif", "a.png", "c.avi"}, {"b.gif", "a.png", "c.avi"}, false, ""},
                      CommandLineCase{"LongHelp", {"--help"}, {}, true, ""},
                      CommandLineCase{"ShortHelpAmongFiles", {"a.gif", "-h"}, {"a.gif"}, true, ""},
                      CommandLineCase{"UnknownOptionIsNoFile", {"--hepl", "a.gif"}, {"a.gif"}, false, "--hepl"},
                      CommandLineCase{"FirstUnknownOptionNamed", {"-x", "-y"}, {}, false, "-x"},
                      CommandLineCase{"DoubleDashEndsOptions", {"--", "-odd.gif", "--help"}, {"-odd.gif", "--help"}, false, ""},
                      CommandLineCase{"LoneDashIsAName", {"-"}, {"-"}, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
