#pragma once

#include "platform/Exceptions.h"

// Every error of the GIF engine travels as this class, carrying one of the engine's fixed message
// texts, so that callers can tell a bad or unusable GIF from other failures.
class GIFException : public EInvalidGraphic {
public:
    using EInvalidGraphic::EInvalidGraphic;
};
