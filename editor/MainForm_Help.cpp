// The "Help" menu.

#include "editor/MainFormUnit.h"

void TMainForm::ContentsMenuClick()
{
    // Filled by the help: open the contents page.
}

void TMainForm::FeedbackMenuClick()
{
    // Filled by the help: open the maker's feedback page.
}

void TMainForm::ForumsMenuClick()
{
    // Filled by the help: open the maker's forum page.
}

void TMainForm::AboutMenuClick()
{
    // Filled by the help: show the About box.
}
