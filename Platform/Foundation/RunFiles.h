#pragma once

#include <string>
#include <vector>

namespace platform {

// The files one run of the app reads and keeps, so that nothing the run writes replaces them: its inputs (the
// microphone file, the script), the files the app keeps in its home (its settings, and whatever lies below the
// folders it keeps its own files in, there now or made later), and its other outputs. Paths are compared by where
// they lead, whatever the route (a link, a hard link, another mount of a folder on the way): two are one file when
// they lead to the same file (device and inode), or, while it is not there, to the same name in the same folder (the
// deepest one there, by device and inode). Files are looked at when asked, not when added: a file made, linked or
// mounted in the meantime counts.
class RunFiles {
public:
    // `what` names the file in a refusal: "--audio-in", "--screenshot", ...
    void addInput(std::string what, std::string path);
    void addOutput(std::string what, std::string path);
    void addKept(std::string path);
    // Everything below `folder` and every place there for one, by any route: a hard link elsewhere to a file there,
    // or a path through another mount of the folder or of one below it, counts too.
    void addKeptFolder(std::string folder);

    // Why `path` may not be written (empty when it may): the input, kept file or output it is, other than the
    // output named `self`.
    std::string conflict(const std::string& path, const std::string& self = {}) const;

private:
    enum class Role { Input, Kept, KeptFolder, Output };
    struct Entry {
        Role role;
        std::string what;
        std::string path;
    };
    std::vector<Entry> m_entries;
};

} // namespace platform
