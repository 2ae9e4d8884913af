#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// Builds GIF byte strings for tests, block by block, so that a fixture reads like the stream it
// stands for: GifBytes().Header(4, 2).Table({...}).Image(...).Trailer().
class GifBytes {
public:
    GifBytes& Raw(std::initializer_list<int> bytes)
    {
        for (int b : bytes) {
            bytes_.push_back(static_cast<uint8_t>(b));
        }
        return *this;
    }
    GifBytes& Raw(const std::vector<uint8_t>& bytes)
    {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    GifBytes& Text(const std::string& text)
    {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }
    GifBytes& U16(int value) { return Raw({value & 0xFF, (value >> 8) & 0xFF}); }

    // Signature, version and logical screen descriptor.
    GifBytes& Header(int width, int height, int packed = 0, int background = 0, int aspect = 0,
                     const std::string& signature = "GIF89a")
    {
        Text(signature);
        U16(width).U16(height);
        return Raw({packed, background, aspect});
    }
    // A colour table of 'count' entries, entry i = (i, 2i, 3i) unless colours are given.
    GifBytes& Table(int count)
    {
        for (int i = 0; i < count; ++i) {
            Raw({i & 0xFF, (2 * i) & 0xFF, (3 * i) & 0xFF});
        }
        return *this;
    }
    GifBytes& Descriptor(int left, int top, int width, int height, int packed = 0)
    {
        Raw({0x2C});
        U16(left).U16(top).U16(width).U16(height);
        return Raw({packed});
    }
    // A graphic control extension.
    GifBytes& Control(int delay, int disposal = 0, bool transparent = false, int transparentIndex = 0)
    {
        Raw({0x21, 0xF9, 4, (disposal << 2) | (transparent ? 1 : 0)});
        U16(delay);
        return Raw({transparentIndex, 0});
    }
    GifBytes& Comment(const std::vector<std::string>& lines)
    {
        Raw({0x21, 0xFE});
        for (const std::string& line : lines) {
            Raw({static_cast<int>(line.size())}).Text(line);
        }
        return Raw({0});
    }
    GifBytes& Loop(int count, const std::string& identity = "NETSCAPE2.0")
    {
        Raw({0x21, 0xFF, 11}).Text(identity).Raw({3, 1});
        U16(count);
        return Raw({0});
    }
    // Data sub-blocks of the given bytes (255 per block) and the terminator.
    GifBytes& SubBlocks(const std::vector<uint8_t>& data, bool terminate = true)
    {
        for (size_t i = 0; i < data.size(); i += 255) {
            const size_t n = std::min<size_t>(255, data.size() - i);
            bytes_.push_back(static_cast<uint8_t>(n));
            bytes_.insert(bytes_.end(), data.begin() + static_cast<long>(i), data.begin() + static_cast<long>(i + n));
        }
        if (terminate) {
            bytes_.push_back(0);
        }
        return *this;
    }
    // LZW image data: minimum code size, then codes of the given widths packed least significant
    // bit first into sub-blocks, then the terminator.
    GifBytes& Codes(int minCodeSize, const std::vector<std::pair<int, int>>& codesAndWidths, bool terminate = true)
    {
        Raw({minCodeSize});
        return SubBlocks(PackCodes(codesAndWidths), terminate);
    }
    GifBytes& Trailer() { return Raw({0x3B}); }

    static std::vector<uint8_t> PackCodes(const std::vector<std::pair<int, int>>& codesAndWidths)
    {
        std::vector<uint8_t> data;
        uint32_t accumulator = 0;
        int bits = 0;
        for (const auto& [code, width] : codesAndWidths) {
            accumulator |= static_cast<uint32_t>(code) << bits;
            bits += width;
            while (bits >= 8) {
                data.push_back(static_cast<uint8_t>(accumulator & 0xFF));
                accumulator >>= 8;
                bits -= 8;
            }
        }
        if (bits > 0) {
            data.push_back(static_cast<uint8_t>(accumulator & 0xFF));
        }
        return data;
    }

    // A well-formed GIF file with the image data of every frame cut again into sub-blocks of at
    // most 'piece' bytes (legal for any piece from 1 to 255; other programs write short blocks).
    static std::vector<uint8_t> RecutImageData(const std::vector<uint8_t>& file, size_t piece)
    {
        constexpr uint8_t tableFlag = 0x80;
        const auto tableBytes = [](uint8_t packed) { return (packed & tableFlag) != 0 ? 3u * (2u << (packed & 7)) : 0u; };
        size_t at = 13 + tableBytes(file[10]);
        std::vector<uint8_t> out(file.begin(), file.begin() + static_cast<long>(at));
        const auto copy = [&](size_t count) {
            out.insert(out.end(), file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + count));
            at += count;
        };
        // Copies (or re-cuts) one sequence of sub-blocks and its terminator.
        const auto subBlocks = [&](bool recut) {
            std::vector<uint8_t> data;
            while (file[at] != 0) {
                const size_t length = file[at];
                if (!recut) {
                    copy(1 + length);
                    continue;
                }
                data.insert(data.end(), file.begin() + static_cast<long>(at + 1), file.begin() + static_cast<long>(at + 1 + length));
                at += 1 + length;
            }
            for (size_t i = 0; i < data.size(); i += piece) {
                const size_t n = std::min(piece, data.size() - i);
                out.push_back(static_cast<uint8_t>(n));
                out.insert(out.end(), data.begin() + static_cast<long>(i), data.begin() + static_cast<long>(i + n));
            }
            copy(1);
        };
        while (at < file.size() && file[at] != 0x3B) {
            if (file[at] == 0x21) {
                copy(2);
                subBlocks(false);
            } else {
                const uint8_t packed = file[at + 9];
                copy(10 + tableBytes(packed) + 1);  // descriptor, local table, minimum code size
                subBlocks(true);
            }
        }
        copy(file.size() - at);
        return out;
    }

    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    operator const std::vector<uint8_t>&() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};
