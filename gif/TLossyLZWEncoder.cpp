#include "gif/TLossyLZWEncoder.h"

#include "gif/TGIFColorMap.h"

#include <algorithm>

TLossyLZWEncoder::TLossyLZWEncoder(const TGIFColor* colors, int count, int tolerance, int exactIndex)
    : similar_(256 * 256, 0)
{
    const int limit = tolerance * tolerance;
    for (int a = 0; a < 256; ++a) {
        similar_[static_cast<size_t>(a) * 256 + static_cast<size_t>(a)] = 1;
        if (a >= count || a == exactIndex) {
            continue;
        }
        for (int b = 0; b < count; ++b) {
            if (b == a || b == exactIndex) {
                continue;
            }
            const int dr = colors[a].Red - colors[b].Red;
            const int dg = colors[a].Green - colors[b].Green;
            const int db = colors[a].Blue - colors[b].Blue;
            similar_[static_cast<size_t>(a) * 256 + static_cast<size_t>(b)] = dr * dr + dg * dg + db * db <= limit ? 1 : 0;
        }
    }
}

TLossyLZWEncoder::~TLossyLZWEncoder() = default;

void TLossyLZWEncoder::EmitClearCode()
{
    TGIFEncoder::EmitClearCode();
    nextFreeCode_ = clearCode_ + 2;
    firstChild_.fill(NoNode);
}

void TLossyLZWEncoder::AddString(int prefix, uint8_t pixel)
{
    const int code = nextFreeCode_++;
    suffix_[static_cast<size_t>(code)] = pixel;
    nextSibling_[static_cast<size_t>(code)] = firstChild_[static_cast<size_t>(prefix)];
    firstChild_[static_cast<size_t>(prefix)] = static_cast<int16_t>(code);
}

TLossyLZWEncoder::TStringMatch TLossyLZWEncoder::ExactMatch(const std::vector<uint8_t>& input, size_t position)
{
    TStringMatch match{input[position], 1};
    bestPath_.assign(1, input[position]);
    while (position + static_cast<size_t>(match.Length) < input.size()) {
        const uint8_t wanted = input[position + static_cast<size_t>(match.Length)];
        int child = firstChild_[static_cast<size_t>(match.Code)];
        while (child != NoNode && suffix_[static_cast<size_t>(child)] != wanted) {
            child = nextSibling_[static_cast<size_t>(child)];
        }
        if (child == NoNode) {
            break;
        }
        match = TStringMatch{child, match.Length + 1};
        bestPath_.push_back(wanted);
    }
    return match;
}

TLossyLZWEncoder::TStringMatch TLossyLZWEncoder::LongestMatch(const std::vector<uint8_t>& input, size_t position)
{
    TStringMatch best = ExactMatch(input, position);
    // Depth first through every string that matches within the tolerance.
    const size_t available = input.size() - position;
    std::vector<int16_t>& next = nextChild_;
    next.assign(1, firstChild_[input[position]]);
    path_.assign(1, input[position]);
    int budget = SearchBudget;
    while (!next.empty() && budget > 0) {
        const size_t depth = next.size();
        int16_t& child = next.back();
        if (depth >= available || child == NoNode) {
            next.pop_back();
            path_.pop_back();
            continue;
        }
        const int node = child;
        child = nextSibling_[static_cast<size_t>(node)];
        --budget;
        if (!Similar(suffix_[static_cast<size_t>(node)], input[position + depth])) {
            continue;
        }
        path_.push_back(suffix_[static_cast<size_t>(node)]);
        next.push_back(firstChild_[static_cast<size_t>(node)]);
        if (static_cast<int>(path_.size()) > best.Length) {
            best = TStringMatch{node, static_cast<int>(path_.size())};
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
            AddString(match.Code, input[position]);
        } else {
            EmitClearCode();
        }
    }
}
