#pragma once

#include <memory>
#include <string>

class TBitmap;
class TGIFImage;
class TGIFSubImage;

// Writing one frame of an animation as a picture file of its own, the kind chosen by the file
// name's extension (compared without regard to case):
//   .gif          a one-frame GIF: the frame with its place, pixels and extensions, its active
//                 colour table as its own table, on a logical screen reaching to its right and
//                 bottom edges; no loop count and no comment are added;
//   .jpg / .jpeg  a JPEG of the frame's size (quality 90, colour, not progressive), white where
//                 the frame is transparent;
//   .bmp          a 24-bit bitmap file of the same picture;
//   .png          a lossless PNG of the frame's colours that keeps its transparency.

enum class TFrameFileKind { fkUnsupported, fkGif, fkJpeg, fkBitmap, fkPng };

TFrameFileKind FrameFileKind(const std::string& fileName);

// The message for a file name whose extension is none of the above.
std::string UnsupportedFrameFileMessage(const std::string& fileName);

// The frame alone in a new document, as the ".gif" file holds it.
std::unique_ptr<TGIFImage> FrameDocument(const TGIFSubImage& frame);

// The frame's pixels at its own size, its position dropped, in 24 bits: white where the frame is
// transparent, black for indices its colour table does not reach.
std::unique_ptr<TBitmap> FrameOnWhite(const TGIFSubImage& frame);

// Writes the file. A file is replaced only by a complete new one; any failure raises Exception
// "Error writing file " + fileName, and an unsupported extension UnsupportedFrameFileMessage.
void WriteFrameFile(const TGIFSubImage& frame, const std::string& fileName);
