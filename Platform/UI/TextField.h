#pragma once

#include "Platform/UI/Control.h"
#include "Platform/UI/TextInput.h"

#include <string>

namespace platform {

class TextField;

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual void textFieldDidBeginEditing(TextField&) { }
    virtual void textFieldDidEndEditing(TextField&) { }
    // Whether the return key sends the field's EditingDidEndOnExit actions.
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

// One line of editable text. A tap focuses it (it becomes the window's first responder and edits
// until it resigns, escape is pressed or another field takes the focus); typed text lands at the
// caret; backspace, delete, left, right, home and end edit and move; ctrl+V pastes. The return key
// sends the EditingDidEndOnExit actions. Text that does not fit scrolls to keep the caret in view.
// A secure field draws one dot per character and never hands its text to anything but its owner.
// Without text it shows the placeholder in grey.
class TextField : public Control, public TextInput {
public:
    TextField();
    explicit TextField(const Rect& frame);
    ~TextField() override;

    std::string placeholder() const { return m_placeholder; }
    void setPlaceholder(const std::string& placeholder);
    bool isSecureTextEntry() const { return m_secure; }
    void setSecureTextEntry(bool secure);
    TextFieldDelegate* delegate() const { return m_delegate; }
    void setDelegate(TextFieldDelegate* delegate) { m_delegate = delegate; }

    // What is drawn for the text: the text, or a dot per character when secure.
    std::string displayText() const;
    // How far (points) the text is scrolled left to keep the caret in view.
    double scrollOffset() const { return m_scroll; }

    // Points between the edges and the text.
    static constexpr double kInset = 8;

    bool acceptsFocus() const override;
    void touchesEnded(const TouchSet& touches, const TouchEvent& event) override;
    void setFrame(const Rect& frame) override;

protected:
    void drawContent(Canvas& canvas, const DrawContext& context) const override;
    void didMoveToWindow() override;

private:
    void setUp();
    void edited() override;
    void fontChanged() override;
    void restyled() override;
    void editingChanged(bool editing) override;
    void returnPressed() override;
    std::pair<size_t, size_t> caretLine() const override;
    void keepCaretVisible();
    double textWidth(size_t upTo) const;
    double textOrigin() const;
    size_t offsetAt(double x) const;

    std::string m_placeholder;
    bool m_secure = false;
    double m_scroll = 0;
    TextFieldDelegate* m_delegate = nullptr;
};

} // namespace platform
