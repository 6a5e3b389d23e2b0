#pragma once

#include <string>
#include <vector>

namespace platform {

class KeyedDecoder;
class KeyedEncoder;

// An object that can be stored in a keyed archive. It names its class (checked when the archive is read back),
// writes its fields under keys, and reads them back into a freshly made instance. Keys that are missing or
// unreadable read as 0, no or none, so initWithCoder only has to read what it wants.
class Archivable {
public:
    virtual ~Archivable() = default;

    // The class name stored with the object; reading checks it.
    virtual std::string archiveClassName() const = 0;
    // The class and its ancestors as stored with the object (the name alone, then "NSObject", unless overridden).
    virtual std::vector<std::string> archiveClassHierarchy() const { return {archiveClassName(), "NSObject"}; }

    virtual void encodeWithCoder(KeyedEncoder& coder) const = 0;
    // Called on a default-made instance whose class name matched.
    virtual void initWithCoder(KeyedDecoder& coder) = 0;
};

} // namespace platform
