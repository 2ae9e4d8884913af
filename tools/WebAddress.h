#pragma once

#include <string>

// True for an address the "Help" menu may hand to the desktop: "http://" or "https://" (any letter
// case) followed by a host, and no blank or control character. Anything else in the settings file
// (a local file, a program's own scheme) must not be opened from a menu item that promises a web
// page.
bool IsWebAddress(const std::string& text);
