#include "Platform/Foundation/KeyedArchive.h"

#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/KeyedEncoder.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/PropertyList.h"

namespace platform {

std::optional<Value::Data> KeyedArchive::archivedData(const Archivable& root, const std::string& rootKey)
{
    KeyedEncoder encoder;
    encoder.encodeObject(&root, rootKey);
    return PropertyList::serialize(encoder.archive(), PropertyList::Format::Binary);
}

bool KeyedArchive::write(const std::string& path, const Archivable& root, const std::string& rootKey)
{
    auto data = archivedData(root, rootKey);
    return data && Files::writeAtomically(path, *data);
}

std::optional<KeyedDecoder> KeyedArchive::decoder(const Value::Data& bytes, const std::string& source)
{
    auto plist = PropertyList::parse(bytes);
    if (!plist) {
        log("KeyedArchive: %s is not a readable property list (%zu bytes); ignored", source.c_str(), bytes.size());
        return std::nullopt;
    }
    auto d = KeyedDecoder::fromArchive(std::move(*plist));
    if (!d)
        log("KeyedArchive: %s is not a keyed archive; ignored", source.c_str());
    return d;
}

std::optional<KeyedDecoder> KeyedArchive::decoder(const std::string& path)
{
    auto bytes = Files::read(path);
    if (!bytes)
        return std::nullopt;
    return decoder(*bytes, path);
}

} // namespace platform
