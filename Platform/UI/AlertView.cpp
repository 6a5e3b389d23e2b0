#include "Platform/UI/AlertView.h"

#include "Platform/Foundation/Localized.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Window.h"

#include <algorithm>
#include <deque>

namespace platform {

namespace {
std::shared_ptr<AlertView> g_visible;
std::deque<std::shared_ptr<AlertView>> g_waiting;
// Shown before any window was key; each tries again on the next turn of the loop.
std::deque<std::shared_ptr<AlertView>> g_awaitingWindow;

constexpr double kWidth = 284;
constexpr double kMargin = 16;
constexpr double kButtonHeight = 44;
// Opaque: nothing behind an alert shows through its text.
const Color kPanel{0.10f, 0.16f, 0.36f, 1.0f};
} // namespace

AlertView::AlertView(std::string title, std::string message, AlertViewDelegate* delegate, std::string cancelButtonTitle,
    std::vector<std::string> otherButtonTitles)
    : m_title(std::move(title))
    , m_message(std::move(message))
    , m_delegate(delegate)
{
    if (!cancelButtonTitle.empty()) {
        m_buttons.push_back(std::move(cancelButtonTitle));
        m_cancelIndex = 0;
    }
    for (auto& t : otherButtonTitles)
        m_buttons.push_back(std::move(t));
}

AlertView::~AlertView()
{
    if (m_overlay)
        m_overlay->removeFromSuperview();
}

int AlertView::addButtonWithTitle(const std::string& title)
{
    m_buttons.push_back(title);
    return static_cast<int>(m_buttons.size()) - 1;
}

std::string AlertView::buttonTitleAtIndex(int index) const
{
    return index >= 0 && index < numberOfButtons() ? m_buttons[static_cast<size_t>(index)] : std::string();
}

int AlertView::firstOtherButtonIndex() const
{
    int first = m_cancelIndex == 0 ? 1 : 0;
    return first < numberOfButtons() ? first : -1;
}

std::shared_ptr<Button> AlertView::buttonViewAtIndex(int index) const
{
    return index >= 0 && index < static_cast<int>(m_buttonViews.size()) ? m_buttonViews[static_cast<size_t>(index)]
                                                                        : nullptr;
}

std::shared_ptr<AlertView> AlertView::visibleAlert() { return g_visible; }

void AlertView::addSubviewBelowAlert(Window& window, std::shared_ptr<View> view)
{
    const std::vector<std::shared_ptr<View>>& subviews = window.subviews();
    auto alert = g_visible && g_visible->m_overlay ? std::find(subviews.begin(), subviews.end(), g_visible->m_overlay)
                                                   : subviews.end();
    if (alert == subviews.end())
        window.addSubview(std::move(view));
    else
        window.insertSubview(std::move(view), size_t(alert - subviews.begin()));
}

void AlertView::show()
{
    auto self = weak_from_this().lock();
    if (!self) {
        log("AlertView: an alert must be made with std::make_shared to be shown");
        return;
    }
    if (g_visible == self || std::find(g_waiting.begin(), g_waiting.end(), self) != g_waiting.end()
        || std::find(g_awaitingWindow.begin(), g_awaitingWindow.end(), self) != g_awaitingWindow.end())
        return;
    if (g_visible) {
        g_waiting.push_back(self);
        return;
    }
    present();
}

void AlertView::present()
{
    Window* window = Window::keyWindow();
    if (!window && !m_waitedForWindow) {
        // Shown while the app is still putting its window up (the scene is built before the window is made
        // key): the alert comes up on the next turn of the loop, over the finished screen.
        m_waitedForWindow = true;
        g_awaitingWindow.push_back(shared_from_this());
        std::weak_ptr<AlertView> weak = weak_from_this();
        RunLoop::main().post([weak] {
            std::shared_ptr<AlertView> self = weak.lock();
            if (self && std::erase(g_awaitingWindow, self) > 0)
                self->show();
        });
        return;
    }
    if (!window) {
        log("AlertView: no window to show \"%s\" in", m_title.c_str());
        return;
    }
    g_visible = shared_from_this();
    // The system log keeps what the user was told.
    log("AlertView: \"%s\" \"%s\"", m_title.c_str(), m_message.c_str());
    Rect bounds = window->bounds();
    // A veil over everything takes every touch while the alert is up.
    m_overlay = std::make_shared<View>(bounds);
    m_overlay->setBackgroundColor(Color{0, 0, 0, 0.4f});

    double inner = kWidth - 2 * kMargin;
    auto titleLabel = std::make_shared<Label>();
    titleLabel->setText(localized(m_title));
    titleLabel->setFont(Font::boldSystemFont(18));
    titleLabel->setTextColor(Color::white());
    titleLabel->setTextAlignment(TextAlignment::Center);
    titleLabel->setNumberOfLines(0);
    auto messageLabel = std::make_shared<Label>();
    messageLabel->setText(localized(m_message));
    messageLabel->setFont(Font::systemFont(16));
    messageLabel->setTextColor(Color::white());
    messageLabel->setTextAlignment(TextAlignment::Center);
    messageLabel->setNumberOfLines(0);

    double y = kMargin;
    double titleHeight = m_title.empty() ? 0 : titleLabel->heightForWidth(inner);
    titleLabel->setFrame(Rect(kMargin, y, inner, titleHeight));
    y += titleHeight + (m_title.empty() ? 0 : 8);
    double messageHeight = m_message.empty() ? 0 : messageLabel->heightForWidth(inner);
    messageLabel->setFrame(Rect(kMargin, y, inner, messageHeight));
    y += messageHeight + kMargin;

    // Two buttons side by side (cancel on the left); otherwise one above the other, cancel last.
    std::vector<int> order;
    for (int i = 0; i < numberOfButtons(); ++i)
        if (i != m_cancelIndex)
            order.push_back(i);
    bool sideBySide = numberOfButtons() == 2;
    if (m_cancelIndex >= 0) {
        if (sideBySide)
            order.insert(order.begin(), m_cancelIndex);
        else
            order.push_back(m_cancelIndex);
    }
    m_buttonViews.assign(m_buttons.size(), nullptr);
    auto panel = std::make_shared<View>();
    std::weak_ptr<AlertView> weak = weak_from_this();
    for (size_t k = 0; k < order.size(); ++k) {
        int index = order[k];
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setTitle(localized(m_buttons[static_cast<size_t>(index)]));
        button->setTitleFont(index == m_cancelIndex ? Font::boldSystemFont(17) : Font::systemFont(17));
        button->setBackgroundColor(Color{1, 1, 1, 0.18f});
        button->layer().setCornerRadius(6);
        if (sideBySide) {
            double w = (inner - 8) / 2;
            button->setFrame(Rect(kMargin + static_cast<double>(k) * (w + 8), y, w, kButtonHeight));
        } else {
            button->setFrame(Rect(kMargin, y, inner, kButtonHeight));
            y += kButtonHeight + 8;
        }
        button->addTarget(this, ControlEvent::TouchUpInside, [weak, index] {
            if (auto alert = weak.lock())
                alert->clicked(index);
        });
        m_buttonViews[static_cast<size_t>(index)] = button;
        panel->addSubview(button);
    }
    if (sideBySide)
        y += kButtonHeight + 8;
    double height = y + kMargin - 8;
    panel->setFrame(Rect(bounds.minX() + (bounds.width() - kWidth) / 2, bounds.minY() + (bounds.height() - height) / 2,
        kWidth, height));
    panel->setBackgroundColor(kPanel);
    panel->layer().setCornerRadius(10);
    panel->layer().setBorderWidth(2);
    panel->layer().setBorderColor(Color{1, 1, 1, 0.8f});
    panel->addSubview(titleLabel);
    panel->addSubview(messageLabel);
    m_overlay->addSubview(panel);
    window->addSubview(m_overlay);
}

void AlertView::clicked(int index)
{
    auto self = shared_from_this();
    if (m_delegate)
        m_delegate->alertViewClickedButtonAtIndex(*this, index);
    dismissWithClickedButtonIndex(index, true);
}

void AlertView::dismissWithClickedButtonIndex(int index, bool)
{
    auto self = weak_from_this().lock();
    if (!self)
        return;
    if (g_visible != self) {
        std::erase(g_waiting, self);
        std::erase(g_awaitingWindow, self);
        return;
    }
    if (m_overlay)
        m_overlay->removeFromSuperview();
    m_overlay.reset();
    m_buttonViews.clear();
    g_visible.reset();
    if (m_delegate)
        m_delegate->alertViewDidDismissWithButtonIndex(*this, index);
    if (!g_visible && !g_waiting.empty()) {
        auto next = g_waiting.front();
        g_waiting.pop_front();
        next->present();
    }
}

} // namespace platform
