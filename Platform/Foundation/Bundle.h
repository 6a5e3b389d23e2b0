#pragma once

#include "Platform/Foundation/Value.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {

// The app's read-only resources: a folder (the resources folder of Paths for the main bundle). A bundle without a
// folder (none set) holds nothing: its paths are never taken from the root.
class Bundle {
public:
    // The bundle at Paths::resources().
    static Bundle main();

    explicit Bundle(std::string root)
        : m_root(std::move(root))
    {
    }
    const std::string& path() const { return m_root; }

    // The path of "name.type" in the subfolder (the top when empty), or none when there is no such resource.
    // An empty type means the name is complete as it stands.
    std::optional<std::string> pathForResource(const std::string& name, const std::string& type,
        const std::string& subfolder = {}) const;
    // The paths of the files "*.type" in the subfolder, sorted by file name (byte order); empty when none.
    // An empty type lists every file.
    std::vector<std::string> pathsForResourcesOfType(const std::string& type, const std::string& subfolder = {}) const;

    // The bundle's information ("Info.plist" at its top: version, identifier, address schemes); an empty
    // dictionary when it is missing or unreadable.
    Value infoDictionary() const;
    // The information's text value of `key` ("CFBundleVersion"), or the fallback.
    std::string objectForInfoDictionaryKey(const std::string& key, const std::string& fallback = {}) const;
    // Every address scheme the app registers (each "CFBundleURLSchemes" of "CFBundleURLTypes"), in order.
    std::vector<std::string> urlSchemes() const;

private:
    std::string folder(const std::string& subfolder) const;

    std::string m_root;
};

} // namespace platform
