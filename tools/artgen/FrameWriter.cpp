#include "FrameWriter.h"

#include <turbojpeg.h>

#include <bit>

#include <cstdio>

// cairo's RGB24 is a native-endian 32-bit xRGB word, which is B, G, R, x in memory here.
static_assert(std::endian::native == std::endian::little, "frame encoding assumes a little-endian machine");

bool writeJpeg(cairo_surface_t* surface, const std::string& path, int quality)
{
    cairo_surface_flush(surface);
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    int width = cairo_image_surface_get_width(surface);
    int height = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);

    tjhandle handle = tjInitCompress();
    if (!handle)
        return false;
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    int rc = tjCompress2(handle, pixels, width, stride, height, TJPF_BGRX, &jpeg, &size, TJSAMP_420, quality,
        TJFLAG_ACCURATEDCT);
    bool ok = rc == 0;
    if (!ok)
        std::fprintf(stderr, "artgen: cannot encode %s: %s\n", path.c_str(), tjGetErrorStr2(handle));
    if (ok) {
        FILE* f = std::fopen(path.c_str(), "wb");
        ok = f && std::fwrite(jpeg, 1, size, f) == size;
        if (f)
            ok = (std::fclose(f) == 0) && ok;
        if (!ok)
            std::fprintf(stderr, "artgen: cannot write %s\n", path.c_str());
    }
    tjFree(jpeg);
    tjDestroy(handle);
    return ok;
}

bool writePng(cairo_surface_t* surface, const std::string& path)
{
    cairo_status_t st = cairo_surface_write_to_png(surface, path.c_str());
    if (st != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "artgen: cannot write %s: %s\n", path.c_str(), cairo_status_to_string(st));
        return false;
    }
    return true;
}
