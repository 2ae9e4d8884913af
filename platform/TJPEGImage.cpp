/*
 * Decodes and encodes JPEG through a libjpeg loaded at run time, and keeps a TJPEGImage as a
 * decoded 24-bit bitmap plus the bytes it was loaded from. DecodeInto and EncodeInto each arm a
 * setjmp, so that libjpeg's fatal errors jump back, free libjpeg's state and return a status that
 * DecodeJpeg and EncodeJpeg turn into EInvalidGraphic. Saving writes the kept bytes, encoding only
 * when there are none.
 */
#include "platform/TJPEGImage.h"

#include "platform/Exceptions.h"
#include "platform/JpegLibrary.h"
#include "platform/Stream.h"
#include "platform/TBitmap.h"
#include "platform/TCanvas.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <jerror.h>

namespace {

// libjpeg reports fatal errors through error_exit, which must not return: we jump back to the
// calling function, which cleans up and turns the message into an exception. No C++ object with
// a destructor is created between the setjmp and a possible longjmp.
struct ErrorManager {
    // Must stay the first member: libjpeg passes back only a pointer to it, and OnError and
    // OnMessage cast that pointer to the whole ErrorManager.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    // libjpeg only warns when the data ends early and fills the rest of the picture with grey;
    // a picture with a grey band is not what the user has, so that warning counts as an error
    // while pixels are still being decoded.
    bool failOnEarlyEnd;
};

[[noreturn]] void OnError(j_common_ptr info)
{
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->message);
    std::longjmp(manager->jump, 1);
}

void OnMessage(j_common_ptr info, int level)
{
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    // A negative level is a warning; JWRN_JPEG_EOF, the early-end one, becomes fatal only while
    // failOnEarlyEnd is set.
    if (level < 0 && manager->failOnEarlyEnd && info->err->msg_code == JWRN_JPEG_EOF) {
        OnError(info);
    }
    // Other warnings (stray bytes before a marker and the like) are tolerated silently, as
    // viewers do.
}

void SetUpErrors(const TJpeg& jpeg, ErrorManager& manager)
{
    jpeg.jpeg_std_error(&manager.pub);
    manager.pub.error_exit = OnError;
    manager.pub.emit_message = OnMessage;
    manager.message[0] = '\0';
    manager.failOnEarlyEnd = true;
}

bool AllocatePicture(TBitmap& bitmap, int width, int height) noexcept
{
    // No exception may cross libjpeg's frames or the setjmp, so an allocation failure becomes
    // false here; emptying first leaves the format change no pixels to convert.
    try {
        bitmap.SetSize(0, 0);
        bitmap.SetPixelFormat(TPixelFormat::pf24bit);
        bitmap.SetSize(width, height);
        return true;
    } catch (...) {
        return false;
    }
}

// 0 on success; 1 for a libjpeg error (message filled); 2 for a picture too large to hold.
int DecodeInto(const TJpeg& jpeg, const uint8_t* data, size_t size, TBitmap& bitmap, char* message)
{
    jpeg_decompress_struct info;
    ErrorManager errors;
    SetUpErrors(jpeg, errors);
    info.err = &errors.pub;
    // A non-zero return means OnError jumped back with the message already formatted; destroying
    // frees libjpeg's memory for this picture.
    if (setjmp(errors.jump) != 0) {
        jpeg.jpeg_destroy_decompress(&info);
        std::strncpy(message, errors.message, JMSG_LENGTH_MAX);
        return 1;
    }
    jpeg.jpeg_CreateDecompress(&info, JPEG_LIB_VERSION, sizeof info);
    jpeg.jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg.jpeg_read_header(&info, TRUE);
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    // Most pictures decode straight into the bitmap's rows in blue-green-red order; CMYK and YCCK
    // come out as four-byte CMYK and are converted below.
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    // The product is taken in 64 bits, so a 65535 by 65535 header (about 4.3 billion pixels) is
    // compared without wrapping an int.
    if (static_cast<int64_t>(info.image_width) * info.image_height > TBitmap::kMaxPixels ||
        !AllocatePicture(bitmap, static_cast<int>(info.image_width), static_cast<int>(info.image_height))) {
        jpeg.jpeg_destroy_decompress(&info);
        return 2;
    }
    jpeg.jpeg_start_decompress(&info);
    // One scratch row of four bytes per pixel from libjpeg's image pool, which libjpeg frees on
    // finish or destroy.
    JSAMPARRAY cmykRow = cmyk ? (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                          info.output_width * 4, 1)
                              : nullptr;
    while (info.output_scanline < info.output_height) {
        uint8_t* row = bitmap.ScanLine(static_cast<int>(info.output_scanline));
        if (cmyk) {
            jpeg.jpeg_read_scanlines(&info, cmykRow, 1);
            // Adobe writes CMYK JPEGs inverted: each stored value is 255 minus the ink.
            const uint8_t* ink = cmykRow[0];
            for (JDIMENSION x = 0; x < info.output_width; ++x, ink += 4) {
                // Each channel is scaled by the stored black value, with blue taken from yellow,
                // green from magenta and red from cyan; stored 200, 100, 50 with black 128 give
                // red 100, green 50, blue 25.
                row[3 * x] = static_cast<uint8_t>(ink[2] * ink[3] / 255);
                row[3 * x + 1] = static_cast<uint8_t>(ink[1] * ink[3] / 255);
                row[3 * x + 2] = static_cast<uint8_t>(ink[0] * ink[3] / 255);
            }
        } else {
            JSAMPROW rows[1] = {row};
            jpeg.jpeg_read_scanlines(&info, rows, 1);
        }
    }
    // Every pixel is there; a missing end marker after the last scan is harmless.
    errors.failOnEarlyEnd = false;
    // failOnEarlyEnd is cleared before this call because it still reads on towards the end marker.
    jpeg.jpeg_finish_decompress(&info);
    jpeg.jpeg_destroy_decompress(&info);
    return 0;
}

bool EncodeInto(const TJpeg& jpeg, const TBitmap& bitmap, int quality, bool grayscale, bool progressive,
                unsigned char** out, unsigned long* outSize, char* message)
{
    jpeg_compress_struct info;
    ErrorManager errors;
    SetUpErrors(jpeg, errors);
    info.err = &errors.pub;
    if (setjmp(errors.jump) != 0) {
        jpeg.jpeg_destroy_compress(&info);
        std::strncpy(message, errors.message, JMSG_LENGTH_MAX);
        return false;
    }
    jpeg.jpeg_CreateCompress(&info, JPEG_LIB_VERSION, sizeof info);
    jpeg.jpeg_mem_dest(&info, out, outSize);
    info.image_width = static_cast<JDIMENSION>(bitmap.Width());
    info.image_height = static_cast<JDIMENSION>(bitmap.Height());
    // Three bytes per pixel in blue-green-red order, matching the 24-bit rows so they go in
    // unconverted.
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    jpeg.jpeg_set_defaults(&info);
    // Called after jpeg_set_defaults, which would otherwise set the colour space back.
    if (grayscale) {
        jpeg.jpeg_set_colorspace(&info, JCS_GRAYSCALE);
    }
    // Quality is clamped (0 becomes 1, 150 becomes 100); TRUE keeps quantisation values within
    // baseline limits.
    jpeg.jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
    if (progressive) {
        jpeg.jpeg_simple_progression(&info);
    }
    jpeg.jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {const_cast<uint8_t*>(bitmap.ScanLine(static_cast<int>(info.next_scanline)))};
        jpeg.jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg.jpeg_finish_compress(&info);
    jpeg.jpeg_destroy_compress(&info);
    return true;
}

// The loaded library; throws when it cannot be loaded.
const TJpeg& Jpeg()
{
    const TJpeg* jpeg = LoadJpeg();
    if (jpeg == nullptr) {
        throw EInvalidGraphic("JPEG pictures need libjpeg, which is not installed");
    }
    return *jpeg;
}

} // namespace

void DecodeJpeg(const uint8_t* data, size_t size, TBitmap& bitmap)
{
    // Checked before libjpeg is loaded, so empty input is reported even where the library is
    // missing.
    if (size == 0) {
        throw EInvalidGraphic("JPEG error: Empty input file");
    }
    char message[JMSG_LENGTH_MAX] = {};
    switch (DecodeInto(Jpeg(), data, size, bitmap, message)) {
    case 0: return;
    case 2: throw EInvalidGraphic("JPEG image is too large");
    default: throw EInvalidGraphic(std::string("JPEG error: ") + message);
    }
}

std::vector<uint8_t> EncodeJpeg(const TBitmap& source, int quality, bool grayscale, bool progressive)
{
    if (source.Empty()) {
        throw EInvalidGraphic("Cannot save an empty JPEG image");
    }
    TBitmap converted;
    const TBitmap* bitmap = &source;
    // Other formats are converted in a copy, leaving the caller's bitmap as it was.
    if (source.PixelFormat() != TPixelFormat::pf24bit) {
        converted.Assign(&source);
        converted.SetPixelFormat(TPixelFormat::pf24bit);
        bitmap = &converted;
    }
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    char message[JMSG_LENGTH_MAX] = {};
    const bool ok = EncodeInto(Jpeg(), *bitmap, quality, grayscale, progressive, &out, &outSize, message);
    std::vector<uint8_t> bytes;
    // The output buffer comes from malloc through jpeg_mem_dest and is freed whether or not
    // encoding succeeded; it may still be null after an early failure.
    if (ok && out != nullptr) {
        bytes.assign(out, out + outSize);
    }
    std::free(out);
    if (!ok) {
        throw EInvalidGraphic(std::string("JPEG error: ") + message);
    }
    return bytes;
}

TJPEGImage::TJPEGImage() : bitmap_(std::make_unique<TBitmap>()) {}
TJPEGImage::~TJPEGImage() = default;

bool TJPEGImage::GetEmpty() const { return bitmap_->Empty(); }
int TJPEGImage::GetWidth() const { return bitmap_->Width(); }
int TJPEGImage::GetHeight() const { return bitmap_->Height(); }

void TJPEGImage::Assign(const TPersistent* source)
{
    if (source == this) {
        return;
    }
    if (source == nullptr) {
        // Null empties the picture: a blank bitmap and no file bytes.
        bitmap_ = std::make_unique<TBitmap>();
        data_.clear();
        Changed(this);
        return;
    }
    if (const auto* other = dynamic_cast<const TJPEGImage*>(source)) {
        bitmap_->Assign(other->bitmap_.get());
        // The source's bytes come along, so saving the copy writes the same file without
        // re-encoding.
        data_ = other->data_;
        CompressionQuality = other->CompressionQuality;
        Grayscale = other->Grayscale;
        ProgressiveEncoding = other->ProgressiveEncoding;
        Changed(this);
        return;
    }
    if (const auto* bitmap = dynamic_cast<const TBitmap*>(source)) {
        auto copy = std::make_unique<TBitmap>();
        copy->Assign(bitmap);
        // Transparency and pixel format are normalised and data_ is cleared, so the next save
        // encodes this picture.
        copy->SetTransparent(false);
        copy->SetPixelFormat(TPixelFormat::pf24bit);
        bitmap_ = std::move(copy);
        data_.clear();
        Changed(this);
        return;
    }
    TGraphic::Assign(source);
}

void TJPEGImage::AssignTo(TPersistent* dest) const
{
    // A bitmap receives a copy of the decoded picture; other targets go to the base class.
    if (auto* bitmap = dynamic_cast<TBitmap*>(dest)) {
        bitmap->Assign(bitmap_.get());
        return;
    }
    TGraphic::AssignTo(dest);
}

void TJPEGImage::Draw(TCanvas& canvas, const TRect& rect)
{
    bitmap_->Draw(canvas, rect);
}

void TJPEGImage::LoadFromStream(TStream& stream)
{
    // Reads from the current position to the end; the max with 0 gives an empty read when the
    // position lies past the end.
    const int64_t size = std::max<int64_t>(0, stream.Size() - stream.Position());
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    stream.ReadBuffer(bytes.data(), size);
    // A fresh bitmap means a throw from DecodeJpeg leaves the current picture and bytes untouched.
    auto decoded = std::make_unique<TBitmap>();
    DecodeJpeg(bytes.data(), bytes.size(), *decoded);
    bitmap_ = std::move(decoded);
    data_ = std::move(bytes);
    Changed(this);
}

void TJPEGImage::SaveToStream(TStream& stream)
{
    // Encoded once and kept in data_, so later saves write the same bytes.
    if (data_.empty()) {
        data_ = EncodeJpeg(*bitmap_, CompressionQuality, Grayscale, ProgressiveEncoding);
    }
    stream.WriteBuffer(data_.data(), static_cast<int64_t>(data_.size()));
}
