#pragma once

#include "Platform/UI/EditableText.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/KeyInput.h"
#include "Platform/UI/TextDrawing.h"

#include <cstddef>
#include <string>
#include <utility>

namespace platform {

// What a text field and a text view share: the text with its caret, the style it is drawn in, the keyboard
// while focused and the editing keys. Each control says, through the hooks below, what a change means for
// its own layout and drawing.
class TextInput : public KeyResponder {
public:
    std::string text() const { return m_edit.text(); }
    // Replaces the text (filtered as typed text is); the caret goes to its end.
    void setText(const std::string& text);
    Font font() const { return m_font; }
    void setFont(const Font& font);
    Color textColor() const { return m_textColor; }
    void setTextColor(Color color);
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment alignment);

    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;
    bool isEditing() const { return m_editing; }
    // The caret as a byte offset into the text.
    size_t caretOffset() const { return m_edit.caret(); }

    void insertText(const std::string& text) override;
    void keyDown(Key key) override;
    void focusChanged(bool focused) override;

protected:
    // `view` is the control itself, whose window's keyboard it takes; a single line turns the line breaks
    // typed or pasted into spaces.
    TextInput(View& view, bool singleLine)
        : m_view(view)
        , m_singleLine(singleLine)
    {
    }

    // Measured as drawn on this screen, so that the caret and the wrapping match the pixels.
    Size measure(const std::string& text) const;
    // For the control's didMoveToWindow: out of a window, the editing ends.
    void endEditingOutsideWindow();

    // The text changed or the caret moved.
    virtual void edited() = 0;
    // The font changed, and with it every measure of the text.
    virtual void fontChanged() = 0;
    // The colour or the alignment changed: only the drawing.
    virtual void restyled() = 0;
    // The editing began (the caret at the end of the text) or ended.
    virtual void editingChanged(bool editing) = 0;
    // The return key of a single line (multi-line text takes a line break instead).
    virtual void returnPressed() { }
    // The byte range of the caret's line: where home and end move the caret.
    virtual std::pair<size_t, size_t> caretLine() const = 0;

    EditableText m_edit;
    Font m_font = Font::systemFont(17);
    Color m_textColor = Color::black();
    TextAlignment m_alignment = TextAlignment::Left;
    bool m_editing = false;

private:
    View& m_view;
    const bool m_singleLine;
};

} // namespace platform
