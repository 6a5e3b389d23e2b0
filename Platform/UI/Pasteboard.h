#pragma once

#include <string>

namespace platform {

// The system clipboard's text: SDL's clipboard while the video system runs, else a clipboard kept in
// this process (offscreen runs and tests). Main thread only.
class Pasteboard {
public:
    static Pasteboard& general();

    std::string string() const;
    void setString(const std::string& text);

private:
    Pasteboard() = default;
    std::string m_local;
};

} // namespace platform
