#pragma once

// libjpeg, loaded the first time a JPEG picture is read or written rather than when the program
// starts. Linked the ordinary way it is mapped and its symbols resolved on every start of the
// editor and of every flipvane-cli command, most of which never see a JPEG.
//
// The functions the JPEG codec calls are reached through the table below; their types come from
// libjpeg's own header, so a call through the table is checked exactly as a direct call would be.
// (jpeg_create_compress and jpeg_create_decompress are macros over jpeg_CreateCompress and
// jpeg_CreateDecompress, which the table holds.)

#include <cstddef>
#include <cstdio>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

// X(function) for every function used.
#define FLIPVANE_JPEG_FUNCTIONS(X) \
    X(jpeg_CreateCompress)         \
    X(jpeg_CreateDecompress)       \
    X(jpeg_destroy_compress)       \
    X(jpeg_destroy_decompress)     \
    X(jpeg_finish_compress)        \
    X(jpeg_finish_decompress)      \
    X(jpeg_mem_dest)               \
    X(jpeg_mem_src)                \
    X(jpeg_read_header)            \
    X(jpeg_read_scanlines)         \
    X(jpeg_set_colorspace)         \
    X(jpeg_set_defaults)           \
    X(jpeg_set_quality)            \
    X(jpeg_simple_progression)     \
    X(jpeg_start_compress)         \
    X(jpeg_start_decompress)       \
    X(jpeg_std_error)              \
    X(jpeg_write_scanlines)

struct TJpeg {
#define FLIPVANE_JPEG_POINTER(function) decltype(&::function) function = nullptr;
    FLIPVANE_JPEG_FUNCTIONS(FLIPVANE_JPEG_POINTER)
#undef FLIPVANE_JPEG_POINTER
};

// Loads the libjpeg of the interface version the program was built with, once; nullptr when it or
// one of the functions cannot be found (then no JPEG picture can be read or written). Safe to
// call from several threads.
const TJpeg* LoadJpeg();
