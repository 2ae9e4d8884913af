#pragma once

#include "platform/AnimationFileWriter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QMenu;
class QWidget;
class TGIFImage;
struct AnimationFileAttempt;
struct TFitUnder;

// The animation as it is to be written: a copy of the document with the window's loop count.
using TDocumentToExport = std::function<std::unique_ptr<TGIFImage>()>;

// Adds the "Export" submenu (WebP, APNG, MP4, WebM) to menu. Each item asks for a file name and
// writes the animation the callback gives in that format (lossless WebP and APNG, videos at their
// default quality over white) under the progress window: Cancel, or a failure, leaves no file and
// an existing one as it was. The dialog's "Fit under" row starts from fitUnder (which must outlive
// the menu) and leaves the user's choice there; ticked, the file is made to fit.
QMenu* AddAnimationExportMenu(QWidget* owner, QMenu* menu, TDocumentToExport document, TFitUnder& fitUnder);

// The export itself, under the progress window over owner. With a limit (bytes, 0 for none), a
// file larger than it is replaced by the best that fits (FitAnimationFile, never at a higher
// quality than the export without a limit), whose settings are returned (none when the file fits
// as it is); nothing fitting fails with ECannotFit and writes nothing.
std::optional<AnimationFileAttempt> ExportAnimationFileWithProgress(QWidget* owner, const TGIFImage& document,
                                                                    TAnimationFileFormat format,
                                                                    const std::string& fileName, uint64_t limit = 0);
