#pragma once

// A streaming writer of RIFF AVI files with one MJPEG video stream and, optionally, one PCM audio stream.
// Chunks go straight to the file in the order they are added; only one 4-byte index entry per chunk stays
// in memory. The header area is a fixed 4096 bytes, so closing rewrites it in place with the final counts.
//
// Every write and seek is checked. A failed call answers -1 and the file is then unusable: the caller
// closes it (which frees the state and answers -1 again) and deletes it. Nothing here deletes files.

#include <cstdint>
#include <cstdio>

struct dravo_avi_audio_t {
    int channels;
    int bits_per_sample;
    int sample_rate;
};

struct dravo_avi_header_t {
    int micro_sec_per_frame;
    int max_bytes_per_sec;
    int padding_granularity;
    int flags;
    int total_frames;
    int initial_frames;
    int streams;
    int suggested_buffer_size;
    int width;
    int height;
    int reserved[4];
};

struct dravo_stream_header_t {
    char fcc_type[5];
    char fcc_handler[5];
    int flags;
    int priority;
    int initial_frames;
    int scale;
    int rate;
    int start;
    int length;
    int suggested_buffer_size;
    int quality;
    int sample_size;
};

struct dravo_stream_format_v_t {
    uint32_t header_size;
    uint32_t width;
    uint32_t height;
    uint16_t planes;
    uint16_t bit_count;
    uint32_t compression;
    uint32_t image_size;
    uint32_t x_pels_per_meter;
    uint32_t y_pels_per_meter;
    uint32_t colors_used;
    uint32_t colors_important;
    uint32_t* palette;
    uint32_t palette_count;
};

struct dravo_stream_format_a_t {
    uint16_t format_tag;
    uint16_t channels;
    uint32_t samples_per_sec;
    uint32_t avg_bytes_per_sec;
    uint16_t block_align;
    uint16_t bits_per_sample;
    uint16_t extra_size;
};

struct zavi_t {
    std::FILE* file;
    dravo_avi_header_t avi_header;
    dravo_stream_header_t stream_header_v;
    dravo_stream_format_v_t stream_format_v;
    dravo_stream_header_t stream_header_a;
    dravo_stream_format_a_t stream_format_a;
    long movi_size_pos;
    int index_next;
    int index_capacity;
    // One entry per chunk: its declared size, bit 31 set for audio.
    uint32_t* index;
    int index_count;
    // A write or seek failed: the file is damaged and closing reports it.
    int failed;
};

// Creates (or truncates) the file and writes the headers. Null when the file cannot be created, the
// headers cannot be written or memory runs out; a file it created may then be left behind.
zavi_t* zavi_open(const char* path, int width, int height, const char* codec, int fps, const dravo_avi_audio_t* audio);
// Appends one video frame ("00dc"). 0, or -1 on failure (no data included).
int zavi_add_frame(zavi_t* zavi, const uint8_t* data, int length);
// Appends one audio chunk ("01wb") of `length` bytes. 0, or -1 on failure (no data included).
int zavi_add_audio(zavi_t* zavi, const uint8_t* data, int length);
// Writes the index and the final header, closes the file and frees the state. 0 when the whole file was
// written, -1 otherwise; the state is gone either way.
int zavi_close(zavi_t* zavi);
