#pragma once

#include "platform/TQtImage.h"

// A Windows icon (.ico), read through Qt's ICO plug-in: the largest image of the file, with the
// icon's AND mask turned into transparency, so CreateMask gives that mask back.
class TIcon : public TQtImage {
public:
    TIcon() : TQtImage("ico") {}
    const char* ClassName() const override { return "TIcon"; }
};
