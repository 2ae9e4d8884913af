/*
 * Picks the writer for an animation format: WebP and APNG each have their own writer, while MP4
 * and WebM share the video writer, which is told which of the two to make.
 */
#include "platform/AnimationFileWriter.h"

#include "platform/ApngWriter.h"
#include "platform/VideoAnimationWriter.h"
#include "platform/WebPAnimationWriter.h"
#include "platform/Exceptions.h"

std::unique_ptr<TAnimationFileWriter> MakeAnimationFileWriter(TAnimationFileFormat format,
                                                              const TAnimationFileSettings& settings)
{
    switch (format) {
    case TAnimationFileFormat::WebP:
        return MakeWebPAnimationWriter(settings);
    case TAnimationFileFormat::APNG:
        return MakeApngWriter(settings);
    case TAnimationFileFormat::MP4:
    case TAnimationFileFormat::WebM:
        return MakeVideoAnimationWriter(format, settings);
    }
    // Reached only by a format value outside the enumeration.
    throw EInvalidGraphicOperation("This program cannot write that format");
}
