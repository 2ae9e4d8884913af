#pragma once

#include "gif/ReductionKinds.h"

#include <optional>
#include <string>

// The colour-reduction options the commands that make GIFs share: --reduction, --dither and
// --quality, with the same names and messages wherever they appear.
struct CliReductionOptions {
    TReductionKind& Reduction;
    TDitherKind& Dither;
    int& Quality;
};

// Applies name's value when name is one of the reduction options: 0, or 2 after a usage message
// for command. std::nullopt when name is another option.
std::optional<int> ApplyReductionOption(const std::string& command, const std::string& name, const std::string& value,
                                        const CliReductionOptions& options);
