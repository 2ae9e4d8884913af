// The "Help" menu.

#include "editor/MainFormUnit.h"

#include "tools/AboutFormUnit.h"
#include "tools/HelpLauncher.h"

void TMainForm::ContentsMenuClick()
{
    OpenHelpTopic(ContentsTopic);
}

void TMainForm::FeedbackMenuClick()
{
    OpenWebPage(FeedbackUrl);
}

void TMainForm::ForumsMenuClick()
{
    OpenWebPage(ForumsUrl);
}

void TMainForm::AboutMenuClick()
{
    // exec() runs the box modally and returns only once it is closed; the temporary box is
    // destroyed right after.
    AboutBox(this).exec();
}
