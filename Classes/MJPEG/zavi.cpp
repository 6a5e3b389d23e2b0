#include "Classes/MJPEG/zavi.h"

#include "Platform/Foundation/Files.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

constexpr long kMoviListOffset = 4096;
constexpr int kIndexGrowth = 1024;
constexpr uint32_t kAudioChunkBit = 0x80000000u;
constexpr int kKeyFrameFlag = 0x10;
constexpr int kHasIndexFlag = 0x10;
constexpr char kFiller[] = "JUNK IN THE CHUNK! ";

// Each output function answers 0, or -1 when the bytes did not all reach the stream.
int write_chars_bin(std::FILE* file, const void* buffer, size_t n)
{
    return n == 0 || std::fwrite(buffer, 1, n, file) == n ? 0 : -1;
}

// The characters up to the NUL, at most 255, without the NUL.
int write_chars(std::FILE* file, const char* text) { return write_chars_bin(file, text, strnlen(text, 255)); }

int write_short(std::FILE* file, unsigned value)
{
    const uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
    return write_chars_bin(file, bytes, 2);
}

int write_int(std::FILE* file, uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    return write_chars_bin(file, bytes, 4);
}

// A chunk whose size is known only at its end: a 0 size word now, its position kept in `position`.
int begin_size(std::FILE* file, long* position)
{
    *position = std::ftell(file);
    return *position < 0 ? -1 : write_int(file, 0);
}

// Fills in the size word at `position` with the bytes written since, then comes back to the end.
int end_size(std::FILE* file, long position)
{
    long end = std::ftell(file);
    if (end < 0 || end - position - 4 < 0)
        return -1;
    if (std::fseek(file, position, SEEK_SET) != 0 || write_int(file, uint32_t(end - position - 4)) != 0)
        return -1;
    return std::fseek(file, end, SEEK_SET) == 0 ? 0 : -1;
}

int write_stream_header(std::FILE* file, const dravo_stream_header_t* header)
{
    long size = 0;
    int r = write_chars(file, "strh");
    r |= begin_size(file, &size);
    r |= write_chars_bin(file, header->fcc_type, 4);
    r |= write_chars_bin(file, header->fcc_handler, 4);
    for (int value : {header->flags, header->priority, header->initial_frames, header->scale, header->rate,
             header->start, header->length, header->suggested_buffer_size, header->quality, header->sample_size})
        r |= write_int(file, uint32_t(value));
    // The frame rectangle, unused.
    r |= write_int(file, 0);
    r |= write_int(file, 0);
    return r != 0 ? -1 : end_size(file, size);
}

int write_video_format(std::FILE* file, const dravo_stream_format_v_t* format)
{
    long size = 0;
    int r = write_chars(file, "strf");
    r |= begin_size(file, &size);
    r |= write_int(file, format->header_size);
    r |= write_int(file, format->width);
    r |= write_int(file, format->height);
    r |= write_short(file, format->planes);
    r |= write_short(file, format->bit_count);
    for (uint32_t value : {format->compression, format->image_size, format->x_pels_per_meter, format->y_pels_per_meter,
             format->colors_used, format->colors_important})
        r |= write_int(file, value);
    for (uint32_t i = 0; format->palette && i < format->colors_used && i < format->palette_count; ++i) {
        uint32_t entry = format->palette[i];
        const uint8_t bytes[4] = {uint8_t(entry), uint8_t(entry >> 8), uint8_t(entry >> 16), 0};
        r |= write_chars_bin(file, bytes, 4);
    }
    return r != 0 ? -1 : end_size(file, size);
}

int write_audio_format(std::FILE* file, const dravo_stream_format_a_t* format)
{
    long size = 0;
    int r = write_chars(file, "strf");
    r |= begin_size(file, &size);
    r |= write_short(file, format->format_tag);
    r |= write_short(file, format->channels);
    r |= write_int(file, format->samples_per_sec);
    r |= write_int(file, format->avg_bytes_per_sec);
    r |= write_short(file, format->block_align);
    r |= write_short(file, format->bits_per_sample);
    r |= write_short(file, format->extra_size);
    return r != 0 ? -1 : end_size(file, size);
}

// Everything from offset 12 up to offset 4096: the header list and the filler after it.
int write_avi_header_chunk(zavi_t* zavi)
{
    std::FILE* file = zavi->file;
    const dravo_avi_header_t& h = zavi->avi_header;
    long hdrl = 0;
    long avih = 0;
    long strl = 0;
    long junk = 0;
    int r = write_chars(file, "LIST");
    r |= begin_size(file, &hdrl);
    r |= write_chars(file, "hdrl");
    r |= write_chars(file, "avih");
    r |= begin_size(file, &avih);
    for (int value : {h.micro_sec_per_frame, h.max_bytes_per_sec, h.padding_granularity, h.flags, h.total_frames,
             h.initial_frames, h.streams, h.suggested_buffer_size, h.width, h.height, h.reserved[0], h.reserved[1],
             h.reserved[2], h.reserved[3]})
        r |= write_int(file, uint32_t(value));
    if (r != 0 || end_size(file, avih) != 0)
        return -1;

    r |= write_chars(file, "LIST");
    r |= begin_size(file, &strl);
    r |= write_chars(file, "strl");
    if (r != 0 || write_stream_header(file, &zavi->stream_header_v) != 0
        || write_video_format(file, &zavi->stream_format_v) != 0 || end_size(file, strl) != 0)
        return -1;

    if (h.streams > 1) {
        r |= write_chars(file, "LIST");
        r |= begin_size(file, &strl);
        r |= write_chars(file, "strl");
        if (r != 0 || write_stream_header(file, &zavi->stream_header_a) != 0
            || write_audio_format(file, &zavi->stream_format_a) != 0 || end_size(file, strl) != 0)
            return -1;
    }
    if (end_size(file, hdrl) != 0)
        return -1;

    r |= write_chars(file, "JUNK");
    r |= begin_size(file, &junk);
    long position = std::ftell(file);
    if (r != 0 || position < 0 || position > kMoviListOffset)
        return -1;
    char filler[kMoviListOffset];
    size_t count = size_t(kMoviListOffset - position);
    for (size_t i = 0; i < count; ++i)
        filler[i] = kFiller[i % (sizeof(kFiller) - 1)];
    if (write_chars_bin(file, filler, count) != 0)
        return -1;
    return end_size(file, junk);
}

void set_code(char* destination, const char* code)
{
    std::memset(destination, 0, 5);
    std::memcpy(destination, code, strnlen(code, 4));
}

int add_chunk(zavi_t* zavi, const char* code, const uint8_t* data, int length, bool audio)
{
    if (!zavi || zavi->failed || !data || length <= 0 || length > INT_MAX - 3)
        return -1;
    int padding = length % 4 == 0 ? 0 : 4 - length % 4;
    uint32_t declared = uint32_t(length + padding);

    if (zavi->index_count + 1 >= zavi->index_capacity) {
        if (zavi->index_capacity > INT_MAX - kIndexGrowth)
            return -1;
        int capacity = zavi->index_capacity + kIndexGrowth;
        void* grown = std::realloc(zavi->index, size_t(capacity) * sizeof(uint32_t));
        if (!grown)
            return -1;
        zavi->index = static_cast<uint32_t*>(grown);
        zavi->index_capacity = capacity;
    }

    static const uint8_t zeros[4] = {0, 0, 0, 0};
    int r = write_chars(zavi->file, code);
    r |= write_int(zavi->file, declared);
    r |= write_chars_bin(zavi->file, data, size_t(length));
    r |= write_chars_bin(zavi->file, zeros, size_t(padding));
    if (r != 0) {
        zavi->failed = 1;
        return -1;
    }
    zavi->index[zavi->index_next] = audio ? declared | kAudioChunkBit : declared;
    zavi->index_next += 1;
    zavi->index_count += 1;
    if (audio)
        zavi->stream_header_a.length += int(declared / zavi->stream_format_a.block_align);
    else
        zavi->stream_header_v.length += 1;
    return 0;
}

} // namespace

zavi_t* zavi_open(const char* path, int width, int height, const char* codec, int fps, const dravo_avi_audio_t* audio)
{
    if (!path || !codec || width <= 0 || height <= 0 || fps <= 0 || width > 16384 || height > 16384)
        return nullptr;
    int block_align = audio ? audio->channels * (audio->bits_per_sample / 8) : 0;
    if (audio
        && (block_align <= 0 || audio->sample_rate <= 0 || audio->channels > 0xFFFF || audio->bits_per_sample > 0xFFFF
            || block_align > 0xFFFF || audio->sample_rate > INT_MAX / block_align))
        return nullptr;

    zavi_t* zavi = static_cast<zavi_t*>(std::calloc(1, sizeof(zavi_t)));
    if (!zavi)
        return nullptr;
    zavi->index = static_cast<uint32_t*>(std::calloc(kIndexGrowth, sizeof(uint32_t)));
    if (!zavi->index) {
        std::free(zavi);
        return nullptr;
    }
    zavi->index_capacity = kIndexGrowth;

    const int frame_bytes = width * height * 3;
    dravo_avi_header_t& h = zavi->avi_header;
    h.micro_sec_per_frame = 1000000 / fps;
    h.max_bytes_per_sec = frame_bytes;
    h.flags = kHasIndexFlag;
    h.streams = audio ? 2 : 1;
    h.suggested_buffer_size = frame_bytes;
    h.width = width;
    h.height = height;

    dravo_stream_header_t& v = zavi->stream_header_v;
    set_code(v.fcc_type, "vids");
    set_code(v.fcc_handler, codec);
    v.scale = 1;
    v.rate = fps;
    v.suggested_buffer_size = frame_bytes;

    dravo_stream_format_v_t& vf = zavi->stream_format_v;
    vf.header_size = 40;
    vf.width = uint32_t(width);
    vf.height = uint32_t(height);
    vf.planes = 1;
    vf.bit_count = 24;
    const uint8_t* c = reinterpret_cast<const uint8_t*>(v.fcc_handler);
    vf.compression = uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24;
    vf.image_size = uint32_t(frame_bytes);

    if (audio) {
        dravo_stream_header_t& a = zavi->stream_header_a;
        set_code(a.fcc_type, "auds");
        std::memcpy(a.fcc_handler, "\1\0\0\0", 5);
        a.scale = 1;
        a.rate = audio->sample_rate;
        a.suggested_buffer_size = audio->sample_rate * block_align;
        a.quality = -1;
        a.sample_size = block_align;

        dravo_stream_format_a_t& af = zavi->stream_format_a;
        af.format_tag = 1;
        af.channels = uint16_t(audio->channels);
        af.samples_per_sec = uint32_t(audio->sample_rate);
        af.avg_bytes_per_sec = uint32_t(audio->sample_rate * block_align);
        af.block_align = uint16_t(block_align);
        af.bits_per_sample = uint16_t(audio->bits_per_sample);
    }

    zavi->file = platform::Files::openStream(path, platform::Files::StreamMode::ReplaceAndRead);
    if (!zavi->file) {
        std::free(zavi->index);
        std::free(zavi);
        return nullptr;
    }
    int r = write_chars(zavi->file, "RIFF");
    r |= write_int(zavi->file, 0);
    r |= write_chars(zavi->file, "AVI ");
    if (r == 0)
        r = write_avi_header_chunk(zavi);
    if (r == 0) {
        r |= write_chars(zavi->file, "LIST");
        r |= begin_size(zavi->file, &zavi->movi_size_pos);
        r |= write_chars(zavi->file, "movi");
    }
    if (r != 0) {
        zavi->failed = 1;
        zavi_close(zavi);
        return nullptr;
    }
    return zavi;
}

int zavi_add_frame(zavi_t* zavi, const uint8_t* data, int length)
{
    return add_chunk(zavi, "00dc", data, length, false);
}

int zavi_add_audio(zavi_t* zavi, const uint8_t* data, int length)
{
    return add_chunk(zavi, "01wb", data, length, true);
}

int zavi_close(zavi_t* zavi)
{
    if (!zavi)
        return -1;
    std::FILE* file = zavi->file;
    int r = zavi->failed ? -1 : 0;
    if (r == 0)
        r = end_size(file, zavi->movi_size_pos);

    long idx1 = 0;
    if (r == 0) {
        r |= write_chars(file, "idx1");
        r |= begin_size(file, &idx1);
        uint32_t offset = 4;
        for (int i = 0; i < zavi->index_count && r == 0; ++i) {
            uint32_t entry = zavi->index[i];
            bool audio = (entry & kAudioChunkBit) != 0;
            uint32_t size = entry & ~kAudioChunkBit;
            r |= write_chars(file, audio ? "01wb" : "00dc");
            r |= write_int(file, kKeyFrameFlag);
            r |= write_int(file, offset);
            r |= write_int(file, size);
            offset += size + 8;
        }
        if (r == 0)
            r = end_size(file, idx1);
    }
    std::free(zavi->index);
    zavi->index = nullptr;

    if (r == 0) {
        zavi->avi_header.total_frames = zavi->stream_header_v.length;
        long end = std::ftell(file);
        r = end < 0 || std::fseek(file, 12, SEEK_SET) != 0 ? -1 : write_avi_header_chunk(zavi);
        if (r == 0 && std::ftell(file) != kMoviListOffset)
            r = -1;
        if (r == 0 && (std::fseek(file, 4, SEEK_SET) != 0 || write_int(file, uint32_t(end - 8)) != 0))
            r = -1;
        if (r == 0 && std::fseek(file, end, SEEK_SET) != 0)
            r = -1;
    }

    std::free(zavi->stream_format_v.palette);
    if (std::fclose(file) != 0)
        r = -1;
    std::free(zavi);
    return r;
}
