#include "Classes/Engine/MemImageCache.h"

#include "Platform/UI/Image.h"

MemImageCache::MemImageCache(int64_t maxBytesLimit)
    : m_maxBytesLimit(maxBytesLimit)
{
    sImgCacheDict.reserve(500);
}

std::shared_ptr<platform::Image> MemImageCache::getImage(const std::string& key)
{
    std::lock_guard lock(m_mutex);
    return getImageLocked(key);
}

std::shared_ptr<platform::Image> MemImageCache::getImageLocked(const std::string& key)
{
    auto it = sImgCacheDict.find(key);
    if (it == sImgCacheDict.end())
        return nullptr;
    if (m_useLRU)
        sImgCacheArray.splice(sImgCacheArray.begin(), sImgCacheArray, it->second.position);
    return it->second.image;
}

void MemImageCache::addImage(std::shared_ptr<platform::Image> image, const std::string& key)
{
    if (!image)
        return;
    std::lock_guard lock(m_mutex);
    if (getImageLocked(key))
        return;
    int64_t bytes = getImageMemBytes(*image);
    m_currentBytes += bytes;
    // The new image is already in the total and asks for its own room once more, so the cache always
    // keeps its size free beyond what it holds.
    ensureMemoryCapacityLocked(bytes);
    sImgCacheArray.push_front(key);
    sImgCacheDict[key] = Entry{std::move(image), bytes, sImgCacheArray.begin()};
}

void MemImageCache::ensureMemoryCapacity(int64_t bytes)
{
    std::lock_guard lock(m_mutex);
    ensureMemoryCapacityLocked(bytes);
}

void MemImageCache::ensureMemoryCapacityLocked(int64_t bytes)
{
    while (m_maxBytesLimit < m_currentBytes + bytes && !sImgCacheArray.empty())
        removeLastLocked();
}

void MemImageCache::removeLastLocked()
{
    auto it = sImgCacheDict.find(sImgCacheArray.back());
    if (it != sImgCacheDict.end()) {
        m_currentBytes -= it->second.bytes;
        sImgCacheDict.erase(it);
    }
    sImgCacheArray.pop_back();
}

int64_t MemImageCache::getImageMemBytes(const platform::Image& image)
{
    platform::Size size = image.size();
    return static_cast<int64_t>(size.width * size.height) * 4;
}

void MemImageCache::clearAll()
{
    std::lock_guard lock(m_mutex);
    sImgCacheDict.clear();
    sImgCacheArray.clear();
    // An emptied cache holds nothing: a stale total would make every later addition evict everything.
    m_currentBytes = 0;
}

void MemImageCache::removeLastObjectAndSetMemoryBarrier()
{
    std::lock_guard lock(m_mutex);
    if (!sImgCacheArray.empty())
        removeLastLocked();
    m_maxBytesLimit = m_currentBytes;
}

int64_t MemImageCache::maxBytesLimit() const
{
    std::lock_guard lock(m_mutex);
    return m_maxBytesLimit;
}

void MemImageCache::setMaxBytesLimit(int64_t bytes)
{
    std::lock_guard lock(m_mutex);
    m_maxBytesLimit = bytes;
}

bool MemImageCache::useLRU() const
{
    std::lock_guard lock(m_mutex);
    return m_useLRU;
}

void MemImageCache::setUseLRU(bool useLRU)
{
    std::lock_guard lock(m_mutex);
    m_useLRU = useLRU;
}

int64_t MemImageCache::currentBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_currentBytes;
}

size_t MemImageCache::count() const
{
    std::lock_guard lock(m_mutex);
    return sImgCacheDict.size();
}
