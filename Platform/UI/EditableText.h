#pragma once

#include "Platform/UI/KeyInput.h"

#include <cstddef>
#include <string>

namespace platform {

// UTF-8 text with a caret (a byte offset that always sits between characters) and the edits of a text
// field or text view. Characters are code points.
class EditableText {
public:
    const std::string& text() const { return m_text; }
    // Replaces the text (filtered as insert does); the caret goes to its end.
    void setText(const std::string& text, bool singleLine);
    size_t caret() const { return m_caret; }
    // Moves the caret to the character boundary at or before `offset`.
    void setCaret(size_t offset);

    // Inserts at the caret. Control characters are dropped (a single line also turns line breaks and
    // tabs into spaces) and invalid UTF-8 is skipped.
    void insert(const std::string& text, bool singleLine);
    void backspace();
    void deleteForward();
    void moveLeft();
    void moveRight();
    // Backspace, delete, left and right; false (nothing done) for any other key.
    bool applyEditingKey(Key key);

    // The boundaries around the character before or after `offset`.
    size_t previousBoundary(size_t offset) const;
    size_t nextBoundary(size_t offset) const;
    // Number of characters in [from, to).
    size_t characterCount(size_t from, size_t to) const;

private:
    std::string m_text;
    size_t m_caret = 0;
};

} // namespace platform
