#pragma once

#include "gif/TGIFApplicationExtension.h"

#include <cstdint>

// The looping extension ("NETSCAPE2.0", also read as "ANIMEXTS1.0"): how many times to play.
class TGIFAppExtNSLoop : public TGIFApplicationExtension {
public:
    explicit TGIFAppExtNSLoop(TGIFSubImage* ownerFrame);
    const char* ClassName() const override { return "TGIFAppExtNSLoop"; }

    static TGIFExtensionClass ClassInfo();
    TGIFExtensionClass ExtensionClass() const override { return ClassInfo(); }

    // 0 = repeat for ever.
    int LoopCount() const { return loopCount_; }
    void SetLoopCount(int value) { loopCount_ = static_cast<uint16_t>(value); }
    // 0 = not written.
    uint32_t BufferingSize() const { return bufferingSize_; }
    void SetBufferingSize(uint32_t value) { bufferingSize_ = value; }

protected:
    void WriteAppData(TStream& stream) override;
    void ReadAppData(TStream& stream) override;

private:
    uint16_t loopCount_ = 0;
    uint32_t bufferingSize_ = 0;
};
