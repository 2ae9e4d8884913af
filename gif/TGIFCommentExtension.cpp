#include "gif/TGIFCommentExtension.h"

#include "gif/GIFStreamHelpers.h"

#include <algorithm>

TGIFExtensionClass TGIFCommentExtension::ClassInfo()
{
    static const TGIFExtensionClassInfo info{"TGIFCommentExtension", &CreateExtensionOf<TGIFCommentExtension>,
                                             &TGIFExtension::ResolveSelf};
    return &info;
}

void TGIFCommentExtension::LoadFromStream(TStream& stream)
{
    TGIFExtension::LoadFromStream(stream);
    ReadSubBlocks(stream, lines_);
    // Saving leaves a comment without text out (giflib cannot step over an extension without
    // data sub-blocks); say so now rather than lose it without a word.
    if (std::all_of(lines_.begin(), lines_.end(), [](const std::string& line) { return line.empty(); })) {
        ReportWarning(1, "An empty comment block is not kept: some readers cannot read past one");
    }
}

void TGIFCommentExtension::SaveToStream(TStream& stream)
{
    TGIFExtension::SaveToStream(stream);
    WriteSubBlocks(stream, lines_);
}
