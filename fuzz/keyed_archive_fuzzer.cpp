// Any bytes as a keyed archive: the sharing state the app saves at exit, and a graph of objects read through
// every kind of decode call, references that point anywhere, back at themselves or at the wrong class
// included. Never a crash, never a cycle followed; what was read archives and reads back the same.
// Run on seeds/keyed_archive.

#include "Classes/Sharing/SharingSessionData.h"
#include "Platform/Foundation/Archivable.h"
#include "Platform/Foundation/KeyedArchive.h"
#include "Platform/Foundation/KeyedDecoder.h"
#include "Platform/Foundation/KeyedEncoder.h"
#include "Platform/Foundation/Utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// An object holding one field of each kind the decoder reads, and two objects of its own class.
class Node : public platform::Archivable {
public:
    std::string archiveClassName() const override { return "FuzzNode"; }

    void encodeWithCoder(platform::KeyedEncoder& coder) const override
    {
        coder.encodeInt32(small, "small");
        coder.encodeInt64(large, "large");
        coder.encodeBool(flag, "flag");
        coder.encodeDouble(real, "real");
        coder.encodeString(text, "text");
        if (set)
            coder.encodeStringSet(*set, "set");
        if (list)
            coder.encodeStringArray(*list, "list");
        coder.encodeObject(first.get(), "first");
        coder.encodeObject(second.get(), "second");
    }

    void initWithCoder(platform::KeyedDecoder& coder) override
    {
        small = coder.decodeInt32("small");
        large = coder.decodeInt64("large");
        flag = coder.decodeBool("flag");
        real = coder.decodeDouble("real");
        text = coder.decodeString("text");
        set = coder.decodeStringSet("set");
        list = coder.decodeStringArray("list");
        first = coder.decodeObject<Node>("first");
        second = coder.decodeObject<Node>("second");
        coder.containsValueForKey("absent");
    }

    int32_t small = 0;
    int64_t large = 0;
    bool flag = false;
    double real = 0;
    std::optional<std::string> text;
    std::optional<std::set<std::string>> set;
    std::optional<std::vector<std::string>> list;
    std::shared_ptr<Node> first;
    std::shared_ptr<Node> second;
};

// A damaged file may hold text that is no UTF-8, which the binary form's UTF-16 cannot carry back unchanged.
bool utf8(const std::optional<std::string>& s) { return !s || platform::isValidUtf8(*s); }

template <typename Strings> bool utf8(const std::optional<Strings>& strings)
{
    if (strings)
        for (const std::string& s : *strings)
            if (!platform::isValidUtf8(s))
                return false;
    return true;
}

// Whether the tree read is small enough to write out and read back within the decoder's limit on references
// (a shared object read anew at each reference makes a larger tree than the archive), its texts all UTF-8.
bool comparable(const Node& n, size_t& nodes)
{
    if (++nodes > 1000)
        return false;
    return utf8(n.text) && utf8(n.set) && utf8(n.list) && (!n.first || comparable(*n.first, nodes))
        && (!n.second || comparable(*n.second, nodes));
}

bool same(const Node* a, const Node* b)
{
    if (!a || !b)
        return a == b;
    return a->small == b->small && a->large == b->large && a->flag == b->flag
        && std::memcmp(&a->real, &b->real, sizeof a->real) == 0 && a->text == b->text && a->set == b->set
        && a->list == b->list && same(a->first.get(), b->first.get()) && same(a->second.get(), b->second.get());
}

bool sameSharing(const SharingSessionData& a, const SharingSessionData& b)
{
    return a.videoPath() == b.videoPath() && a.imagePath() == b.imagePath() && a.shareType() == b.shareType()
        && a.isSingleSignOnActive() == b.isSingleSignOnActive() && a.ytTitle() == b.ytTitle()
        && a.ytDescription() == b.ytDescription() && a.youtubeVideoUrl() == b.youtubeVideoUrl()
        && a.youtubeVideoSwfUrl() == b.youtubeVideoSwfUrl() && a.youtubeVideoThumbUrl() == b.youtubeVideoThumbUrl();
}

bool sharingComparable(const SharingSessionData& s)
{
    return utf8(s.videoPath()) && utf8(s.imagePath()) && utf8(s.ytTitle()) && utf8(s.ytDescription())
        && utf8(s.youtubeVideoUrl()) && utf8(s.youtubeVideoSwfUrl()) && utf8(s.youtubeVideoThumbUrl());
}

template <typename T> std::shared_ptr<T> savedAndReadBack(const T& object, const std::string& rootKey)
{
    std::optional<platform::Value::Data> saved = platform::KeyedArchive::archivedData(object, rootKey);
    if (!saved)
        std::abort();
    return platform::KeyedArchive::unarchive<T>(*saved, rootKey);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::Value::Data bytes(data, data + size);

    if (auto sharing = platform::KeyedArchive::unarchive<SharingSessionData>(bytes, SharingSessionData::kRootKey)) {
        auto back = savedAndReadBack(*sharing, SharingSessionData::kRootKey);
        if (!back || (sharingComparable(*sharing) && !sameSharing(*sharing, *back)))
            std::abort();
    }

    if (auto node = platform::KeyedArchive::unarchive<Node>(bytes, "root")) {
        size_t nodes = 0;
        if (comparable(*node, nodes)) {
            auto back = savedAndReadBack(*node, "root");
            if (!back || !same(node.get(), back.get()))
                std::abort();
        }
    }
    return 0;
}
