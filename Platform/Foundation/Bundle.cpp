#include "Platform/Foundation/Bundle.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/PropertyList.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace platform {

namespace {
std::string withoutDot(const std::string& type) { return !type.empty() && type[0] == '.' ? type.substr(1) : type; }
} // namespace

Bundle Bundle::main() { return Bundle(Paths::resources()); }

std::string Bundle::folder(const std::string& subfolder) const
{
    return subfolder.empty() ? m_root : m_root + "/" + subfolder;
}

std::optional<std::string> Bundle::pathForResource(const std::string& name, const std::string& type,
    const std::string& subfolder) const
{
    if (name.empty() || m_root.empty())
        return std::nullopt;
    std::string ext = withoutDot(type);
    std::string path = folder(subfolder) + "/" + name + (ext.empty() ? "" : "." + ext);
    std::error_code ec;
    if (!fs::exists(path, ec))
        return std::nullopt;
    return path;
}

std::vector<std::string> Bundle::pathsForResourcesOfType(const std::string& type, const std::string& subfolder) const
{
    if (m_root.empty())
        return {};
    std::string ext = withoutDot(type);
    std::string suffix = ext.empty() ? std::string() : "." + ext;
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder(subfolder), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e;
        if (!it->is_regular_file(e))
            continue;
        std::string name = it->path().filename().string();
        bool matches = suffix.empty()
            || (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0);
        if (matches)
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> paths;
    paths.reserve(names.size());
    for (const auto& name : names)
        paths.push_back(folder(subfolder) + "/" + name);
    return paths;
}

Value Bundle::infoDictionary() const
{
    std::string path = m_root + "/Info.plist";
    if (m_root.empty() || !fs::exists(path))
        return Value::dictionary();
    std::optional<Value> info = PropertyList::read(path);
    if (!info || !info->isDictionary()) {
        log("Bundle: %s is not a property-list dictionary", path.c_str());
        return Value::dictionary();
    }
    return *info;
}

std::string Bundle::objectForInfoDictionaryKey(const std::string& key, const std::string& fallback) const
{
    Value value = infoDictionary()[key];
    return value.isString() ? value.asString() : fallback;
}

std::vector<std::string> Bundle::urlSchemes() const
{
    std::vector<std::string> schemes;
    Value types = infoDictionary()["CFBundleURLTypes"];
    if (!types.isArray())
        return schemes;
    for (const Value& type : types.asArray()) {
        Value list = type["CFBundleURLSchemes"];
        if (!list.isArray())
            continue;
        for (const Value& scheme : list.asArray())
            if (scheme.isString())
                schemes.push_back(scheme.asString());
    }
    return schemes;
}

} // namespace platform
