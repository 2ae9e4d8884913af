#include "gif/TLossyLZWEncoder.h"

#include "gif/GIFException.h"
#include "gif/TGIFColorMap.h"

#include <algorithm>
#include <cstddef>

TLossyLZWEncoder::TLossyLZWEncoder(const TGIFColor* colors, int count, int tolerance, int exactIndex)
{
    // Per wanted index, the indices that may stand for it: itself first, so the search tries the
    // exact string before the others. The exact index has no stand-ins and stands for nothing.
    const int limit = tolerance * tolerance;
    for (int wanted = 0; wanted < 256; ++wanted) {
        std::vector<uint8_t>& standIns = standIns_[static_cast<size_t>(wanted)];
        standIns.push_back(static_cast<uint8_t>(wanted));
        if (wanted >= count || wanted == exactIndex) {
            continue;
        }
        for (int stored = 0; stored < count; ++stored) {
            if (stored == wanted || stored == exactIndex) {
                continue;
            }
            const int dr = colors[stored].Red - colors[wanted].Red;
            const int dg = colors[stored].Green - colors[wanted].Green;
            const int db = colors[stored].Blue - colors[wanted].Blue;
            if (dr * dr + dg * dg + db * db <= limit) {
                standIns.push_back(static_cast<uint8_t>(stored));
            }
        }
        hasStandIns_[static_cast<size_t>(wanted)] = standIns.size() > 1 ? 1 : 0;
    }
}

TLossyLZWEncoder::~TLossyLZWEncoder() = default;

void TLossyLZWEncoder::AddString(int prefix, uint8_t pixel)
{
    codeTable_->InsertKey(StringKey(prefix, pixel), nextFreeCode_++);
    extended_[static_cast<size_t>(prefix)] = 1;
}

void TLossyLZWEncoder::EmitClearCode()
{
    TLZWEncoder::EmitClearCode();
    extended_.fill(0);
}

TLossyLZWEncoder::TStringMatch TLossyLZWEncoder::ExactMatch(const std::vector<uint8_t>& input, size_t position,
                                                            bool& searchable)
{
    TStringMatch match{input[position], 1, false};
    uint8_t anyStandIns = 0;
    while (position + static_cast<size_t>(match.Length) < input.size()) {
        const uint8_t wanted = input[position + static_cast<size_t>(match.Length)];
        anyStandIns |= hasStandIns_[wanted];
        const int child = codeTable_->LookupKey(StringKey(match.Code, wanted));
        if (child < 0) {
            break;
        }
        match = TStringMatch{child, match.Length + 1, false};
    }
    searchable = anyStandIns != 0;
    return match;
}

TLossyLZWEncoder::TStringMatch TLossyLZWEncoder::LongestMatch(const std::vector<uint8_t>& input, size_t position)
{
    // Most pixels of a palette of distinct colours have no stand-in.
    bool searchable = false;
    TStringMatch best = ExactMatch(input, position, searchable);
    if (!searchable) {
        return best;
    }
    // Depth first through the strings that match within the tolerance: at each step, the table's
    // continuations of the string so far by the colours that may stand for the next pixel.
    const size_t available = input.size() - position;
    nodes_.assign(1, input[position]);
    nextStandIn_.assign(1, 0);
    path_.assign(1, input[position]);
    int budget = SearchBudget;
    while (!nodes_.empty() && budget > 0) {
        const size_t depth = nodes_.size();
        const std::vector<uint8_t>* standIns = depth < available ? &standIns_[input[position + depth]] : nullptr;
        size_t& next = nextStandIn_.back();
        if (standIns != nullptr && next < standIns->size() && !extended_[static_cast<size_t>(nodes_.back())]) {
            // A string nothing extends: every look-up left would fail, and only count.
            budget -= static_cast<int>(std::min(standIns->size() - next, static_cast<size_t>(budget)));
            next = standIns->size();
        }
        if (standIns == nullptr || next >= standIns->size()) {
            nodes_.pop_back();
            nextStandIn_.pop_back();
            path_.pop_back();
            continue;
        }
        const uint8_t colour = (*standIns)[next++];
        --budget;
        const int child = codeTable_->LookupKey(StringKey(nodes_.back(), colour));
        if (child < 0) {
            continue;
        }
        nodes_.push_back(child);
        nextStandIn_.push_back(0);
        path_.push_back(colour);
        if (static_cast<int>(path_.size()) > best.Length) {
            best = TStringMatch{child, static_cast<int>(path_.size()), true};
            bestPath_ = path_;
        }
    }
    return best;
}

void TLossyLZWEncoder::EncodePixels()
{
    // The pixels in the order they are coded (interlaced frames go by passes, whole rows at a
    // time), and for each row as coded the row of the frame it is.
    const size_t width = static_cast<size_t>(areaWidth_);
    std::vector<uint8_t> input;
    std::vector<size_t> frameRows;
    input.reserve(width * static_cast<size_t>(areaHeight_));
    frameRows.reserve(static_cast<size_t>(areaHeight_));
    // A row (or, in row order, the whole frame) at a time, as the walk hands them out.
    for (;;) {
        const uint8_t* const first = pixelPointer_;
        const uint8_t* const end = first + pixelsLeft_;
        // The highest pixel, without stopping early: a loop the compiler codes a vector at a time.
        uint8_t highest = 0;
        for (const uint8_t* pixel = first; pixel < end; ++pixel) {
            highest = std::max(highest, *pixel);
        }
        if (highest >= pixelValueLimit_) {
            throw GIFException("Color not in color table");
        }
        for (const uint8_t* row = first; row < end; row += width) {
            frameRows.push_back(static_cast<size_t>(row - pixelData_) / width);
        }
        input.insert(input.end(), first, end);
        pixelPointer_ = end;
        pixelsLeft_ = 1;
        if (!AdvancePixel()) {
            break;
        }
    }

    codeTable_ = std::make_unique<THashTable>(static_cast<int64_t>(input.size()));
    EmitClearCode();
    size_t position = 0;
    while (position < input.size()) {
        const TStringMatch match = LongestMatch(input, position);
        EmitCode(match.Code);
        // From here on only later pixels are searched, so the string's own can become what the
        // decoder will make of them (an exact string's already are).
        if (match.Substituted) {
            std::copy(bestPath_.begin(), bestPath_.begin() + match.Length, input.begin() + static_cast<std::ptrdiff_t>(position));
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
    codeTable_.reset();

    decoded_.resize(input.size());
    for (size_t row = 0; row < frameRows.size(); ++row) {
        std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(row * width), width,
                    decoded_.begin() + static_cast<std::ptrdiff_t>(frameRows[row] * width));
    }
}
