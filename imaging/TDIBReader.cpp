/*
 * Rows come straight from the bitmap's scan lines after its format switch.
 */
#include "imaging/TDIBReader.h"

TDIBReader::TDIBReader(TBitmap& bitmap, TPixelFormat pixelFormat) : TDIB(bitmap, pixelFormat)
{
    bitmap.SetPixelFormat(pixelFormat);
}

uint8_t* TDIBReader::DIBRow(int row)
{
    return bitmap_.ScanLine(row);
}
