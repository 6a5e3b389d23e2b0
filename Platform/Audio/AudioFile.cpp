#include "Platform/Audio/AudioFile.h"

#include "Platform/Audio/WavReader.h"
#include "Platform/Audio/WavWriter.h"

namespace platform {

OSStatus AudioFile::openForReading(const std::string& path, std::unique_ptr<AudioFile>& outFile)
{
    outFile.reset();
    std::unique_ptr<AudioFile> file(new AudioFile);
    OSStatus status = WavReader::open(path, file->m_reader);
    if (status != AudioError::kNone)
        return status;
    if (!(file->m_reader->format() == AudioStreamDescription::deviceFormat()))
        return AudioError::kUnsupportedFormat;
    file->m_format = file->m_reader->format();
    outFile = std::move(file);
    return AudioError::kNone;
}

OSStatus AudioFile::create(const std::string& path, const AudioStreamDescription& format,
    std::unique_ptr<AudioFile>& outFile)
{
    outFile.reset();
    if (!(format == AudioStreamDescription::deviceFormat()))
        return AudioError::kUnsupportedFormat;
    std::unique_ptr<AudioFile> file(new AudioFile);
    OSStatus status = WavWriter::create(path, format, file->m_writer);
    if (status != AudioError::kNone)
        return status;
    file->m_format = format;
    outFile = std::move(file);
    return AudioError::kNone;
}

AudioFile::~AudioFile() { close(); }

OSStatus AudioFile::getDataFormat(AudioStreamDescription& outFormat) const
{
    if (!m_reader && !m_writer)
        return AudioError::kParam;
    outFormat = m_format;
    return AudioError::kNone;
}

OSStatus AudioFile::getPacketCount(uint64_t& outCount) const
{
    if (m_reader)
        outCount = m_reader->packetCount();
    else if (m_writer)
        outCount = m_writer->packetCount();
    else
        return AudioError::kParam;
    return AudioError::kNone;
}

OSStatus AudioFile::getMaximumPacketSize(uint32_t& outSize) const
{
    if (!m_reader && !m_writer)
        return AudioError::kParam;
    outSize = m_format.bytesPerPacket;
    return AudioError::kNone;
}

OSStatus AudioFile::readPackets(int64_t startPacket, uint32_t& ioNumPackets, void* outBuffer, uint32_t& ioNumBytes)
{
    if (!m_reader) {
        ioNumPackets = 0;
        ioNumBytes = 0;
        return AudioError::kParam;
    }
    return m_reader->readPackets(startPacket, ioNumPackets, outBuffer, ioNumBytes);
}

OSStatus AudioFile::writePackets(int64_t startPacket, uint32_t numPackets, const void* data)
{
    if (!m_writer)
        return AudioError::kParam;
    return m_writer->writePackets(startPacket, numPackets, data);
}

OSStatus AudioFile::close()
{
    OSStatus status = AudioError::kParam;
    if (m_writer)
        status = m_writer->finish();
    else if (m_reader)
        status = AudioError::kNone;
    m_writer.reset();
    m_reader.reset();
    return status;
}

} // namespace platform
