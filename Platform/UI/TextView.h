#pragma once

#include "Platform/UI/EditableText.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/KeyInput.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/TextDrawing.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class TextView;

class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    virtual void textViewDidBeginEditing(TextView&) { }
    virtual void textViewDidEndEditing(TextView&) { }
};

// Multi-line text, wrapped at spaces (a word too long for a line is cut between characters) and at
// line breaks, scrolled by dragging or the wheel when it is taller than the view. An editable text
// view takes the focus on a tap and edits like a text field, the return key starting a new line; a
// read-only one only shows and scrolls its text.
class TextView : public ScrollView, public KeyResponder {
public:
    TextView();
    explicit TextView(const Rect& frame);
    ~TextView() override;

    std::string text() const { return m_edit.text(); }
    void setText(const std::string& text);
    Font font() const { return m_font; }
    void setFont(const Font& font);
    Color textColor() const { return m_textColor; }
    void setTextColor(Color color);
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment alignment);
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable);
    TextViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(TextViewDelegate* delegate) { m_delegate = delegate; }

    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;
    bool isEditing() const { return m_editing; }
    size_t caretOffset() const { return m_edit.caret(); }

    // The laid-out lines as byte ranges of the text (without the break that ends them).
    struct Line {
        size_t start;
        size_t end;
    };
    const std::vector<Line>& lines() const { return m_lines; }
    double lineHeight() const;
    // Where the caret's line starts, in content coordinates (points).
    Point caretPosition() const;

    // Points between the edges and the text.
    static constexpr double kInset = 8;

    bool acceptsFocus() const override;
    void insertText(const std::string& text) override;
    void keyDown(Key key) override;
    void focusChanged(bool focused) override;

protected:
    void didTap(Point point) override;
    void sizeChanged() override;
    void didMoveToWindow() override;

private:
    class Content;
    friend class Content;
    void setUp();
    Size measure(const std::string& text) const;
    void relayout();
    void edited();
    void keepCaretVisible();
    size_t lineOf(size_t offset) const;
    double lineX(const Line& line) const;
    size_t offsetAt(Point point) const;
    std::string lineText(const Line& line) const { return m_edit.text().substr(line.start, line.end - line.start); }

    EditableText m_edit;
    Font m_font = Font::systemFont(17);
    Color m_textColor = Color::black();
    TextAlignment m_alignment = TextAlignment::Left;
    bool m_editable = true;
    bool m_editing = false;
    TextViewDelegate* m_delegate = nullptr;
    std::vector<Line> m_lines;
    std::shared_ptr<View> m_content;
};

} // namespace platform
