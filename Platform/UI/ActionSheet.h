#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

class ActionSheet;
class Button;
class View;

// Told which button closed an action sheet: its index in the order the buttons were added, or -1
// when a tap outside the sheet closed it (tablets).
class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void actionSheetClickedButtonAtIndex(ActionSheet&, int) { }
    virtual void actionSheetDidDismissWithButtonIndex(ActionSheet&, int) { }
};

// 0 default, 1 black translucent, 2 black opaque.
enum class ActionSheetStyle { Default = 0, BlackTranslucent = 1, BlackOpaque = 2 };

// A modal column of choices drawn by our own views. On a phone it rises from the bottom of the view
// it is shown in, the cancel button last, and only a button closes it. On a tablet it floats in the
// middle of that view without its cancel button, and a tap anywhere outside closes it with index -1.
// Texts are shown through platform::localized. A shown sheet keeps itself alive until dismissed.
// Make it with std::make_shared.
class ActionSheet : public std::enable_shared_from_this<ActionSheet> {
public:
    ActionSheet(std::string title, ActionSheetDelegate* delegate);
    ~ActionSheet();

    const std::string& title() const { return m_title; }
    ActionSheetDelegate* delegate() const { return m_delegate; }
    void setDelegate(ActionSheetDelegate* delegate) { m_delegate = delegate; }
    ActionSheetStyle actionSheetStyle() const { return m_style; }
    void setActionSheetStyle(ActionSheetStyle style) { m_style = style; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    int addButtonWithTitle(const std::string& title);
    int numberOfButtons() const { return static_cast<int>(m_buttons.size()); }
    std::string buttonTitleAtIndex(int index) const;
    int cancelButtonIndex() const { return m_cancelIndex; }
    void setCancelButtonIndex(int index) { m_cancelIndex = index; }

    void showInView(View* view);
    bool isVisible() const { return m_overlay != nullptr; }
    // Closes the sheet as if that button had been chosen, without the clicked call.
    void dismissWithClickedButtonIndex(int index, bool animated);

    // The button drawn for an index (null when not shown), and the sheet's panel.
    std::shared_ptr<Button> buttonViewAtIndex(int index) const;
    std::shared_ptr<View> panelView() const { return m_panel; }

private:
    void clicked(int index);
    void tappedOutside();

    std::string m_title;
    ActionSheetDelegate* m_delegate;
    ActionSheetStyle m_style = ActionSheetStyle::Default;
    std::vector<std::string> m_buttons;
    int m_cancelIndex = -1;
    int m_tag = 0;
    std::shared_ptr<View> m_overlay;
    std::shared_ptr<View> m_panel;
    std::vector<std::shared_ptr<Button>> m_buttonViews;
    std::shared_ptr<ActionSheet> m_self;
};

} // namespace platform
