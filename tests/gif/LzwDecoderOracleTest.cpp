// The decoder writes strings it knows straight into the pixels; on damaged data the result must
// still be exactly that of the plain procedure (read a code, expand it on a stack, hand out
// pixels one at a time). A literal version of that procedure serves as the oracle here, and
// both decode the same randomly damaged streams.

#include "GifTestHelpers.h"

#include "gif/TLZWDecoder.h"
#include "platform/Stream.h"
#include "tests/support/GifBytes.h"

#include <deque>
#include <random>

namespace {

// Everything one oracle run leaves behind. Pixels not reached keep the fill value. Error holds the
// message of any GIFException. Position is the read offset, which the test compares with the real
// decoder's stream position.
struct OracleResult {
    std::vector<uint8_t> Pixels;
    std::vector<std::string> Warnings;
    std::string Error;
    int64_t Position = 0;
};

// Run is called once per instance, because no state is reset. data_ is held by reference, so the
// vector must outlive the decoder; at the call site it is built and run within one expression.
class OracleDecoder {
public:
    OracleDecoder(const std::vector<uint8_t>& data, int width, int height, bool interlaced, uint8_t fill)
        : data_(data), width_(width), height_(height), interlaced_(interlaced), fill_(fill)
    {
    }

    OracleResult Run()
    {
        OracleResult result;
        result.Pixels.assign(static_cast<size_t>(width_) * height_, fill_);
        // Decode throws only for a minimum code size above 11 or a circular table entry. Pixels
        // and warnings gathered up to that point are still returned.
        try {
            Decode(result.Pixels);
        } catch (const GIFException& e) {
            result.Error = e.Message();
        }
        result.Warnings = warnings_;
        result.Position = static_cast<int64_t>(position_);
        return result;
    }

private:
    int Byte()
    {
        // Returns -1 past the end, so callers can tell missing data apart from a zero length byte.
        return position_ < data_.size() ? data_[position_++] : -1;
    }

    // Bits are queued one by one, lowest first, as the sub-blocks arrive; a code takes its bits
    // from the front once enough are queued, however the data is cut into sub-blocks.
    int ReadCode()
    {
        // The first code is a clear code whatever the data holds. Data without a leading clear
        // code therefore still starts from a fresh table, and a real leading clear is swallowed by
        // the skip loop in NextCode.
        if (firstCall_) {
            firstCall_ = false;
            return clear_;
        }
        while (static_cast<int>(bits_.size()) < codeSize_) {
            // After the terminator no more sub-blocks are read. Running out with no bits queued is
            // an under-run warning; a few leftover padding bits end the data silently.
            if (dataDone_) {
                if (bits_.empty()) {
                    warnings_.push_back("Decoder bit buffer under-run");
                }
                return -1;
            }
            int length = Byte();
            // The stream ended where a length byte was due: decoding stops without a warning.
            if (length < 0) {
                return -1;
            }
            if (length == 0) {
                terminatorSeen_ = dataDone_ = true;
                continue;
            }
            const int left = std::max(0, static_cast<int>(data_.size()) - static_cast<int>(position_));
            // A length past the end is cut to what is there. For example, length 10 with 4 bytes
            // left warns and queues 32 bits.
            if (length > left) {
                warnings_.push_back("Premature end of data");
                length = left;
            }
            for (int i = 0; i < length; ++i) {
                const uint8_t byte = data_[position_++];
                for (int bit = 0; bit < 8; ++bit) {
                    bits_.push_back((byte >> bit) & 1);
                }
            }
        }
        int code = 0;
        // Lowest bit first: queued bits 1,0,1 at width 3 give 1 | 0<<1 | 1<<2 = 5.
        for (int bit = 0; bit < codeSize_; ++bit) {
            code |= bits_.front() << bit;
            bits_.pop_front();
        }
        return code;
    }

    int NextCode()
    {
        int code = ReadCode();
        if (code < 0) {
            return code;
        }
        // For m = 2: clear is 4, the end code is 5, the first free entry is 6, and codes are 3
        // bits wide until next_ reaches the limit of 8.
        if (code == clear_) {
            for (int i = 0; i < 4096; ++i) {
                prefix_[static_cast<size_t>(i)] = 0;
                suffix_[static_cast<size_t>(i)] = i < clear_ ? i : 0;
            }
            codeSize_ = minCodeSize_ + 1;
            codeLimit_ = 2 * clear_;
            next_ = clear_ + 2;
            stack_.clear();
            // Runs of clear codes are skipped. The first other code goes out as a pixel and adds
            // no entry.
            do {
                code = ReadCode();
            } while (code == clear_);
            first_ = previous_ = code;
            return code;
        }
        if (code == clear_ + 1) {
            // An end code skips any sub-blocks still ahead by their lengths, so the position lands
            // just past the terminator.
            if (!terminatorSeen_) {
                for (int length = Byte(); length > 0; length = Byte()) {
                    position_ += static_cast<size_t>(length);
                }
            }
            return -2;
        }
        const int incoming = code;
        // A code not yet defined repeats the previous string plus that string's first pixel. After
        // 1, code 6 gives "1 1": first_ is pushed first because the stack pops in reverse.
        if (code >= next_) {
            stack_.push_back(first_);
            code = previous_;
        }
        while (code >= clear_) {
            stack_.push_back(suffix_[static_cast<size_t>(code)]);
            // A self-referring entry, or a chain longer than any table string, is taken as a loop.
            if (prefix_[static_cast<size_t>(code)] == code || stack_.size() > 4097) {
                throw GIFException("Circular decoder table entry");
            }
            code = prefix_[static_cast<size_t>(code)];
        }
        first_ = suffix_[static_cast<size_t>(code)];
        stack_.push_back(first_);
        // Once 4096 entries exist, nothing more is added and the width stays at 12 bits. For m =
        // 2, next_ reaching 8 widens codes to 4 bits with a limit of 16.
        if (next_ <= 4095) {
            prefix_[static_cast<size_t>(next_)] = previous_;
            suffix_[static_cast<size_t>(next_)] = first_;
            ++next_;
            if (next_ >= codeLimit_ && codeLimit_ <= 4095) {
                codeLimit_ *= 2;
                ++codeSize_;
            }
        }
        // The code as read, not the rewritten one, becomes the prefix of the next entry.
        previous_ = incoming;
        const int top = stack_.back();
        stack_.pop_back();
        return top;
    }

    int NextPixel()
    {
        // Pixels of the current string are handed out one call at a time before the next code is
        // read.
        if (!stack_.empty()) {
            const int top = stack_.back();
            stack_.pop_back();
            return top;
        }
        return NextCode();
    }

    void Decode(std::vector<uint8_t>& pixels)
    {
        const int m = Byte();
        // A stream that ends before the minimum code size leaves every pixel at the fill value,
        // with no warning.
        if (m < 0) {
            return;
        }
        if (m > 11) {
            throw GIFException("Invalid LZW minimum code size");
        }
        minCodeSize_ = m;
        clear_ = 1 << m;
        std::vector<int> rows;
        // Rows go in pass order: from 0 step 8, from 4 step 8, from 2 step 4, from 1 step 2. With
        // height 5 this gives 0, 4, 2, 1, 3. Exactly height rows are listed.
        if (interlaced_) {
            int row = 0, pass = 0, step = 8;
            for (int i = 0; i < height_; ++i) {
                rows.push_back(row);
                row += step;
                while (row >= height_ && step > 0) {
                    if (pass > 0) {
                        step /= 2;
                    }
                    ++pass;
                    row = step / 2;
                }
            }
        } else {
            for (int y = 0; y < height_; ++y) {
                rows.push_back(y);
            }
        }
        for (int y : rows) {
            for (int x = 0; x < width_; ++x) {
                const int pixel = NextPixel();
                if (pixel < 0) {
                    return;
                }
                pixels[static_cast<size_t>(y) * width_ + x] = static_cast<uint8_t>(pixel);
            }
        }
        // One more read past the last pixel lets an end code there skip the remaining data, as the
        // real decoder does.
        NextPixel();
    }

    const std::vector<uint8_t>& data_;
    int width_, height_;
    bool interlaced_;
    uint8_t fill_;
    size_t position_ = 0;
    std::vector<std::string> warnings_;
    int minCodeSize_ = 0, clear_ = 0, codeSize_ = 0, next_ = 0, codeLimit_ = 0, first_ = 0, previous_ = 0;
    std::array<int, 4096> prefix_{}, suffix_{};
    std::vector<int> stack_;
    std::deque<int> bits_;
    bool firstCall_ = true, terminatorSeen_ = false, dataDone_ = false;
};

// Image data for random pixels, cut into sub-blocks of a random size, then damaged: flipped bits,
// cut-offs, stray codes.
std::vector<uint8_t> DamagedData(std::mt19937& random, int width, int height, int bits)
{
    TGIFImage image;
    auto* frame = new TGIFSubImage(&image);
    image.FrameList().AppendItem(frame);
    frame->SetFrameBounds(0, 0, width, height);
    const int colors = 1 << bits;
    for (size_t i = 0; i < frame->PixelBufferSize(); ++i) {
        // Mostly a repeating (i/3) pattern, which builds long strings, with about one pixel in
        // four random.
        frame->WritablePixelBuffer()[i] = static_cast<uint8_t>(random() % 4 == 0 ? random() % colors : (i / 3) % colors);
    }
    for (int i = 0; i < colors; ++i) {
        frame->LocalTable().AddColor(RGBColor(static_cast<uint8_t>(i), 0, 0));
    }
    TMemoryStream stream;
    image.SaveToStream(stream);
    // Sub-blocks shorter than a code make a code span several of them.
    const size_t pieces[] = {255, 1, 2, 3, 7};
    std::vector<uint8_t> bytes = GifBytes::RecutImageData(stream.Bytes(), pieces[random() % 5]);
    // image data starts after header (13), descriptor (10) and the local table
    bytes.erase(bytes.begin(), bytes.begin() + 13 + 10 + 3 * colors);
    // What is left is the minimum code size byte followed by the sub-blocks and their terminator.
    bytes.pop_back();  // trailer
    const int damage = static_cast<int>(random() % 4);
    if (damage == 0 || damage == 3) {
        for (int flips = 1 + static_cast<int>(random() % 6); flips > 0; --flips) {
            // Offsets start at 1, so byte 0, the minimum code size, is never damaged.
            const size_t at = 1 + random() % (bytes.size() - 1);
            bytes[at] ^= static_cast<uint8_t>(1u << (random() % 8));
        }
    }
    if (damage == 1 || damage == 3) {
        // Keeps between 1 and all of the bytes. Damage 3 both flips bits and cuts.
        bytes.resize(1 + random() % bytes.size());
    }
    if (damage == 2) {
        bytes[1 + random() % (bytes.size() - 1)] = static_cast<uint8_t>(random());
    }
    // Appended after any cut, so a cut stream may read this byte as a sub-block length.
    bytes.push_back(0x3B);
    return bytes;
}

TEST(LzwDecoderOracle, DamagedStreamsDecodeAsThePlainProcedure)
{
    // A fixed seed makes every round repeatable.
    std::mt19937 random(2024);
    for (int round = 0; round < 400; ++round) {
        const int width = 1 + static_cast<int>(random() % 60);
        const int height = 1 + static_cast<int>(random() % 40);
        const int bits = 1 + static_cast<int>(random() % 8);
        const bool interlaced = random() % 3 == 0;
        // Zero means no transparent colour; otherwise the value is set as the transparent index.
        // Either way it is the fill the oracle is given.
        const uint8_t fill = random() % 2 == 0 ? 0 : static_cast<uint8_t>(1 + random() % 200);
        const std::vector<uint8_t> data = DamagedData(random, width, height, bits);

        const OracleResult expected = OracleDecoder(data, width, height, interlaced, fill).Run();

        TGIFImage image;
        WarningLog log;
        log.Attach(image);
        // The frame is decoded on its own, not loaded through the image's frame list.
        TGIFSubImage frame(&image);
        frame.ImageDescriptor().ImageWidth = static_cast<uint16_t>(width);
        frame.ImageDescriptor().ImageHeight = static_cast<uint16_t>(height);
        frame.ImageDescriptor().PackedFields = interlaced ? idInterlaced : 0;
        TGIFGraphicControlExtension control(&frame);
        control.SetTransparentColorFlag(fill != 0);
        control.ControlBlock().TransparentColorIndex = fill;
        TReadOnlyMemoryStream stream(data.data(), static_cast<int64_t>(data.size()));
        const std::string error = GifErrorOf([&] { TLZWDecoder(stream, frame).Decode(); });

        SCOPED_TRACE("round " + std::to_string(round));
        // Errors must match exactly. After an error only that is compared.
        ASSERT_EQ(error, expected.Error);
        if (!error.empty()) {
            continue;
        }
        ASSERT_EQ(std::vector<uint8_t>(frame.PixelBuffer(), frame.PixelBuffer() + frame.PixelBufferSize()), expected.Pixels);
        ASSERT_EQ(log.Messages(), expected.Warnings);
        // Both must stop reading at the same byte.
        ASSERT_EQ(stream.Position(), expected.Position);
    }
}

}  // namespace
