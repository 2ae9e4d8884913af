#pragma once

#include "platform/ui/Dialogs.h"

#include <QString>

// Shows the real dialogs with Qt widgets.
class QtDialogProvider : public TDialogProvider {
public:
    TModalResult ShowMessage(const TMessageRequest& request) override;
    TFileDialogResult OpenFile(const TFileDialogRequest& request) override;
    TFileDialogResult SaveFile(const TFileDialogRequest& request) override;
    bool PickColor(TColor& color) override;
};

// Turns a classic "Description|*.a;*.b|..." filter into Qt's "Description (*.a *.b);;..." form.
QString QtFilterFromClassic(const std::string& filter);
