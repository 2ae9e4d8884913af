#pragma once

#include "platform/AnimationFileWriter.h"

#include <functional>
#include <memory>
#include <string>

class QMenu;
class QWidget;
class TGIFImage;

// The animation as it is to be written: a copy of the document with the window's loop count.
using TDocumentToExport = std::function<std::unique_ptr<TGIFImage>()>;

// Adds the "Export" submenu (WebP, APNG, MP4, WebM) to menu. Each item asks for a file name and
// writes the animation the callback gives in that format (lossless WebP and APNG, videos at their
// default quality over white) under the progress window: Cancel, or a failure, leaves no file and
// an existing one as it was.
QMenu* AddAnimationExportMenu(QWidget* owner, QMenu* menu, TDocumentToExport document);

// The export itself, under the progress window over owner.
void ExportAnimationFileWithProgress(QWidget* owner, const TGIFImage& document, TAnimationFileFormat format,
                                     const std::string& fileName);
