#pragma once

// FFmpeg's libraries, loaded the first time a video file is opened or written rather than when the program
// starts. Linked the ordinary way, FFmpeg and the hundred-odd codec libraries it depends on are
// mapped and relocated on every start: tens of milliseconds for each run of the command-line tool
// and the editor, most of whose runs never touch a video.
//
// The functions the video reader calls are reached through the table below; their types come from
// FFmpeg's own headers, so a call through the table is checked exactly as a direct call would be.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

// X(library, function) for every function used, by the library that exports it.
#define FLIPVANE_FFMPEG_FUNCTIONS(X)            \
    X(avutil, av_dict_free)                     \
    X(avutil, av_dict_set)                      \
    X(avutil, av_frame_alloc)                   \
    X(avutil, av_frame_clone)                   \
    X(avutil, av_frame_free)                    \
    X(avutil, av_frame_get_buffer)              \
    X(avutil, av_frame_make_writable)           \
    X(avutil, av_free)                          \
    X(avutil, av_malloc)                        \
    X(avutil, av_opt_set)                       \
    X(avutil, av_strerror)                      \
    X(avutil, av_freep)                         \
    X(avutil, av_image_alloc)                   \
    X(avutil, av_image_check_size2)             \
    X(avutil, av_log_set_level)                 \
    X(avutil, av_pix_fmt_desc_get)              \
    X(avutil, av_reduce)                        \
    X(avutil, av_rescale_q_rnd)                 \
    X(avcodec, av_packet_alloc)                 \
    X(avcodec, av_packet_free)                  \
    X(avcodec, av_packet_unref)                 \
    X(avcodec, avcodec_alloc_context3)          \
    X(avcodec, avcodec_flush_buffers)           \
    X(avcodec, avcodec_find_decoder)            \
    X(avcodec, avcodec_find_encoder_by_name)    \
    X(avcodec, avcodec_parameters_from_context) \
    X(avcodec, avcodec_receive_packet)          \
    X(avcodec, avcodec_send_frame)              \
    X(avcodec, av_packet_rescale_ts)            \
    X(avcodec, avcodec_free_context)            \
    X(avcodec, avcodec_open2)                   \
    X(avcodec, avcodec_parameters_to_context)   \
    X(avcodec, avcodec_receive_frame)           \
    X(avcodec, avcodec_send_packet)             \
    X(avformat, av_interleaved_write_frame)     \
    X(avformat, av_read_frame)                  \
    X(avformat, av_seek_frame)                  \
    X(avformat, av_write_trailer)               \
    X(avformat, avformat_alloc_output_context2) \
    X(avformat, avformat_free_context)          \
    X(avformat, avformat_new_stream)            \
    X(avformat, avformat_write_header)          \
    X(avformat, avio_alloc_context)             \
    X(avformat, avio_context_free)              \
    X(avformat, avformat_close_input)           \
    X(avformat, avformat_find_stream_info)      \
    X(avformat, avformat_open_input)            \
    X(swscale, sws_freeContext)                 \
    X(swscale, sws_getCachedContext)            \
    X(swscale, sws_getCoefficients)             \
    X(swscale, sws_getColorspaceDetails)        \
    X(swscale, sws_scale)                       \
    X(swscale, sws_setColorspaceDetails)

struct TFFmpeg {
#define FLIPVANE_FFMPEG_POINTER(library, function) decltype(&::function) function = nullptr;
    FLIPVANE_FFMPEG_FUNCTIONS(FLIPVANE_FFMPEG_POINTER)
#undef FLIPVANE_FFMPEG_POINTER
};

// Loads the libraries of the FFmpeg version the program was built with, once; nullptr when they
// or one of the functions cannot be found (then no video file can be read). Safe to call from
// several threads.
const TFFmpeg* LoadFFmpeg();

// The loaded table, for code that runs only after LoadFFmpeg succeeded (every object of the video
// reader exists only after a file was opened through it).
const TFFmpeg& FFmpeg();
