#pragma once

#include <string>

class THelpViewer;

// The help facility of the editor: the user guide shown in the help window, and the maker's web
// pages. It is started at program start (before any window and again once the windows exist;
// starting it while it runs does nothing) and ended once at the end. When no user guide can be
// found, every request for a topic says "Microsoft HTML Help is not installed", the message users
// of the original program know for the same situation.

// Topics of the user guide opened by the editor.
inline constexpr const char* ContentsTopic = "html01/index.htm";
inline constexpr const char* OptimizationTopic = "html01/Optimization_window.htm";
inline constexpr const char* PreferencesTopic = "html01/Preferences_window.htm";

// Looks for the user guide (HelpFolder); help stays unavailable when it is missing.
void InitializeHelp();
// The same with the guide's folder given; an empty folder leaves help unavailable.
void InitializeHelpFrom(const std::string& helpFolder);
// Closes the help window and forgets the guide; help may be started again afterwards.
void FinalizeHelp();

bool HelpAvailable();

// Shows a topic of the user guide in the help window (one window, reused, owned by no other
// window), or the message box "Microsoft HTML Help is not installed" when help is unavailable.
void OpenHelpTopic(const std::string& topic);

// The help window, or nullptr when none has been opened since help started.
THelpViewer* HelpViewerWindow();

// Opens a web page of the maker in the desktop's browser. Only http and https addresses are
// opened; anything else, and a desktop that cannot open the page, is passed over silently.
void OpenWebPage(const std::string& address);
