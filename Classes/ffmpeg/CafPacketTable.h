#pragma once

// The packet table of a Core Audio Format file ("pakt"): how many packets it holds and how many of their frames
// are sound. An encoder's first packets begin with its priming (its delay, frames that decode to nothing of the
// source), and its last packet ends with padding; a player skips both. Other containers know the priming only if
// it is carried over, as an MP4's edit list does.

#include <cstdint>
#include <optional>
#include <string>

struct CafPacketTable {
    int64_t packets = 0;
    int64_t validFrames = 0;
    int32_t primingFrames = 0;
    int32_t remainderFrames = 0;
};

// Reads the table of the CAF file at `path`. None when the file is not a CAF file, has no packet table, or
// the table's numbers cannot be true (negative counts); the reason is logged.
std::optional<CafPacketTable> readCafPacketTable(const std::string& path);
