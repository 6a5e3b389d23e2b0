// Any bytes as a WAV file (the bundle's sounds, recordings read back for playing and converting): the reader
// and the device-format file open it or refuse it, never read past what the file holds, and every packet they
// count can be read. Run on seeds/wav_file.

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/WavReader.h"

#include "ScratchFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Reads every packet in pieces of a few sizes, as the players and the converter do: each read succeeds, the
// count read is the count announced, and nothing is read past the end.
template <typename Reader> void readAll(Reader& reader, uint64_t packets, uint32_t packetSize, size_t fileSize)
{
    if (packetSize == 0 || packets * packetSize > fileSize)
        std::abort();
    std::vector<uint8_t> buffer(std::max<size_t>(4096, packetSize));
    const uint32_t room = uint32_t(buffer.size() / packetSize);
    const uint32_t pieces[] = {1, 7, 512, room};
    uint64_t position = 0;
    for (size_t i = 0;; ++i) {
        uint32_t wanted = std::min(pieces[i % 4], room);
        uint32_t count = wanted;
        uint32_t bytes = uint32_t(buffer.size());
        if (reader.readPackets(int64_t(position), count, buffer.data(), bytes) != 0 || count > wanted
            || bytes != count * packetSize)
            std::abort();
        if (count == 0)
            break;
        position += count;
    }
    if (position != packets)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ScratchFile scratch("wav-fuzz");
    const std::string& path = scratch.write(data, size);

    std::unique_ptr<platform::WavReader> reader;
    if (platform::WavReader::open(path, reader) == 0) {
        if (!reader)
            std::abort();
        readAll(*reader, reader->packetCount(), reader->maximumPacketSize(), size);
    }

    std::unique_ptr<platform::AudioFile> file;
    if (platform::AudioFile::openForReading(path, file) == 0) {
        uint64_t packets = 0;
        uint32_t packetSize = 0;
        if (!file || file->getPacketCount(packets) != 0 || file->getMaximumPacketSize(packetSize) != 0)
            std::abort();
        readAll(*file, packets, packetSize, size);
    }
    return 0;
}
