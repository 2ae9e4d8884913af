#pragma once

#include <string>

class TMainForm;

// "Import AVI . . .": asks for a video file, appends its frames to the animation and refreshes
// the window.
void RunAviImportMenu(TMainForm& form);

// Appends every frame of the first video stream of a video file (AVI, MP4, MOV, WebM, MKV) to the
// end of the animation, each shown for as long as the video shows it, under the busy cursor.
// Fails with the message of what went wrong ("Failed to open AVI stream", ...) and then leaves
// the animation as it was; the progress window's Cancel keeps the frames appended until then.
// The caller refreshes the document's status.
void ImportVideo(TMainForm& form, const std::string& fileName);
