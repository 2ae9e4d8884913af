/*
 * Byte-level readers and writers over TStream for GIF sub-block chains: a length byte and that
 * many bytes, repeated until a zero length. Strict calls throw GIFException on a short read.
 * Lenient calls turn the end of the stream into 0 or -1, so a cut-off file just ends its chain.
 */
#include "gif/GIFStreamHelpers.h"

#include "gif/GIFException.h"
#include "platform/Stream.h"

#include <algorithm>
#include <cstring>

void ReadExactly(TStream& stream, void* buffer, int64_t count)
{
    // A count of zero or less reads nothing and never throws.
    if (count > 0 && stream.Read(buffer, count) != count) {
        throw GIFException("Premature end of data");
    }
}

int ReadByteOrEnd(TStream& stream)
{
    uint8_t b = 0;
    return stream.Read(&b, 1) == 1 ? b : -1;
}

uint8_t ReadByteOrZero(TStream& stream)
{
    const int b = ReadByteOrEnd(stream);
    return b < 0 ? 0 : static_cast<uint8_t>(b);
}

void ReadSubBlocks(TStream& stream, std::vector<std::string>& lines)
{
    lines.clear();
    uint8_t data[255];
    // A missing length byte reads as 0, so a chain cut before its terminator ends quietly, but a
    // sub-block cut inside its data throws.
    for (uint8_t length = ReadByteOrZero(stream); length != 0; length = ReadByteOrZero(stream)) {
        ReadExactly(stream, data, length);
        // Comments are text: a writer that padded its sub-block with zeroes meant the text to end there.
        const void* zero = std::memchr(data, 0, length);
        const size_t size = zero != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - data) : length;
        lines.emplace_back(reinterpret_cast<const char*>(data), size);
    }
}

void WriteSubBlocks(TStream& stream, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        size_t offset = 0;
        while (offset < line.size()) {
            // A 600-byte line goes out as sub-blocks of 255, 255 and 90 bytes.
            const size_t piece = std::min<size_t>(255, line.size() - offset);
            const uint8_t length = static_cast<uint8_t>(piece);
            stream.WriteBuffer(&length, 1);
            stream.WriteBuffer(line.data() + offset, static_cast<int64_t>(piece));
            offset += piece;
        }
    }
    const uint8_t terminator = 0;
    // Written even when lines is empty, so an empty list becomes a single zero byte.
    stream.WriteBuffer(&terminator, 1);
}

int ReadSizedBlock(TStream& stream, uint8_t* fields, size_t fieldCount)
{
    std::memset(fields, 0, fieldCount);
    const int size = ReadByteOrEnd(stream);
    if (size < 0) {
        return -1;
    }
    uint8_t block[255];
    // A negative read count is treated as nothing read; the 255-byte buffer holds any size one
    // byte can state.
    const int64_t got = std::max<int64_t>(stream.Read(block, size), 0);
    std::memcpy(fields, block, std::min(static_cast<size_t>(got), fieldCount));
    // A short block returns -1, yet its fields still hold whatever bytes arrived.
    return got == size ? size : -1;
}

bool SkipSubBlocks(TStream& stream)
{
    for (int length = ReadByteOrEnd(stream); length != 0; length = ReadByteOrEnd(stream)) {
        if (length < 0) {
            return false;
        }
        // A block cut off by the end leaves the stream past it: the next read finds the end.
        stream.Seek(length, TSeekOrigin::soCurrent);
    }
    return true;
}

uint64_t MeasureSubBlocks(TStream& stream)
{
    const int64_t start = stream.Position();
    const int64_t end = stream.Size();
    uint64_t total = 0;
    for (int length = ReadByteOrEnd(stream); length > 0; length = ReadByteOrEnd(stream)) {
        // Example: a length of 10 with only 4 bytes left adds 4 to the total and stops.
        const int64_t present = std::min<int64_t>(length, std::max<int64_t>(end - stream.Position(), 0));
        total += static_cast<uint64_t>(present);
        if (present < length) {
            break;
        }
        stream.Seek(length, TSeekOrigin::soCurrent);
    }
    stream.SetPosition(start);
    return total;
}
