#pragma once

#include <string>
#include <vector>

namespace platform {

// The files one run of the app reads and keeps, so that nothing the run writes replaces them: its inputs (the
// microphone file, the script), the files the app keeps in its home (its settings, and whatever lies below the
// folders it keeps its own files in, there now or made later), and its other outputs. Two paths are one file when
// they lead to the same file (device and inode), or, while either is not there, to the same place once their links
// are resolved. Files are looked at when asked, not when added: a file made or linked in the meantime counts.
class RunFiles {
public:
    // `what` names the file in a refusal: "--audio-in", "--screenshot", ...
    void addInput(std::string what, std::string path);
    void addOutput(std::string what, std::string path);
    void addKept(std::string path);
    // Every file below `folder`, and every place there for one: a hard link elsewhere to a file there counts too.
    void addKeptFolder(std::string folder);

    // Why `path` may not be written (empty when it may): the input, kept file or output it is, other than the
    // output named `self`.
    std::string conflict(const std::string& path, const std::string& self = {}) const;
    // The first output that is one of the other files, as "--screenshot PATH: it is ..."; empty when none is.
    std::string firstConflictingOutput() const;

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
