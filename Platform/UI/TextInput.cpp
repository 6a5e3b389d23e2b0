/*
 * Implements the editing that text controls share: each setter stores its value and calls the hook
 * that tells the control what changed. Input arrives through focusChanged, insertText and keyDown.
 * Typing and keys are ignored unless m_editing is set, and m_editing changes only in focusChanged.
 * Every change to the text or the caret ends in exactly one call to edited.
 */
#include "Platform/UI/TextInput.h"

#include "Platform/UI/Pasteboard.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/View.h"

namespace platform {

void TextInput::setText(const std::string& text)
{
    // Filtered as typed text is, with line breaks turned into spaces on a single line.
    m_edit.setText(text, m_singleLine);
    edited();
}

void TextInput::setFont(const Font& font)
{
    m_font = font;
    fontChanged();
}

void TextInput::setTextColor(Color color)
{
    m_textColor = color;
    restyled();
}

void TextInput::setTextAlignment(TextAlignment alignment)
{
    m_alignment = alignment;
    restyled();
}

bool TextInput::becomeFirstResponder() { return KeyInput::becomeFirstResponder(m_view); }

bool TextInput::resignFirstResponder()
{
    // Reports success whatever KeyInput did.
    KeyInput::resignFirstResponder(m_view);
    return true;
}

bool TextInput::isFirstResponder() const { return KeyInput::isFirstResponder(m_view); }

Size TextInput::measure(const std::string& text) const { return m_font.measure(text, Screen::main().scale()); }

void TextInput::endEditingOutsideWindow()
{
    // Ends the editing directly through focusChanged rather than through the keyboard's focus.
    if (!m_view.window() && m_editing)
        focusChanged(false);
}

void TextInput::focusChanged(bool focused)
{
    // A repeated notification of the same state does nothing, so editingChanged fires once per
    // change.
    if (focused == m_editing)
        return;
    m_editing = focused;
    if (focused)
        m_edit.setCaret(m_edit.text().size());
    editingChanged(focused);
}

void TextInput::insertText(const std::string& text)
{
    if (!m_editing)
        return;
    m_edit.insert(text, m_singleLine);
    edited();
}

void TextInput::keyDown(Key key)
{
    if (!m_editing)
        return;
    switch (key) {
    case Key::Return:
        // A single line takes return as an action: the text is unchanged and edited is not called.
        if (m_singleLine) {
            returnPressed();
            return;
        }
        m_edit.insert("\n", false);
        break;
    case Key::Home:
        m_edit.setCaret(caretLine().first);
        break;
    case Key::End:
        m_edit.setCaret(caretLine().second);
        break;
    case Key::Paste:
        // insertText already calls edited, so this returns rather than calling it a second time.
        insertText(Pasteboard::general().string());
        return;
    default:
        // Keys that EditableText does not handle leave everything unchanged and cause no redraw.
        if (!m_edit.applyEditingKey(key))
            return;
        break;
    }
    edited();
}

} // namespace platform
