/*
 * Declares the comment extension (label 0xFE), which keeps its text as a list of lines, one per
 * data sub-block, and hands that list out for reading and editing.
 */
#pragma once

#include "gif/TGIFExtension.h"

#include <string>
#include <vector>

// A comment: one line per data sub-block.
class TGIFCommentExtension : public TGIFExtension {
public:
    using TGIFExtension::TGIFExtension;
    const char* ClassName() const override { return "TGIFCommentExtension"; }

    static TGIFExtensionClass ClassInfo();
    TGIFExtensionClass ExtensionClass() const override { return ClassInfo(); }
    uint8_t ExtensionLabel() const override { return 0xFE; }

    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

    std::vector<std::string>& CommentLines() { return lines_; }
    const std::vector<std::string>& CommentLines() const { return lines_; }

private:
    // A comment whose lines are all empty draws a warning on load.
    std::vector<std::string> lines_;
};
