#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

class AlertView;
class Button;
class View;
class Window;

// Told which button closed an alert. Index 0 is the cancel button when there is one; the other
// buttons follow in the order given.
class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(AlertView&, int) { }
    virtual void alertViewDidDismissWithButtonIndex(AlertView&, int) { }
};

// A modal message box over the whole window: title, message and buttons, drawn by our own views.
// Texts are shown through platform::localized. Shown alerts keep themselves alive until dismissed;
// when one is already up, the next waits its turn. The delegate is not owned (null: nobody is told).
// Make it with std::make_shared.
class AlertView : public std::enable_shared_from_this<AlertView> {
public:
    AlertView(std::string title, std::string message, AlertViewDelegate* delegate, std::string cancelButtonTitle,
        std::vector<std::string> otherButtonTitles = {});
    ~AlertView();

    const std::string& title() const { return m_title; }
    const std::string& message() const { return m_message; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    AlertViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(AlertViewDelegate* delegate) { m_delegate = delegate; }

    int addButtonWithTitle(const std::string& title);
    int numberOfButtons() const { return static_cast<int>(m_buttons.size()); }
    std::string buttonTitleAtIndex(int index) const;
    int cancelButtonIndex() const { return m_cancelIndex; }
    int firstOtherButtonIndex() const;

    void show();
    bool isVisible() const { return m_overlay != nullptr; }
    // Closes the alert as if that button had been chosen, without the clicked call.
    void dismissWithClickedButtonIndex(int index, bool animated);

    // The button drawn for an index (null while not shown): how touches and tests find it.
    std::shared_ptr<Button> buttonViewAtIndex(int index) const;
    // The alert on screen, if any.
    static std::shared_ptr<AlertView> visibleAlert();
    // Adds `view` to the window on top of everything but the alert on screen, which stays above it: a sheet
    // or a screen that comes up while an alert shows never hides the alert.
    static void addSubviewBelowAlert(Window& window, std::shared_ptr<View> view);

private:
    void present();
    void clicked(int index);

    std::string m_title;
    std::string m_message;
    AlertViewDelegate* m_delegate;
    std::vector<std::string> m_buttons;
    int m_cancelIndex = -1;
    int m_tag = 0;
    std::shared_ptr<View> m_overlay;
    std::vector<std::shared_ptr<Button>> m_buttonViews;
    bool m_waitedForWindow = false;
};

} // namespace platform
