#include "Platform/UI/ScriptDriver.h"

#include "Platform/Foundation/Decimal.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Options.h"
#include "Platform/Foundation/Printable.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Window.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <system_error>

namespace platform {

namespace {

constexpr uint64_t kScriptKeyBase = 0x5c00000000000000ull;
// An error quotes at most this many characters of a line, however long the line.
constexpr size_t kQuotedLength = 200;

// A time or a duration: from 0 to as long as a run may last.
bool isTime(double seconds) { return seconds >= 0 && seconds <= Options::kLongestRun; }

// A number as a script line writes it: plain decimal, the fewest digits that read back the same ("384", "0.5",
// "-3"). Room for every double: the largest has 309 digits, the smallest some 330 after the point.
std::string number(double value)
{
    char text[400];
    auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    return error == std::errc() ? std::string(text, end) : std::to_string(value);
}

std::string trimmed(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return {};
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

} // namespace

std::optional<std::vector<ScriptDriver::Command>> ScriptDriver::parse(const std::string& text, std::string& error)
{
    std::vector<Command> commands;
    std::istringstream in(text);
    std::string raw;
    int lineNumber = 0;
    while (std::getline(in, raw)) {
        ++lineNumber;
        std::string line = trimmed(raw);
        if (line.empty() || line[0] == '#')
            continue;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNumber) + ": " + why + ": " + quoted(line, kQuotedLength);
            return std::nullopt;
        };
        std::istringstream words(line);
        std::string at, seconds, verb;
        words >> at >> seconds >> verb;
        Command c;
        c.line = lineNumber;
        if (at != "at")
            return fail("expected 'at SECONDS COMMAND'");
        auto time = parseDecimal(seconds);
        if (!time || !isTime(*time))
            return fail("bad time (seconds from 0 to " + std::to_string(long(Options::kLongestRun)) + ")");
        c.at = *time;
        std::vector<std::string> args;
        std::string word;
        if (verb == "screenshot" || verb == "texts") {
            std::string rest;
            std::getline(words, rest);
            c.kind = verb == "texts" ? Command::Kind::Texts : Command::Kind::Screenshot;
            c.file = trimmed(rest);
            if (c.file.empty())
                return fail(verb + " needs a file name");
            commands.push_back(c);
            continue;
        }
        if (verb == "type") {
            // Everything after "type " as it stands, inner spaces included.
            std::string rest;
            std::getline(words, rest);
            c.kind = Command::Kind::Type;
            c.text = rest.empty() ? rest : rest.substr(1);
            if (c.text.empty())
                return fail("type needs text");
            commands.push_back(c);
            continue;
        }
        if (verb == "key") {
            static const std::pair<const char*, Key> keys[] = {{"return", Key::Return}, {"tab", Key::Tab},
                {"backspace", Key::Backspace}, {"escape", Key::Escape}};
            std::string name, extra;
            words >> name >> extra;
            auto it = std::find_if(std::begin(keys), std::end(keys), [&](const auto& k) { return name == k.first; });
            if (it == std::end(keys) || !extra.empty())
                return fail("key takes return, tab, backspace or escape");
            c.kind = Command::Kind::Key;
            c.key = it->second;
            commands.push_back(c);
            continue;
        }
        while (words >> word)
            args.push_back(word);
        std::vector<double> values;
        for (const auto& a : args) {
            auto v = parseDecimal(a, Sign::MayBeNegative);
            if (!v)
                return fail("bad number " + quoted(a, kQuotedLength));
            values.push_back(*v);
        }
        if (verb == "tap") {
            if (values.size() != 2)
                return fail("tap takes X Y");
            c.kind = Command::Kind::Tap;
            c.from = c.to = {values[0], values[1]};
        } else if (verb == "drag") {
            if (values.size() != 5 || !isTime(values[4]))
                return fail("drag takes X1 Y1 X2 Y2 DURATION");
            c.kind = Command::Kind::Drag;
            c.from = {values[0], values[1]};
            c.to = {values[2], values[3]};
            c.duration = values[4];
        } else if (verb == "scroll") {
            if (values.size() != 3)
                return fail("scroll takes X Y DY");
            c.kind = Command::Kind::Scroll;
            c.from = c.to = {values[0], values[1]};
            c.steps = values[2];
        } else if (verb == "memory-warning" || verb == "quit") {
            if (!values.empty())
                return fail(verb + " takes nothing more");
            c.kind = verb == "quit" ? Command::Kind::Quit : Command::Kind::MemoryWarning;
        } else {
            return fail("unknown command " + quoted(verb, kQuotedLength));
        }
        commands.push_back(c);
    }
    return commands;
}

std::optional<std::vector<ScriptDriver::Command>> ScriptDriver::load(const std::string& path, std::string& error)
{
    std::string reason;
    auto bytes = Files::readAtMost(path, Options::kLargestScript, reason);
    if (!bytes) {
        error = printable(path) + ": " + reason;
        return std::nullopt;
    }
    auto commands = parse(std::string(bytes->begin(), bytes->end()), error);
    if (!commands)
        error = printable(path) + " " + error;
    return commands;
}

std::string ScriptDriver::pointOffScreen(const std::vector<Command>& commands, Size size, const std::string& device)
{
    // How an error names a line that puts a finger down, before its point.
    auto fingerDown = [](Command::Kind kind) -> const char* {
        switch (kind) {
        case Command::Kind::Tap:
            return "tap ";
        case Command::Kind::Drag:
            return "drag from ";
        case Command::Kind::Scroll:
            return "scroll ";
        default:
            return nullptr;
        }
    };
    const Rect screen({0, 0}, size);
    for (const Command& c : commands) {
        const char* what = fingerDown(c.kind);
        if (what && !screen.contains(c.from))
            return "line " + std::to_string(c.line) + ": " + what + number(c.from.x) + " " + number(c.from.y)
                + " lies outside the " + device + "'s screen, " + number(size.width) + "x" + number(size.height)
                + " points";
    }
    return {};
}

ScriptDriver::ScriptDriver(Window& window, std::vector<Command> commands, Handlers handlers)
    : m_window(window)
    , m_commands(std::move(commands))
    , m_handlers(std::move(handlers))
{
}

ScriptDriver::~ScriptDriver() { RunLoop::main().cancelAll(this); }

void ScriptDriver::start()
{
    for (size_t i = 0; i < m_commands.size(); ++i)
        RunLoop::main().performAfter(this, "runCommand", m_commands[i].at, [this, i] { run(i); });
}

void ScriptDriver::run(size_t index)
{
    const Command& c = m_commands[index];
    uint64_t key = kScriptKeyBase + index;
    TouchInput& input = m_window.touchInput();
    switch (c.kind) {
    case Command::Kind::Tap:
        input.contactDown(key, c.from);
        RunLoop::main().performAfter(this, "liftFinger", kTapHold,
            [this, key, p = c.from] { m_window.touchInput().contactUp(key, p); });
        break;
    case Command::Kind::Drag:
        input.contactDown(key, c.from);
        dragStep(key, c, 0);
        break;
    case Command::Kind::Screenshot:
        writeOutput(c, {c.file}, [&](std::string& reason) { return m_window.saveScreenshot(c.file, &reason); });
        break;
    case Command::Kind::Texts:
        writeOutput(c, {c.file + ".png", c.file + "-behind.png", c.file + ".json"},
            [&](std::string& reason) { return m_window.saveTextSurvey(c.file, &reason); });
        break;
    case Command::Kind::MemoryWarning:
        if (m_handlers.memoryWarning)
            m_handlers.memoryWarning();
        break;
    case Command::Kind::Quit:
        if (m_handlers.quit)
            m_handlers.quit();
        break;
    case Command::Kind::Type:
        m_window.keyInput().insertText(c.text);
        break;
    case Command::Kind::Key:
        m_window.keyInput().keyDown(c.key);
        break;
    case Command::Kind::Scroll:
        m_window.keyInput().scroll(c.from, c.steps);
        break;
    }
}

void ScriptDriver::writeOutput(const Command& command, const std::vector<std::string>& files,
    const std::function<bool(std::string& reason)>& write)
{
    auto notWritten = [&](const std::string& why) {
        std::string what = "script line " + std::to_string(command.line) + "'s "
            + (command.kind == Command::Kind::Texts ? "texts " : "screenshot ") + command.file;
        log("Script: %s was not written: %s", what.c_str(), why.c_str());
        if (m_handlers.outputNotWritten)
            m_handlers.outputNotWritten(what, why);
    };
    for (const std::string& file : files) {
        if (std::string refusal = m_handlers.outputRefusal ? m_handlers.outputRefusal(file) : std::string();
            !refusal.empty())
            return notWritten(file == command.file ? refusal : file + ": " + refusal);
    }
    const uint64_t notLogged = linesNotLogged();
    std::string reason;
    if (!write(reason))
        notWritten("it could not be saved (" + reasonForTerminal(reason, notLogged) + ")");
}

void ScriptDriver::dragStep(uint64_t key, const Command& c, double elapsed)
{
    if (elapsed >= c.duration) {
        m_window.touchInput().contactMoved(key, c.to);
        m_window.touchInput().contactUp(key, c.to);
        return;
    }
    if (elapsed > 0) {
        double f = elapsed / c.duration;
        m_window.touchInput().contactMoved(key,
            {c.from.x + (c.to.x - c.from.x) * f, c.from.y + (c.to.y - c.from.y) * f});
    }
    double next = std::min(elapsed + kDragStep, c.duration);
    RunLoop::main().performAfter(this, "moveFinger", next - elapsed, [this, key, &c, next] { dragStep(key, c, next); });
}

} // namespace platform
