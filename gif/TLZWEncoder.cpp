#include "gif/TLZWEncoder.h"

#include "gif/GIFException.h"
#include "gif/TFullTableChoice.h"
#include "gif/TGIFWriter.h"
#include "platform/Stream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace {
constexpr int MaxCodeSize = 12;
// The most data bytes a sub-block holds.
constexpr int64_t SubBlockBytes = 255;
}  // namespace

// --- THashTable ----------------------------------------------------------------------------

THashTable::THashTable(int64_t pixelCount)
{
    const int64_t strings = std::clamp<int64_t>(pixelCount, 1, CodeCount);
    int64_t slotCount = FewestSlots;
    while (slotCount < strings * SlotsPerString) {
        slotCount *= 2;
    }
    slots_.assign(static_cast<size_t>(slotCount), EmptySlot);
    slotMask_ = static_cast<uint32_t>(slotCount - 1);
}

void THashTable::ClearTableKeys()
{
    if (holdsKeys_) {
        std::fill(slots_.begin(), slots_.end(), EmptySlot);
        holdsKeys_ = false;
    }
}

void THashTable::InsertKey(uint32_t key, int code)
{
    uint32_t slot = Hash(key);
    while ((slots_[slot] >> 12) != EmptyKey) {
        slot = NextSlot(slot);
    }
    slots_[slot] = (key << 12) | (static_cast<uint32_t>(code) & 0xFFF);
    holdsKeys_ = true;
}

// --- TGIFEncoder ---------------------------------------------------------------------------

TGIFEncoder::TGIFEncoder() = default;
TGIFEncoder::~TGIFEncoder() = default;

void TGIFEncoder::StartImage(int bitsPerPixel, int width, int height, bool interlaced, const uint8_t* pixels, int limit)
{
    pixelValueLimit_ = limit;
    // The format cannot describe a minimum code size below 2.
    minCodeSize_ = bitsPerPixel < 2 ? 2 : bitsPerPixel;
    areaWidth_ = width;
    areaHeight_ = height;
    interlaced_ = interlaced;
    pixelData_ = pixels;
    initialCodeSize_ = codeSize_ = minCodeSize_ + 1;
    codeSizeLimit_ = CodeMask(codeSize_);
    clearCode_ = 1 << minCodeSize_;
    endCode_ = clearCode_ + 1;
    firstFreeCode_ = clearCode_ + 2;
    bitAccumulator_ = 0;
    bitCount_ = 0;
    pixelPointer_ = pixels;
    pixelsLeft_ = interlaced ? width : static_cast<int64_t>(width) * height;
    currentRow_ = 0;
    currentPass_ = 0;
}

void TGIFEncoder::EncodeImage(TStream& stream, int bitsPerPixel, int width, int height, bool interlaced,
                              const uint8_t* pixels, int limit)
{
    StartImage(bitsPerPixel, width, height, interlaced, pixels, limit);
    outputStream_ = &stream;
    const uint8_t minCodeSize = static_cast<uint8_t>(minCodeSize_);
    stream.WriteBuffer(&minCodeSize, 1);

    blockWriter_ = std::make_unique<TGIFWriter>(stream);
    try {
        if (HasPixels()) {
            EncodePixels();
        }
        EmitCode(endCode_);
    } catch (...) {
        // What was encoded stays in the stream, without a block terminator.
        try {
            if (blockWriter_->OutputPending()) {
                blockWriter_->FlushSubBlock();
            }
        } catch (...) {
        }
        blockWriter_.reset();
        throw;
    }
    // Only a partly filled sub-block is pending; flushing an empty one would write a terminator.
    if (blockWriter_->OutputPending()) {
        blockWriter_->FlushSubBlock();
    }
    blockWriter_.reset();
    const uint8_t terminator = 0;
    stream.WriteBuffer(&terminator, 1);
}

void TGIFEncoder::EmitCode(int code)
{
    if (bitCount_ > 0) {
        bitAccumulator_ = (static_cast<uint32_t>(code) << bitCount_) | (bitAccumulator_ & static_cast<uint32_t>(CodeMask(bitCount_)));
    } else {
        bitAccumulator_ = static_cast<uint32_t>(code);
    }
    bitCount_ += codeSize_;
    while (bitCount_ >= 8) {
        blockWriter_->WriteOneByte(static_cast<uint8_t>(bitAccumulator_ & 0xFF));
        bitAccumulator_ >>= 8;
        bitCount_ -= 8;
    }
    if (code == endCode_) {
        // The last partial byte goes out with its spare high bits 0.
        while (bitCount_ > 0) {
            blockWriter_->WriteOneByte(static_cast<uint8_t>(bitAccumulator_ & 0xFF));
            bitAccumulator_ >>= 8;
            bitCount_ -= 8;
        }
    }
}

void TGIFEncoder::EmitClearCode()
{
    justCleared_ = true;
    EmitCode(clearCode_);
}

bool TGIFEncoder::AdvancePixel()
{
    if (--pixelsLeft_ > 0) {
        return true;
    }
    if (!interlaced_) {
        return false;
    }
    pixelsLeft_ = areaWidth_;
    currentRow_ += currentPass_ < 2 ? 8 : currentPass_ == 2 ? 4 : 2;
    while (currentRow_ >= areaHeight_ && currentPass_ < 3) {
        ++currentPass_;
        static constexpr int FirstRowOfPass[4] = {0, 4, 2, 1};
        currentRow_ = FirstRowOfPass[currentPass_];
    }
    if (currentRow_ >= areaHeight_) {
        return false;
    }
    pixelPointer_ = pixelData_ + static_cast<size_t>(currentRow_) * static_cast<size_t>(areaWidth_);
    return true;
}

int TGIFEncoder::TakePixel()
{
    const int pixel = *pixelPointer_++;
    if (pixel >= pixelValueLimit_) {
        throw GIFException("Color not in color table");
    }
    return pixel;
}

// --- TLZWEncoder ---------------------------------------------------------------------------

namespace {

// The bytes of an image data block whose codes take `bits`: the minimum code size, the codes'
// bytes in sub-blocks of up to 255 (each after its length) and the terminator.
int64_t BlockBytes(int64_t bits)
{
    const int64_t data = (bits + 7) / 8;
    return 1 + data + (data + SubBlockBytes - 1) / SubBlockBytes + 1;
}

// The most bits whose block takes no more than byteLimit bytes (-1: none does).
int64_t MostBitsWithin(int64_t byteLimit)
{
    if (byteLimit >= std::numeric_limits<int64_t>::max() / 16) {
        return std::numeric_limits<int64_t>::max();
    }
    if (BlockBytes(0) > byteLimit) {
        return -1;
    }
    // A first guess a little short (every 255 data bytes take one more), then byte by byte.
    int64_t data = std::max<int64_t>(0, byteLimit - 2 - (byteLimit + SubBlockBytes) / SubBlockBytes);
    while (BlockBytes(8 * (data + 1)) <= byteLimit) {
        ++data;
    }
    return 8 * data;
}

}  // namespace

TLZWEncoder::TLZWEncoder() = default;
TLZWEncoder::~TLZWEncoder() = default;

int64_t TLZWEncoder::CountImageBytes(int bitsPerPixel, int width, int height, bool interlaced, const uint8_t* pixels,
                                     int limit, int64_t byteLimit)
{
    StartImage(bitsPerPixel, width, height, interlaced, pixels, limit);
    counting_ = true;
    countedBits_ = 0;
    bitLimit_ = MostBitsWithin(byteLimit);
    try {
        if (HasPixels()) {
            EncodePixels();
        }
        EmitCode(endCode_);
    } catch (const TPastLimit&) {
        EndLimit();
        return byteLimit + 1;
    } catch (...) {
        EndLimit();
        throw;
    }
    const int64_t bytes = BlockBytes(countedBits_);
    EndLimit();
    return bytes;
}

bool TLZWEncoder::EncodeImageUpTo(TStream& stream, int bitsPerPixel, int width, int height, bool interlaced,
                                  const uint8_t* pixels, int limit, int64_t byteLimit)
{
    countedBits_ = 0;
    bitLimit_ = MostBitsWithin(byteLimit);
    try {
        EncodeImage(stream, bitsPerPixel, width, height, interlaced, pixels, limit);
    } catch (const TPastLimit&) {
        EndLimit();
        return false;
    } catch (...) {
        EndLimit();
        throw;
    }
    EndLimit();
    return true;
}

void TLZWEncoder::EndLimit()
{
    counting_ = false;
    countedBits_ = 0;
    bitLimit_ = std::numeric_limits<int64_t>::max();
}

void TLZWEncoder::EmitCode(int code)
{
    // Counted whether written or not: a coding with a limit stops as soon as it passes it.
    countedBits_ += codeSize_;
    if (countedBits_ > bitLimit_) {
        throw TPastLimit{};
    }
    if (!counting_) {
        TGIFEncoder::EmitCode(code);
    }
    if (nextFreeCode_ > codeSizeLimit_ || justCleared_) {
        if (justCleared_) {
            // The clear code itself went out in the old width; the width falls back after it.
            codeSize_ = initialCodeSize_;
            codeSizeLimit_ = CodeMask(codeSize_);
            justCleared_ = false;
        } else {
            ++codeSize_;
            codeSizeLimit_ = codeSize_ == MaxCodeSize ? MaxCode + 1 : CodeMask(codeSize_);
        }
    }
}

void TLZWEncoder::EmitClearCode()
{
    TGIFEncoder::EmitClearCode();
    codeTable_->ClearTableKeys();
    nextFreeCode_ = clearCode_ + 2;
}

bool TLZWEncoder::AllWithinLimit(const uint8_t* first, const uint8_t* last) const
{
    if (pixelValueLimit_ > std::numeric_limits<uint8_t>::max()) {
        return true;
    }
    // The highest pixel, without stopping early: a loop the compiler codes a vector at a time.
    uint8_t highest = 0;
    for (const uint8_t* pixel = first; pixel <= last; ++pixel) {
        highest = std::max(highest, *pixel);
    }
    return highest < pixelValueLimit_;
}

void TLZWEncoder::ChooseForFullTable(const uint8_t* at, const uint8_t* runEnd, const uint8_t*& resume)
{
    if (interlaced_) {
        EmitClearCode();
        return;
    }
    if (at < nextChoice_) {
        return;
    }
    if (!fullTableChoice_) {
        fullTableChoice_ = std::make_unique<TFullTableChoice>();
    }
    TFullTableChoice& choice = *fullTableChoice_;
    const int64_t ahead = std::min<int64_t>(TFullTableChoice::PixelsAhead, runEnd - at);
    const bool clears = choice.NewTablePays(*codeTable_, at, ahead, minCodeSize_);
    // The new table, once full, is weighed at once.
    nextChoice_ = clears ? nullptr : at + ahead;
    // The weighing found the strings the table taken codes; coding them again would find the
    // same. The pixels passed over are checked against the table as the coding loop checks them
    // (it throws at the first one beyond it).
    const int64_t open = choice.OpenStringStart();
    const std::vector<uint16_t>& codes = choice.ChosenCodes();
    const bool sendsCodes = !codes.empty() && AllWithinLimit(at, at + open);
    if (!clears) {
        if (sendsCodes) {
            for (const uint16_t code : codes) {
                TLZWEncoder::EmitCode(code);
            }
            resume = at + open;
        }
        return;
    }
    if (!sendsCodes) {
        EmitClearCode();
        return;
    }
    // The new table the choice built holds the strings of its codes, each added after its code
    // went out as the coding loop adds it; the full table goes to the choice, which clears it
    // before its next use.
    TGIFEncoder::EmitClearCode();
    nextFreeCode_ = clearCode_ + 2;
    for (const uint16_t code : codes) {
        TLZWEncoder::EmitCode(code);
        ++nextFreeCode_;
    }
    codeTable_.swap(choice.NewTable());
    resume = at + open;
}

void TLZWEncoder::CodeNewString(const uint8_t*& p, const uint8_t* end, int& prefix, uint32_t key, int pixel)
{
    // Not virtual: the coders that derive from this one code with loops of their own.
    TLZWEncoder::EmitCode(prefix);
    prefix = pixel;
    if (nextFreeCode_ < CodeCount) {
        codeTable_->InsertKey(key, nextFreeCode_);
        ++nextFreeCode_;
        return;
    }
    const uint8_t* resume = nullptr;
    ChooseForFullTable(p - 1, end, resume);
    if (resume != nullptr) {
        prefix = *resume;
        p = resume + 1;
    }
}

template <bool CheckPixels>
void TLZWEncoder::CodeRuns()
{
    int prefix = TakePixel();
    const int limit = pixelValueLimit_;
    // The pixels go by runs that end where AdvancePixel changes rows (interlaced) or stops; within
    // a run every step of the walk only moves on by one, so the loop keeps its state in locals.
    int64_t run = pixelsLeft_ - 1;
    for (;;) {
        const uint8_t* p = pixelPointer_;
        const uint8_t* const end = p + run;
        const THashTable* table = codeTable_.get();
        while (p < end) {
            const int pixel = *p++;
            if (CheckPixels && pixel >= limit) {
                pixelPointer_ = p;
                throw GIFException("Color not in color table");
            }
            const uint32_t key = (static_cast<uint32_t>(prefix) << 8) | static_cast<uint32_t>(pixel);
            const int code = table->LookupKey(key);
            if (code >= 0) {
                prefix = code;
                continue;
            }
            CodeNewString(p, end, prefix, key, pixel);
            // A full table's choice may have handed over a new table.
            table = codeTable_.get();
        }
        pixelPointer_ = end;
        pixelsLeft_ = 1;
        if (!AdvancePixel()) {
            break;
        }
        run = pixelsLeft_;
    }
    TLZWEncoder::EmitCode(prefix);
}

void TLZWEncoder::EncodePixels()
{
    codeTable_ = std::make_unique<THashTable>(static_cast<int64_t>(areaWidth_) * areaHeight_);
    nextChoice_ = nullptr;
    EmitClearCode();
    // One look at every pixel first (the walk covers them all, in whichever order): when all are
    // within the colour count, as they nearly always are, the loop need not check each.
    const uint8_t* last = pixelData_ + static_cast<size_t>(areaWidth_) * static_cast<size_t>(areaHeight_) - 1;
    if (AllWithinLimit(pixelData_, last)) {
        CodeRuns<false>();
    } else {
        CodeRuns<true>();
    }
    codeTable_.reset();
}

// --- Counting by turns ------------------------------------------------------------------------

namespace {
// More coders at a time keep more of their state out of registers than their turns gain.
constexpr size_t MostTurnsTogether = 4;
}  // namespace

bool TLZWEncoder::StartTurns(const TCount& count, int width, int height, int limit, TTurn& turn)
{
    // As CountImageBytes (or EncodeImage) and EncodePixels start.
    StartImage(count.BitsPerPixel, width, height, false, count.Pixels, limit);
    counting_ = count.Output == nullptr;
    countedBits_ = 0;
    bitLimit_ = MostBitsWithin(count.ByteLimit);
    if (!counting_) {
        outputStream_ = count.Output;
        const auto minCodeSize = static_cast<uint8_t>(minCodeSize_);
        outputStream_->WriteBuffer(&minCodeSize, 1);
        blockWriter_ = std::make_unique<TGIFWriter>(*outputStream_);
    }
    codeTable_ = std::make_unique<THashTable>(static_cast<int64_t>(width) * height);
    nextChoice_ = nullptr;
    try {
        EmitClearCode();
    } catch (const TPastLimit&) {
        EndTurns();
        return false;
    }
    turn.Prefix = TakePixel();
    turn.Next = pixelPointer_;
    turn.End = pixelPointer_ + (pixelsLeft_ - 1);
    return true;
}

bool TLZWEncoder::TakeNewString(TTurn& turn, uint32_t key, int pixel)
{
    try {
        CodeNewString(turn.Next, turn.End, turn.Prefix, key, pixel);
    } catch (const TPastLimit&) {
        EndTurns();
        return false;
    }
    return true;
}

int64_t TLZWEncoder::FinishTurns(const TTurn& turn, int64_t byteLimit)
{
    try {
        TLZWEncoder::EmitCode(turn.Prefix);
        codeTable_.reset();
        TLZWEncoder::EmitCode(endCode_);
    } catch (const TPastLimit&) {
        EndTurns();
        return byteLimit + 1;
    }
    // As EncodeImage ends: only a partly filled sub-block is pending, then the terminator.
    if (blockWriter_ && blockWriter_->OutputPending()) {
        blockWriter_->FlushSubBlock();
    }
    const bool writes = blockWriter_ != nullptr;
    blockWriter_.reset();
    if (writes) {
        const uint8_t terminator = 0;
        outputStream_->WriteBuffer(&terminator, 1);
    }
    const int64_t bytes = BlockBytes(countedBits_);
    EndTurns();
    return bytes;
}

int64_t TLZWEncoder::CodeAlone(const TCount& count, int width, int height, int limit)
{
    if (count.Output == nullptr) {
        return CountImageBytes(count.BitsPerPixel, width, height, false, count.Pixels, limit, count.ByteLimit);
    }
    const int64_t start = count.Output->Position();
    return EncodeImageUpTo(*count.Output, count.BitsPerPixel, width, height, false, count.Pixels, limit, count.ByteLimit)
               ? count.Output->Position() - start
               : count.ByteLimit + 1;
}

void TLZWEncoder::EndTurns()
{
    // A block given up stays in its output as far as it went, without a terminator.
    if (blockWriter_ && blockWriter_->OutputPending()) {
        blockWriter_->FlushSubBlock();
    }
    blockWriter_.reset();
    outputStream_ = nullptr;
    EndLimit();
}

template <size_t... Coder>
size_t TLZWEncoder::TakeTurns(TTurn* turns, std::index_sequence<Coder...>)
{
    constexpr size_t N = sizeof...(Coder);
    // The coders' places in locals, each named by a constant index (the turns are spelt out, not
    // looped over), so that the compiler keeps them in registers.
    const uint8_t* next[N] = {turns[Coder].Next...};
    const uint8_t* const end[N] = {turns[Coder].End...};
    int prefix[N] = {turns[Coder].Prefix...};
    const THashTable* table[N] = {turns[Coder].Coder->codeTable_.get()...};
    size_t stopped = N;
    // One coder's turn: false once it has stopped.
    const auto takeTurn = [&](auto coder) {
        constexpr size_t i = decltype(coder)::value;
        if (next[i] >= end[i]) {
            stopped = i;
            return false;
        }
        const int pixel = *next[i]++;
        const uint32_t key = (static_cast<uint32_t>(prefix[i]) << 8) | static_cast<uint32_t>(pixel);
        const int code = table[i]->LookupKey(key);
        if (code >= 0) {
            prefix[i] = code;
            return true;
        }
        TTurn& turn = turns[i];
        turn.Next = next[i];
        turn.Prefix = prefix[i];
        if (!turn.Coder->TakeNewString(turn, key, pixel)) {
            turn.PastLimit = true;
            stopped = i;
            return false;
        }
        next[i] = turn.Next;
        prefix[i] = turn.Prefix;
        table[i] = turn.Coder->codeTable_.get();
        return true;
    };
    while ((takeTurn(std::integral_constant<size_t, Coder>{}) && ...)) {
    }
    ((turns[Coder].Next = next[Coder], turns[Coder].Prefix = prefix[Coder]), ...);
    return stopped;
}

std::vector<int64_t> TLZWEncoder::CountImagesBytes(int width, int height, const std::vector<TCount>& counts, int limit)
{
    std::vector<int64_t> bytes(counts.size());
    std::vector<TTurn> turns;
    for (size_t i = 0; i < counts.size(); ++i) {
        const TCount& count = counts[i];
        auto coder = std::make_unique<TLZWEncoder>();
        const size_t pixelCount = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
        // The loop by turns checks no pixel against the colour count and takes at least one.
        coder->pixelValueLimit_ = limit;
        if (pixelCount == 0 || !coder->AllWithinLimit(count.Pixels, count.Pixels + pixelCount - 1)) {
            bytes[i] = coder->CodeAlone(count, width, height, limit);
            continue;
        }
        TTurn turn;
        turn.Index = i;
        if (!coder->StartTurns(count, width, height, limit, turn)) {
            bytes[i] = count.ByteLimit + 1;
            continue;
        }
        turn.Coder = std::move(coder);
        turns.push_back(std::move(turn));
    }
    while (!turns.empty()) {
        const size_t together = std::min(turns.size(), MostTurnsTogether);
        size_t stopped = 0;
        switch (together) {
        case 1:
            stopped = TakeTurns(turns.data(), std::make_index_sequence<1>{});
            break;
        case 2:
            stopped = TakeTurns(turns.data(), std::make_index_sequence<2>{});
            break;
        case 3:
            stopped = TakeTurns(turns.data(), std::make_index_sequence<3>{});
            break;
        default:
            stopped = TakeTurns(turns.data(), std::make_index_sequence<MostTurnsTogether>{});
            break;
        }
        TTurn& turn = turns[stopped];
        const int64_t byteLimit = counts[turn.Index].ByteLimit;
        bytes[turn.Index] = turn.PastLimit ? byteLimit + 1 : turn.Coder->FinishTurns(turn, byteLimit);
        turns.erase(turns.begin() + static_cast<std::ptrdiff_t>(stopped));
    }
    return bytes;
}
