#pragma once

#include "Platform/UI/Geometry.h"
#include "Platform/UI/KeyInput.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Window;

// Timed input from a script file, one event a line, times in seconds from the start, points in screen coordinates.
// Numbers are plain decimal (Decimal.h), with a '-' only where a value may be negative (X, Y, DY); a time and a
// drag's DURATION run from 0 to Options::kLongestRun. The lines:
//   at SECONDS tap X Y
//   at SECONDS drag X1 Y1 X2 Y2 DURATION
//   at SECONDS screenshot FILE.png
//   at SECONDS texts BASE             (the screen's texts and what lies behind them: Window::saveTextSurvey)
//   at SECONDS memory-warning
//   at SECONDS quit
//   at SECONDS type TEXT              (the rest of the line, typed into the focused field)
//   at SECONDS key return|tab|backspace|escape
//   at SECONDS scroll X Y DY          (DY wheel notches at X Y, positive away from the user)
// Blank lines and lines starting with '#' are skipped.
class ScriptDriver {
public:
    struct Command {
        enum class Kind { Tap, Drag, Screenshot, Texts, MemoryWarning, Quit, Type, Key, Scroll };
        Kind kind = Kind::Tap;
        double at = 0;
        Point from;
        Point to;
        double duration = 0;
        std::string file;
        std::string text;
        platform::Key key = platform::Key::Return;
        double steps = 0;
        int line = 0;
    };
    struct Handlers {
        std::function<void()> memoryWarning;
        std::function<void()> quit;
        // Why a file may not be written (empty when it may), asked before each screenshot or texts line writes.
        std::function<std::string(const std::string& file)> outputRefusal;
        // A screenshot or texts line whose files were not written whole ("script line 3's screenshot FILE"), and why.
        std::function<void(const std::string& what, const std::string& why)> outputNotWritten;
    };

    // On the first malformed line: nullopt, and `error` names the line number and the fault.
    static std::optional<std::vector<Command>> parse(const std::string& text, std::string& error);
    // The script file, read once and whole: a regular file of at most Options::kLargestScript bytes. Anything else (a
    // FIFO, a device, a folder, a longer file) is refused at once, with `error` saying why.
    static std::optional<std::vector<Command>> load(const std::string& path, std::string& error);
    // The first line whose finger comes down off a screen of `size` points (a tap, a drag's start, a scroll), as
    // "line 1: tap 384 512 lies outside the phone's screen, 320x480 points" (`device` names the screen: tablet,
    // phone, phone-retina); empty when every such point lies on it. A point lies on the screen from 0 up to, not
    // including, its width and height, as a touch finds its view. A drag may end off the screen, as a finger may.
    static std::string pointOffScreen(const std::vector<Command>& commands, Size size, const std::string& device);

    ScriptDriver(Window& window, std::vector<Command> commands, Handlers handlers);
    ~ScriptDriver();
    ScriptDriver(const ScriptDriver&) = delete;
    ScriptDriver& operator=(const ScriptDriver&) = delete;

    // Schedules every command on the main run loop, its time counted from now.
    void start();

    // How long a tap holds its finger down, and how often a drag reports its finger.
    static constexpr double kTapHold = 0.05;
    static constexpr double kDragStep = 1.0 / 60;

private:
    void run(size_t index);
    // Writes a screenshot or texts line's files through `write`, unless one of them may not be written.
    void writeOutput(const Command& command, const std::vector<std::string>& files,
        const std::function<bool(std::string& reason)>& write);
    void dragStep(uint64_t key, const Command& command, double elapsed);

    Window& m_window;
    std::vector<Command> m_commands;
    Handlers m_handlers;
};

} // namespace platform
