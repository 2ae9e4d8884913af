#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TStream;

// Reads exactly count bytes or fails with GIFException "Premature end of data".
void ReadExactly(TStream& stream, void* buffer, int64_t count);

// One byte, or -1 when the stream has ended.
int ReadByteOrEnd(TStream& stream);

// One byte where a length, a block size or an ID is expected: a byte that cannot be read counts as
// 0, which ends whatever sequence was being read (a cut-off file ends its blocks quietly).
uint8_t ReadByteOrZero(TStream& stream);

// Data sub-blocks (length byte, data) up to the terminator, one line per sub-block. A line ends at
// the first zero byte of its sub-block.
void ReadSubBlocks(TStream& stream, std::vector<std::string>& lines);

// Each line as sub-blocks of at most 255 bytes (an empty line writes nothing), then the terminator.
void WriteSubBlocks(TStream& stream, const std::vector<std::string>& lines);

// Steps over sub-blocks up to and including the terminator, or to the end of the stream. False
// when the stream ends before the terminator.
bool SkipSubBlocks(TStream& stream);

// The fixed fields of an extension (graphic control, plain text) as its first sub-block holds
// them: the block's own size byte says how many bytes it has. Fields the block is too short for
// are 0; bytes beyond the fields are stepped over. Returns the declared size (0: the size byte was
// the terminator, nothing follows), or -1 when the stream ends inside the block.
int ReadSizedBlock(TStream& stream, uint8_t* fields, size_t fieldCount);

// The data bytes the stream holds in the sub-blocks from its position up to the terminator (a
// sub-block cut off by the end of the stream counts what is there); the position is kept.
uint64_t MeasureSubBlocks(TStream& stream);

inline uint16_t GetLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline void PutLE16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>(v >> 8);
}
