#include "platform/AnimationFileWriter.h"

#include "platform/WebPAnimationWriter.h"
#include "platform/Exceptions.h"

std::unique_ptr<TAnimationFileWriter> MakeAnimationFileWriter(TAnimationFileFormat format,
                                                              const TAnimationFileSettings& settings)
{
    switch (format) {
    case TAnimationFileFormat::WebP:
        return MakeWebPAnimationWriter(settings);
    default:
        break;
    }
    throw EInvalidGraphicOperation("This program cannot write that format yet");
}
