#pragma once

#include "Platform/UI/ScrollView.h"
#include "Platform/UI/TextInput.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class TextViewDelegate;

// Multi-line text, wrapped at spaces (a word too long for a line is cut between characters) and at
// line breaks, scrolled by dragging or the wheel when it is taller than the view. An editable text
// view takes the focus on a tap and edits like a text field, the return key starting a new line; a
// read-only one only shows and scrolls its text.
class TextView : public ScrollView, public TextInput {
public:
    TextView();
    explicit TextView(const Rect& frame);
    ~TextView() override;

    bool isEditable() const { return m_editable; }
    void setEditable(bool editable);
    TextViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(TextViewDelegate* delegate) { m_delegate = delegate; }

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

protected:
    void didTap(Point point) override;
    void sizeChanged() override;
    void didMoveToWindow() override;

private:
    class Content;
    friend class Content;
    void setUp();
    void relayout();
    void edited() override;
    void fontChanged() override;
    void restyled() override;
    void editingChanged(bool editing) override;
    std::pair<size_t, size_t> caretLine() const override;
    void keepCaretVisible();
    size_t lineOf(size_t offset) const;
    double lineX(const Line& line) const;
    size_t offsetAt(Point point) const;
    std::string lineText(const Line& line) const { return m_edit.text().substr(line.start, line.end - line.start); }

    bool m_editable = true;
    TextViewDelegate* m_delegate = nullptr;
    std::vector<Line> m_lines;
    std::shared_ptr<View> m_content;
};

class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    virtual void textViewDidBeginEditing(TextView&) { }
    virtual void textViewDidEndEditing(TextView&) { }
};

} // namespace platform
