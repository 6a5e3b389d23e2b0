// Any bytes as the CAF file whose packet table the video front end reads before it copies the sound: the
// reader answers a table without negative numbers, or none, and never reads past what the file holds. Run on
// seeds/caf_packet_table.

#include "Classes/ffmpeg/CafPacketTable.h"

#include "ScratchFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ScratchFile scratch("caf-fuzz");
    std::optional<CafPacketTable> table = readCafPacketTable(scratch.write(data, size));
    if (table
        && (table->packets < 0 || table->validFrames < 0 || table->primingFrames < 0 || table->remainderFrames < 0))
        std::abort();
    return 0;
}
