#include "Platform/UI/EditableText.h"

#include <algorithm>

namespace platform {

namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at text[i], or 0.
size_t sequenceLength(const std::string& text, size_t i)
{
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > text.size())
        return 0;
    for (size_t k = 1; k < n; ++k)
        if (!isContinuation(static_cast<unsigned char>(text[i + k])))
            return 0;
    return n;
}

} // namespace

void EditableText::setText(const std::string& text, bool singleLine)
{
    m_text.clear();
    m_caret = 0;
    insert(text, singleLine);
}

void EditableText::setCaret(size_t offset)
{
    offset = std::min(offset, m_text.size());
    while (offset > 0 && offset < m_text.size() && isContinuation(static_cast<unsigned char>(m_text[offset])))
        --offset;
    m_caret = offset;
}

void EditableText::insert(const std::string& text, bool singleLine)
{
    std::string clean;
    clean.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t n = sequenceLength(text, i);
        if (n == 0) {
            ++i;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (n == 1 && (c < 0x20 || c == 0x7F)) {
            if (c == '\n' || c == '\t')
                clean += singleLine ? ' ' : static_cast<char>(c);
            else if (c == '\r' && singleLine)
                clean += ' ';
            i += 1;
            continue;
        }
        clean.append(text, i, n);
        i += n;
    }
    m_text.insert(m_caret, clean);
    m_caret += clean.size();
}

size_t EditableText::previousBoundary(size_t offset) const
{
    offset = std::min(offset, m_text.size());
    if (offset == 0)
        return 0;
    --offset;
    while (offset > 0 && isContinuation(static_cast<unsigned char>(m_text[offset])))
        --offset;
    return offset;
}

size_t EditableText::nextBoundary(size_t offset) const
{
    if (offset >= m_text.size())
        return m_text.size();
    ++offset;
    while (offset < m_text.size() && isContinuation(static_cast<unsigned char>(m_text[offset])))
        ++offset;
    return offset;
}

size_t EditableText::characterCount(size_t from, size_t to) const
{
    size_t count = 0;
    for (size_t i = from; i < std::min(to, m_text.size()); ++i)
        if (!isContinuation(static_cast<unsigned char>(m_text[i])))
            ++count;
    return count;
}

void EditableText::backspace()
{
    size_t from = previousBoundary(m_caret);
    m_text.erase(from, m_caret - from);
    m_caret = from;
}

void EditableText::deleteForward()
{
    size_t to = nextBoundary(m_caret);
    m_text.erase(m_caret, to - m_caret);
}

void EditableText::moveLeft() { m_caret = previousBoundary(m_caret); }

void EditableText::moveRight() { m_caret = nextBoundary(m_caret); }

bool EditableText::applyEditingKey(Key key)
{
    switch (key) {
    case Key::Backspace:
        backspace();
        return true;
    case Key::Delete:
        deleteForward();
        return true;
    case Key::Left:
        moveLeft();
        return true;
    case Key::Right:
        moveRight();
        return true;
    default:
        return false;
    }
}

} // namespace platform
