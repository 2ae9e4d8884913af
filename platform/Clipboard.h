#pragma once

#include "platform/Palette.h"

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

class TGraphic;
class TPicture;

// Clipboard formats by number, as pictures and the clipboard exchange them. Numbers of the
// platform's own formats are fixed; formats registered by name get numbers from 0xC000 upward,
// the same number for the same name for the life of the process.
using TClipboardFormat = uint16_t;
constexpr TClipboardFormat CF_BITMAP = 2;
constexpr TClipboardFormat CF_PALETTE = 9;

// What a format holds: a memory block for registered formats, a picture for CF_BITMAP.
// A default-constructed value is "no data".
struct TClipboardData {
    std::vector<uint8_t> Block;
    QImage Bitmap;

    bool IsEmpty() const { return Block.empty() && Bitmap.isNull(); }
};

// Registers a format by name (case-sensitive, like the desktop's clipboard atoms). On this
// platform the name itself is the MIME type the data is offered under.
TClipboardFormat RegisterClipboardFormat(const std::string& name);
// Offers a registered format under a further MIME type, in front of its name, and recognises
// that type when pasting (a standard type other programs know, such as "image/gif").
void AddClipboardFormatMimeType(TClipboardFormat format, const std::string& mimeType);
// The registered name of a format; empty for unknown numbers.
std::string ClipboardFormatName(TClipboardFormat format);

// The system clipboard. Main thread only, and only while a Qt GUI application exists; otherwise
// opening fails with "Cannot open clipboard".
//
// Data set while the clipboard is open is collected and offered, in the order it was set, when
// the last Close comes (this is how a picture places several formats as one clipboard content).
class TClipboard {
public:
    void Open();
    void Close();
    bool IsOpen() const { return openCount_ > 0; }

    // Empties the clipboard (within Open/Close: drops what was collected so far).
    void Clear();

    // Places data under a format; false when the clipboard is not open or the data is empty.
    bool SetClipboardData(TClipboardFormat format, const TClipboardData& data);
    // The data of a format currently on the clipboard; empty when it has none.
    TClipboardData GetClipboardData(TClipboardFormat format);

    bool HasFormat(TClipboardFormat format);
    // The formats on the clipboard in the order their first MIME type is offered, each once.
    std::vector<TClipboardFormat> Formats();

    // Copies a picture: clears the clipboard and places the picture's clipboard form
    // (TGraphic::SaveToClipboardFormat), which may itself place further formats in front.
    void Assign(TGraphic& graphic);
    // Pastes into a picture from the first format offered for which TPicture knows a picture
    // class; false (and the picture unchanged) when no offered format has one.
    bool AssignToPicture(TPicture& picture);

private:
    int openCount_ = 0;
    std::vector<std::pair<TClipboardFormat, TClipboardData>> pending_;
    bool cleared_ = false;
};

// The one clipboard of the program.
TClipboard& Clipboard();
