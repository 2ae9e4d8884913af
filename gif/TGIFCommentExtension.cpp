#include "gif/TGIFCommentExtension.h"

#include "gif/GIFStreamHelpers.h"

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
}

void TGIFCommentExtension::SaveToStream(TStream& stream)
{
    TGIFExtension::SaveToStream(stream);
    WriteSubBlocks(stream, lines_);
}
