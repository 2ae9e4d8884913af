#pragma once

#include <string>
#include <vector>

// Where the editor finds its user guide, a folder of HTML pages ("html01/index.htm" and the other
// topics). A build keeps the pages in help/ beside the executable; an installed copy keeps them in
// <prefix>/share/flipvane/help. The help window asks here and shows "Microsoft HTML Help is not
// installed" when nothing is found.

// The help folder of this program, without a closing separator, or empty when there is none.
std::string HelpFolder();

// Full path of a topic such as "html01/Optimization_window.htm" inside the help folder, or empty
// when the help folder or the topic's file is missing.
std::string HelpTopicPath(const std::string& topic);

// The search behind HelpFolder with its inputs given, so that it can be tried on any folders:
// executableDir/help first (a build tree or an unpacked copy), then executableDir/../share/flipvane/help
// (an install under any prefix), then flipvane/help in each of dataDirs (the XDG data folders, in
// their order of precedence). A folder counts only when it holds "html01/index.htm", so an empty or
// half-copied folder does not hide a complete one further down the list.
std::string FindHelpFolder(const std::string& executableDir, const std::vector<std::string>& dataDirs);
