#pragma once

#include "imaging/AnimationFileFit.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

class TGIFImage;
class TMemoryStream;

// --max-size SIZE, as every command that writes an animation takes it: "8M", "500K" or bytes.
// Sets limit and returns 0; returns 2 after the usage message when value is no size.
int ParseSizeLimitOption(const std::string& command, const std::string& value, uint64_t& limit);

// Prints each try of a size search on `report`, a line each, as the commands tell them.
std::function<void(const AnimationFileAttempt&)> PrintAttempts(std::FILE* report);

// When the GIF in `encoded` is larger than limit, replaces it by the best the size search finds for
// image (FitGif, each try printed on `report`); throws ECannotFit, `encoded` untouched, when none fits.
void FitEncodedGif(const TGIFImage& image, uint64_t limit, TMemoryStream& encoded, std::FILE* report);
