/*
 * Reads a GIF's animation settings from its extensions: the first looping extension in any frame
 * gives the loop count, and the first comment extension gives the comment text. Both use one
 * search that walks frames in order, then each frame's extensions in order.
 */
#include "editor/FileAnimationSettings.h"

#include "gif/TGIFAppExtNSLoop.h"
#include "gif/TGIFCommentExtension.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"

namespace {

template <typename Extension>
const Extension* FirstExtensionOf(const TGIFImage& file)
{
    const TGIFImageList& frames = file.FrameList();
    for (int f = 0; f < frames.ItemCount(); ++f) {
        const TGIFExtensionList& extensions = frames.FrameAt(f)->ExtensionItems();
        for (int e = 0; e < extensions.ItemCount(); ++e) {
            // The dynamic_cast picks out the wanted extension type and passes over every other
            // kind.
            if (const auto* found = dynamic_cast<const Extension*>(extensions.ExtensionAt(e))) {
                return found;
            }
        }
    }
    return nullptr;
}

}  // namespace

TAnimationSettings AnimationSettingsOf(const TGIFImage& file)
{
    TAnimationSettings settings;
    if (const auto* loop = FirstExtensionOf<TGIFAppExtNSLoop>(file)) {
        settings.LoopSetting = loop->LoopCount();
        settings.Infinite = settings.LoopSetting == 0;
        // A count of zero means looping forever, and the loops text then shows 1.
        settings.LoopsText = settings.Infinite ? QStringLiteral("1") : QString::number(settings.LoopSetting);
    } else {
        // A file with no looping extension plays once.
        settings.LoopSetting = PlayOnceLoopSetting;
        settings.Infinite = false;
    }
    if (const auto* comment = FirstExtensionOf<TGIFCommentExtension>(file)) {
        // A writer splits a long comment into sub-blocks of 255 bytes: together they are one text.
        std::string text;
        for (const std::string& piece : comment->CommentLines()) {
            text += piece;
        }
        settings.Comment = QString::fromStdString(text);
    }
    return settings;
}
