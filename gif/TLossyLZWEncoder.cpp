#include "gif/TLossyLZWEncoder.h"

#include "gif/TGIFColorMap.h"

#include <algorithm>
#include <utility>

TLossyLZWEncoder::TLossyLZWEncoder(const TGIFColor* colors, int count, int tolerance, int exactIndex)
{
    const int limit = tolerance * tolerance;
    for (int index = 0; index < 256; ++index) {
        std::vector<uint8_t>& list = substitutes_[static_cast<size_t>(index)];
        list.push_back(static_cast<uint8_t>(index));
        if (index >= count || index == exactIndex) {
            continue;
        }
        std::vector<std::pair<int, int>> near;
        const TGIFColor& own = colors[index];
        for (int other = 0; other < count; ++other) {
            if (other == index || other == exactIndex) {
                continue;
            }
            const int dr = colors[other].Red - own.Red;
            const int dg = colors[other].Green - own.Green;
            const int db = colors[other].Blue - own.Blue;
            const int squared = dr * dr + dg * dg + db * db;
            if (squared <= limit) {
                near.emplace_back(squared, other);
            }
        }
        std::sort(near.begin(), near.end());
        for (size_t i = 0; i < near.size() && list.size() < MaxSubstitutes; ++i) {
            list.push_back(static_cast<uint8_t>(near[i].second));
        }
    }
}

TLossyLZWEncoder::~TLossyLZWEncoder() = default;

TLossyLZWEncoder::TStringMatch TLossyLZWEncoder::LongestMatch(const std::vector<uint8_t>& input, size_t position)
{
    // Depth-first through the strings the table holds, nearer substitutes first.
    struct TStep {
        int Code;
        size_t Tried;
    };
    const size_t available = input.size() - position;
    TStringMatch best{input[position], 1};
    bestPath_.assign(1, input[position]);
    path_.assign(1, input[position]);
    std::vector<TStep> stack{{input[position], 0}};
    int budget = SearchBudget;
    while (!stack.empty() && budget > 0) {
        TStep& step = stack.back();
        const size_t depth = stack.size();
        if (depth >= available || step.Tried >= substitutes_[input[position + depth]].size()) {
            stack.pop_back();
            path_.pop_back();
            continue;
        }
        const std::vector<uint8_t>& candidates = substitutes_[input[position + depth]];
        const uint8_t pixel = candidates[step.Tried++];
        --budget;
        const int child = codeTable_->LookupKey((static_cast<uint32_t>(step.Code) << 8) | pixel);
        if (child < 0) {
            continue;
        }
        stack.push_back(TStep{child, 0});
        path_.push_back(pixel);
        if (static_cast<int>(stack.size()) > best.Length) {
            best = TStringMatch{child, static_cast<int>(stack.size())};
            bestPath_ = path_;
        }
    }
    return best;
}

void TLossyLZWEncoder::EncodePixels()
{
    // The pixels in the order they are coded (interlaced frames go by passes), with where each
    // one lives in the frame.
    const size_t total = static_cast<size_t>(areaWidth_) * static_cast<size_t>(areaHeight_);
    std::vector<uint8_t> input;
    std::vector<size_t> place;
    input.reserve(total);
    place.reserve(total);
    do {
        place.push_back(static_cast<size_t>(pixelPointer_ - pixelData_));
        input.push_back(static_cast<uint8_t>(TakePixel()));
    } while (AdvancePixel());
    decoded_.assign(pixelData_, pixelData_ + total);

    codeTable_ = std::make_unique<THashTable>();
    EmitClearCode();
    size_t position = 0;
    while (position < input.size()) {
        const TStringMatch match = LongestMatch(input, position);
        EmitCode(match.Code);
        for (int i = 0; i < match.Length; ++i) {
            decoded_[place[position + static_cast<size_t>(i)]] = bestPath_[static_cast<size_t>(i)];
        }
        position += static_cast<size_t>(match.Length);
        if (position >= input.size()) {
            break;
        }
        // The string just sent, followed by the first pixel of the next one, as the decoder adds it.
        if (nextFreeCode_ < MaxCode) {
            codeTable_->InsertKey((static_cast<uint32_t>(match.Code) << 8) | input[position], nextFreeCode_);
            ++nextFreeCode_;
        } else {
            EmitClearCode();
        }
    }
    codeTable_.reset();
}
