#pragma once
// Encodes cairo surfaces to files: JPEG frames through libturbojpeg, PNG images through cairo.
#include <cairo.h>

#include <string>

// Writes an RGB24 surface as a baseline JPEG; returns false (and prints why) on failure.
bool writeJpeg(cairo_surface_t* surface, const std::string& path, int quality);
bool writePng(cairo_surface_t* surface, const std::string& path);
