/*
 * Gives the recorder window the real machine: each member passes straight on to the platform's
 * screen layout, screen capture or recording spool, and ThisMachine returns a new instance on
 * every call.
 */
#include "tools/RecorderMachine.h"

#include "platform/RecordingSpool.h"

namespace {

class TThisMachine : public TRecorderMachine {
public:
    TScreenLayout Layout() override { return ReadScreenLayout(); }

    std::unique_ptr<TScreenSource> OpenSource(const TCaptureTarget& target, TPointerDrawing pointer) override
    {
        return OpenScreenSource(target, pointer);
    }

    std::string SpoolFolder() override { return TRecordingSpool::DefaultFolder(); }

    uint64_t FreeSpoolBytes() override
    {
        // A spool makes no file before its first picture: this one only asks.
        const TRecordingSpool probe(SpoolFolder());
        return probe.FreeDiskBytes();
    }
};

}  // namespace

std::unique_ptr<TRecorderMachine> ThisMachine()
{
    return std::make_unique<TThisMachine>();
}
