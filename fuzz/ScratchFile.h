#pragma once

// The file a fuzz target hands its input to, for readers that take a path: a file in memory (no disk writes
// between runs), named through /proc so that it can be opened again.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

class ScratchFile {
public:
    explicit ScratchFile(const char* name)
        : m_fd(::memfd_create(name, 0))
    {
        if (m_fd < 0)
            std::abort();
        m_path = "/proc/self/fd/" + std::to_string(m_fd);
    }

    // Replaces the contents with the bytes; answers the path to read them from.
    const std::string& write(const uint8_t* data, size_t size)
    {
        if (::ftruncate(m_fd, 0) != 0)
            std::abort();
        for (size_t done = 0; done < size;) {
            ssize_t n = ::pwrite(m_fd, data + done, size - done, off_t(done));
            if (n <= 0)
                std::abort();
            done += size_t(n);
        }
        return m_path;
    }

private:
    int m_fd;
    std::string m_path;
};
