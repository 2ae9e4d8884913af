// Inserting pictures, GIF files and videos as frames.

#include "editor/MainFormUnit.h"

void TMainForm::AddMenuClick()
{
    // Filled by the frame insertion: choose picture files and insert them.
}

void TMainForm::InsertFiles(const std::vector<std::string>& /*fileNames*/)
{
    // Filled by the frame insertion: insert each file in order, then refresh the strip's widths,
    // the frame settings and the commands once.
}

void TMainForm::InsertFile(const std::string& /*fileName*/)
{
    // Filled by the frame insertion: a video, a GIF's frames or one converted picture.
}
