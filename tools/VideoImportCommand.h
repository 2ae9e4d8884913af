#pragma once

#include <functional>
#include <string>

class TFrameImportHost;

// "Import video . . .": asks for a video file, appends its frames to the animation and refreshes
// the window.
void RunAviImportMenu(TFrameImportHost& host);

// Asks what to take of the first video stream of a video file (AVI, MP4, MOV, WebM, MKV): the
// stretch, the rate and the size (TVideoImportForm); Cancel there imports nothing and returns
// false. Then appends those frames to the end of the animation, each shown for as long as the
// video shows it, under the busy cursor, and returns true. With
// the "BEST" reduction setting the frames are encoded with it at the preferred quality; with any
// other, reduced to the 216-colour cube.
// Fails with the message of what went wrong ("Failed to open AVI stream", ...; a video whose
// frames would need more memory than the budget is refused before decoding) and then leaves the
// animation as it was. The progress window shows the decoding and then the appending; its Cancel
// keeps the frames decoded or appended until then. The caller brings the window up to date
// (ImportedFramesChanged).
//
// beforeInsert, when given, runs once the frames have been read, right before they go in (Open
// clears the animation there, so that a video that cannot be read leaves it as it was).
bool ImportVideo(TFrameImportHost& host, const std::string& fileName, const std::function<void()>& beforeInsert = {});
