/*
 * Maps each TAviError to the fixed message that EAviError hands to its base Exception; callers
 * tell errors apart by the code and only show the text.
 */
#include "platform/AviError.h"

const char* AviErrorMessage(TAviError code)
{
    switch (code) {
    case TAviError::aeOpenFile: return "Failed to open AVI file";
    case TAviError::aeOpenStream: return "Failed to open AVI stream";
    case TAviError::aeStreamInfo: return "Failed to get AVI stream info";
    case TAviError::aeFormatSize: return "Failed to get AVI stream format size";
    case TAviError::aeFormat: return "Failed to get AVI stream format";
    case TAviError::aeStartStream: return "Failed to start AVI stream";
    case TAviError::aeStartDecompression: return "Failed to start AVI decompression";
    case TAviError::aeDecompressFrame: return "Failed to decompress AVI frame";
    case TAviError::aeCreateFile: return "Failed to create AVI file";
    case TAviError::aeBitmapInfo: return "Failed to retrieve bitmap info";
    case TAviError::aeCreateStream: return "Failed to create AVI stream";
    case TAviError::aeSetFormat: return "Failed to set AVI stream format";
    case TAviError::aeAddFrame: return "Failed to add frame to AVI";
    }
    // Reached only by a value outside the listed enumerators, such as one cast from a number; its
    // message is empty.
    return "";
}
