#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace platform {
class Image;
}

// Decoded frame images kept in memory up to a byte limit, so that frequently replayed animations do not
// decode their frames again. Eviction takes the oldest-added key first, or the least recently used one in
// LRU mode. Every operation locks: the video conversion thread loads overlay frames through the same cache
// as the main thread.
class MemImageCache {
public:
    explicit MemImageCache(int64_t maxBytesLimit);

    // The cached image or null. In LRU mode a hit moves its key to the front.
    std::shared_ptr<platform::Image> getImage(const std::string& key);
    // Stores the image under the key unless the key is cached already; a null image is not stored.
    void addImage(std::shared_ptr<platform::Image> image, const std::string& key);
    // Evicts from the end of the key list until `bytes` more fit beside the current total.
    void ensureMemoryCapacity(int64_t bytes);
    // Four bytes per point of the image's size (its scale is ignored).
    static int64_t getImageMemBytes(const platform::Image& image);

    void clearAll();
    // Evicts the oldest key and lowers the limit to what is left.
    void removeLastObjectAndSetMemoryBarrier();

    int64_t maxBytesLimit() const;
    void setMaxBytesLimit(int64_t bytes);
    bool useLRU() const;
    void setUseLRU(bool useLRU);
    int64_t currentBytes() const;
    size_t count() const;

private:
    struct Entry {
        std::shared_ptr<platform::Image> image;
        int64_t bytes = 0;
        std::list<std::string>::iterator position;
    };

    std::shared_ptr<platform::Image> getImageLocked(const std::string& key);
    void ensureMemoryCapacityLocked(int64_t bytes);
    void removeLastLocked();

    mutable std::mutex m_mutex;
    std::unordered_map<std::string, Entry> sImgCacheDict;
    // Keys, most recently added (or used, in LRU mode) first.
    std::list<std::string> sImgCacheArray;
    int64_t m_maxBytesLimit;
    int64_t m_currentBytes = 0;
    bool m_useLRU = false;
};
