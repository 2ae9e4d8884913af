/*
 * Locates the 'hdrl' list of a RIFF AVI and, for each 'strl' list in it, keeps the stream header
 * fields and the raw format bytes. ForEachChunk walks one level of chunks and clips any chunk that
 * runs past the buffer. ParseAviHeaders uses it for the top level and again inside 'hdrl', and
 * ParseStreamList uses it inside each 'strl'. ReadAviHeaders reads only as much of a file as the
 * header list claims, then parses that.
 */
#include "platform/AviHeaders.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr uint32_t kRiff = MakeFourCC('R', 'I', 'F', 'F');
constexpr uint32_t kList = MakeFourCC('L', 'I', 'S', 'T');
constexpr uint32_t kAvi = MakeFourCC('A', 'V', 'I', ' ');
constexpr uint32_t kHdrl = MakeFourCC('h', 'd', 'r', 'l');
constexpr uint32_t kStrl = MakeFourCC('s', 't', 'r', 'l');
constexpr uint32_t kStrh = MakeFourCC('s', 't', 'r', 'h');
constexpr uint32_t kStrf = MakeFourCC('s', 't', 'r', 'f');

// The header list comes first in every AVI file and holds a few kilobytes (a little more with
// OpenDML super indexes); a claim beyond this is not believed.
constexpr size_t kMaxHeaderBytes = 16 * 1024 * 1024;

// Walks the chunks of [begin, end), calling visit(id, data, declared size, present size).
template <typename Visit>
void ForEachChunk(const uint8_t* begin, const uint8_t* end, Visit visit)
{
    const uint8_t* p = begin;
    while (end - p >= 8) {
        const uint32_t id = GetLE32(p);
        const uint64_t declared = GetLE32(p + 4);
        const uint8_t* data = p + 8;
        // A chunk declaring 100 bytes with only 60 left in the buffer is visited with present 60,
        // so callers can tell a cut chunk by comparing the two.
        const uint64_t present = std::min<uint64_t>(declared, static_cast<uint64_t>(end - data));
        visit(id, data, declared, present);
        if (declared > static_cast<uint64_t>(end - data)) {
            return;
        }
        // Data is padded to an even length: a 5-byte chunk at p puts the next one at p + 14.
        p = data + declared + (declared & 1);
        if (p > end) {
            return;
        }
    }
}

void ParseStreamHeader(const uint8_t* data, uint64_t size, TAviStreamHeaders& stream)
{
    TAviStreamInfo& info = stream.info;
    // fccType is taken even from a short 'strh'; every other field needs the full 48 bytes, and
    // only then is hasHeader set.
    if (size >= 4) {
        info.fccType = GetLE32(data + 0);
    }
    if (size < 48) {
        return;
    }
    info.fccHandler = GetLE32(data + 4);
    info.dwFlags = GetLE32(data + 8);
    info.dwScale = GetLE32(data + 20);
    info.dwRate = GetLE32(data + 24);
    info.dwStart = GetLE32(data + 28);
    info.dwLength = GetLE32(data + 32);
    info.dwSuggestedBufferSize = GetLE32(data + 36);
    if (size >= 56) {
        // The frame's sides are signed 16-bit numbers, so 0xFFFF reads as -1.
        auto s16 = [](const uint8_t* q) { return static_cast<int>(static_cast<int16_t>(GetLE16(q))); };
        info.rcFrame = Rect(s16(data + 48), s16(data + 50), s16(data + 52), s16(data + 54));
    }
    stream.hasHeader = true;
}

void ParseStreamList(const uint8_t* begin, const uint8_t* end, TAviStreamHeaders& stream)
{
    ForEachChunk(begin, end, [&stream](uint32_t id, const uint8_t* data, uint64_t declared, uint64_t present) {
        // Once a full 'strh' has been read, later ones are skipped; only the first 'strf' is kept.
        if (id == kStrh && !stream.hasHeader) {
            ParseStreamHeader(data, present, stream);
        } else if (id == kStrf && !stream.hasFormat) {
            stream.hasFormat = true;
            stream.formatComplete = present == declared;
            stream.format.assign(data, data + present);
        }
    });
}

} // namespace

bool ParseAviHeaders(const uint8_t* data, size_t size, TAviHeaders& headers)
{
    headers = TAviHeaders{};
    if (size < 12 || GetLE32(data) != kRiff || GetLE32(data + 8) != kAvi) {
        return false;
    }
    headers.riffSize = GetLE32(data + 4);
    bool found = false;
    ForEachChunk(data + 12, data + size, [&](uint32_t id, const uint8_t* body, uint64_t, uint64_t present) {
        // Only the first LIST whose type is 'hdrl' is read; its first 4 bytes are that type.
        if (found || id != kList || present < 4 || GetLE32(body) != kHdrl) {
            return;
        }
        found = true;
        ForEachChunk(body + 4, body + present, [&](uint32_t inner, const uint8_t* list, uint64_t, uint64_t length) {
            if (inner == kList && length >= 4 && GetLE32(list) == kStrl) {
                headers.streams.emplace_back();
                ParseStreamList(list + 4, list + length, headers.streams.back());
            }
        });
    });
    return found;
}

bool ReadAviHeaders(const std::string& path, TAviHeaders& headers)
{
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        return false;
    }
    // The header list sits right after the 12-byte RIFF header; read up to its end.
    uint8_t start[24];
    if (std::fread(start, 1, sizeof start, file.get()) != sizeof start) {
        return false;
    }
    // Bytes 16 to 19 are the size of the first chunk after the RIFF header, taken to be the header
    // list; the parse checks that it is.
    const uint64_t listSize = GetLE32(start + 16);
    // 20 covers the 12-byte RIFF header and the list's own id and size: a 4000-byte list asks for
    // 4020 bytes, never more than kMaxHeaderBytes.
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(20 + listSize, kMaxHeaderBytes));
    std::vector<uint8_t> bytes(start, start + sizeof start);
    bytes.resize(std::max(wanted, sizeof start));
    const size_t got = std::fread(bytes.data() + sizeof start, 1, bytes.size() - sizeof start, file.get());
    // A file shorter than asked just gives fewer bytes, and the chunk walk clips to them.
    bytes.resize(sizeof start + got);
    return ParseAviHeaders(bytes.data(), bytes.size(), headers);
}
