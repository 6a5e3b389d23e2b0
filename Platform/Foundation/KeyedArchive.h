#pragma once

#include "Platform/Foundation/Archivable.h"
#include "Platform/Foundation/KeyedDecoder.h"
#include "Platform/Foundation/Value.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {

// Keyed archives as files: one root object under a root key, stored as a binary property list and written
// atomically. Reading gives the root object, or null when the file is missing, is no readable keyed archive,
// or holds no object of the expected class under the root key (logged, except for a missing file).
class KeyedArchive {
public:
    static std::optional<Value::Data> archivedData(const Archivable& root, const std::string& rootKey);
    static bool write(const std::string& path, const Archivable& root, const std::string& rootKey);

    // Nothing when the bytes are no keyed archive (logged with `source`).
    static std::optional<KeyedDecoder> decoder(const Value::Data& bytes, const std::string& source);
    // Nothing when the file is missing (quietly) or unreadable (logged).
    static std::optional<KeyedDecoder> decoder(const std::string& path);

    template <typename T> static std::shared_ptr<T> unarchive(const Value::Data& bytes, const std::string& rootKey)
    {
        auto d = decoder(bytes, "archive data");
        return d ? d->template decodeObject<T>(rootKey) : nullptr;
    }

    template <typename T> static std::shared_ptr<T> read(const std::string& path, const std::string& rootKey)
    {
        auto d = decoder(path);
        return d ? d->template decodeObject<T>(rootKey) : nullptr;
    }
};

} // namespace platform
