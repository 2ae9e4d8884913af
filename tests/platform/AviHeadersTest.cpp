/*
 * Checks ParseAviHeaders on RIFF AVI files built in memory, so each test sets every byte and size
 * field itself. Chunk and List nest into the 'hdrl' list with its 'avih' and one 'strl' per
 * stream, Riff wraps the whole, and Parse passes the bytes to the parser. Cases cover a
 * well-formed file, a stream cut short, and inputs that are not AVI or whose sizes overrun the
 * data.
 */
#include "platform/AviHeaders.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Little RIFF builders: a chunk is its id, its size and its bytes, padded to an even length.
std::string U32(uint32_t v)
{
    std::string s(4, '\0');
    PutLE32(reinterpret_cast<uint8_t*>(s.data()), v);
    return s;
}
// A declared size other than the 0xffffffff default is written instead of the body's length, so a
// test can claim bytes it does not supply; the pad byte is never counted in the size.
std::string Chunk(const std::string& id, const std::string& body, uint32_t declared = 0xffffffff)
{
    std::string s = id + U32(declared == 0xffffffff ? static_cast<uint32_t>(body.size()) : declared) + body;
    if (body.size() % 2 == 1) {
        s.push_back('\0');
    }
    return s;
}
std::string List(const std::string& type, const std::string& body) { return Chunk("LIST", type + body); }

// 56 bytes in all: the type, 16 zero bytes, then scale, rate, start and length at offsets 20 to
// 32, the buffer size 1234 at 36, 8 zeros, and the rectangle at 48.
std::string StreamHeader(const std::string& type, uint32_t scale, uint32_t rate, uint32_t start, uint32_t length)
{
    std::string h = type + std::string(16, '\0') + U32(scale) + U32(rate) + U32(start) + U32(length) + U32(1234) +
                    std::string(8, '\0');
    h += std::string("\x01\x00\x02\x00\x1e\x00\x14\x00", 8);  // rcFrame 1, 2, 30, 20
    return h;
}

// The size counts the 4-byte "AVI " type plus the body, so the whole file is that size plus 8.
std::string Riff(const std::string& body) { return "RIFF" + U32(static_cast<uint32_t>(4 + body.size())) + "AVI " + body; }

bool Parse(const std::string& file, TAviHeaders& headers)
{
    return ParseAviHeaders(reinterpret_cast<const uint8_t*>(file.data()), file.size(), headers);
}

TEST(AviHeaders, ReadsEachStreamsHeaderAndFormat)
{
    const std::string file = Riff(List("hdrl", Chunk("avih", std::string(56, '\0')) +
                                                   List("strl", Chunk("strh", StreamHeader("auds", 1, 44100, 0, 9)) +
                                                                    Chunk("strf", std::string(18, 'a'))) +
                                                   List("strl", Chunk("strh", StreamHeader("vids", 2, 30, 3, 17)) +
                                                                    Chunk("strf", std::string(41, 'v')))) +
                                  List("movi", ""));
    TAviHeaders headers;
    ASSERT_TRUE(Parse(file, headers));
    ASSERT_EQ(headers.streams.size(), 2u);
    const TAviStreamHeaders& video = headers.streams[1];
    EXPECT_EQ(video.info.fccType, streamtypeVIDEO);
    EXPECT_EQ(video.info.dwScale, 2u);
    EXPECT_EQ(video.info.dwRate, 30u);
    EXPECT_EQ(video.info.dwStart, 3u);
    EXPECT_EQ(video.info.dwLength, 17u);
    EXPECT_EQ(video.info.dwSuggestedBufferSize, 1234u);
    EXPECT_EQ(video.info.rcFrame, Rect(1, 2, 30, 20));
    EXPECT_TRUE(video.formatComplete);
    EXPECT_EQ(video.format, std::vector<uint8_t>(41, 'v'));  // odd size, padding not included
    EXPECT_EQ(headers.riffSize + 8, file.size());
}

TEST(AviHeaders, FormatCutShortAndShortHeaderAreNoticed)
{
    // The format claims 1064 bytes but the list ends after 40; the header has only its type.
    const std::string strl = List("strl", Chunk("strh", "vids") + Chunk("strf", std::string(40, 'f'), 1064));
    TAviHeaders headers;
    ASSERT_TRUE(Parse(Riff(List("hdrl", strl)), headers));
    ASSERT_EQ(headers.streams.size(), 1u);
    EXPECT_EQ(headers.streams[0].info.fccType, streamtypeVIDEO);
    // A 'strh' of only 4 bytes yields the stream type but not a whole header.
    EXPECT_FALSE(headers.streams[0].hasHeader);
    EXPECT_TRUE(headers.streams[0].hasFormat);
    // The 40 bytes actually present are kept and the parse still succeeds.
    EXPECT_FALSE(headers.streams[0].formatComplete);
    EXPECT_EQ(headers.streams[0].format.size(), 40u);
}

TEST(AviHeaders, OtherFilesAreRefused)
{
    TAviHeaders headers;
    EXPECT_FALSE(Parse("", headers));
    EXPECT_FALSE(Parse("RIFF\x04\x00\x00\x00WAVE", headers));
    EXPECT_FALSE(Parse(Riff(List("movi", "")), headers));  // no header list
    // Sizes that point far beyond the data stop the walk instead of reading past it.
    EXPECT_TRUE(Parse(Riff(Chunk("LIST", "hdrl" + Chunk("LIST", "strl", 0x7fffffff), 0xfffffff0)), headers));
    EXPECT_TRUE(headers.streams.size() <= 1);
}

} // namespace
