#include "Platform/UI/ActionSheet.h"

#include "Platform/Foundation/Localized.h"
#include "Platform/Foundation/Log.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/TouchEvent.h"
#include "Platform/UI/Window.h"

#include <functional>

namespace platform {

namespace {

constexpr double kSheetButtonHeight = 44;
constexpr double kGap = 8;
constexpr double kSheetMargin = 20;
constexpr double kTabletWidth = 300;

// The full-window layer under a shown sheet: it takes every touch, and hands a finished tap that
// missed the sheet to `onTap`.
class SheetOverlay : public View {
public:
    SheetOverlay(const Rect& frame, std::function<void()> onTap)
        : View(frame)
        , m_onTap(std::move(onTap))
    {
    }
    void touchesBegan(const TouchSet&, const TouchEvent&) override { }
    void touchesMoved(const TouchSet&, const TouchEvent&) override { }
    void touchesCancelled(const TouchSet&, const TouchEvent&) override { }
    void touchesEnded(const TouchSet& touches, const TouchEvent&) override
    {
        // Touches on the sheet's own background climb up to here too; only a miss counts.
        if (m_onTap && !touches.empty() && touches.front()->view().get() == this)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

ActionSheet::ActionSheet(std::string title, ActionSheetDelegate* delegate)
    : m_title(std::move(title))
    , m_delegate(delegate)
{
}

ActionSheet::~ActionSheet()
{
    if (m_overlay)
        m_overlay->removeFromSuperview();
}

int ActionSheet::addButtonWithTitle(const std::string& title)
{
    m_buttons.push_back(title);
    return static_cast<int>(m_buttons.size()) - 1;
}

std::string ActionSheet::buttonTitleAtIndex(int index) const
{
    return index >= 0 && index < numberOfButtons() ? m_buttons[static_cast<size_t>(index)] : std::string();
}

std::shared_ptr<Button> ActionSheet::buttonViewAtIndex(int index) const
{
    return index >= 0 && index < static_cast<int>(m_buttonViews.size()) ? m_buttonViews[static_cast<size_t>(index)]
                                                                        : nullptr;
}

void ActionSheet::showInView(View* view)
{
    Window* window = view ? view->window() : nullptr;
    if (!window)
        window = Window::keyWindow();
    if (!window) {
        log("ActionSheet: no window to show the sheet in");
        return;
    }
    if (m_overlay)
        return;
    m_self = weak_from_this().lock();
    if (!m_self) {
        log("ActionSheet: a sheet must be made with std::make_shared to be shown");
        return;
    }
    bool tablet = Screen::main().isTablet();
    Rect area = view ? view->convertRectToView(view->bounds(), nullptr) : window->bounds();
    std::weak_ptr<ActionSheet> weak = weak_from_this();
    m_overlay = std::make_shared<SheetOverlay>(window->bounds(), [weak, tablet] {
        if (auto sheet = weak.lock(); sheet && tablet)
            sheet->tappedOutside();
    });
    if (!tablet)
        m_overlay->setBackgroundColor(Color{0, 0, 0, 0.4f});

    bool dark = m_style != ActionSheetStyle::Default;
    double width = tablet ? kTabletWidth : area.width();
    double inner = width - 2 * kSheetMargin;
    m_panel = std::make_shared<View>();
    // A tablet's sheet floats in a popover, which is always opaque; on a phone the style decides.
    bool opaque = tablet || m_style == ActionSheetStyle::BlackOpaque;
    m_panel->setBackgroundColor(
        dark ? Color{0.05f, 0.05f, 0.05f, opaque ? 1.0f : 0.8f} : Color{0.25f, 0.30f, 0.40f, opaque ? 1.0f : 0.95f});
    if (tablet) {
        m_panel->layer().setCornerRadius(10);
        m_panel->layer().setBorderWidth(1);
        m_panel->layer().setBorderColor(Color{1, 1, 1, 0.6f});
    }
    double y = kGap + 4;
    if (!m_title.empty()) {
        auto label = std::make_shared<Label>();
        label->setText(localized(m_title));
        label->setFont(Font::systemFont(13));
        label->setTextColor(Color::white());
        label->setTextAlignment(TextAlignment::Center);
        label->setNumberOfLines(0);
        double h = label->heightForWidth(inner);
        label->setFrame(Rect(kSheetMargin, y, inner, h));
        m_panel->addSubview(label);
        y += h + kGap;
    }
    m_buttonViews.assign(m_buttons.size(), nullptr);
    auto addButton = [&](int index) {
        auto button = Button::buttonWithType(ButtonType::RoundedRect);
        button->setTitle(localized(m_buttons[static_cast<size_t>(index)]));
        if (index == m_cancelIndex) {
            button->setBackgroundColor(Color::rgba8(40, 40, 40));
            button->setTitleColor(Color::white());
        }
        button->setFrame(Rect(kSheetMargin, y, inner, kSheetButtonHeight));
        button->addTarget(this, ControlEvent::TouchUpInside, [weak, index] {
            if (auto sheet = weak.lock())
                sheet->clicked(index);
        });
        m_buttonViews[static_cast<size_t>(index)] = button;
        m_panel->addSubview(button);
        y += kSheetButtonHeight + kGap;
    };
    for (int i = 0; i < numberOfButtons(); ++i)
        if (i != m_cancelIndex)
            addButton(i);
    if (m_cancelIndex >= 0 && m_cancelIndex < numberOfButtons() && !tablet) {
        y += kGap;
        addButton(m_cancelIndex);
    }
    double height = y + 4;
    if (tablet)
        m_panel->setFrame(
            Rect(area.minX() + (area.width() - width) / 2, area.minY() + (area.height() - height) / 2, width, height));
    else
        m_panel->setFrame(Rect(area.minX(), area.maxY() - height, width, height));
    m_overlay->addSubview(m_panel);
    AlertView::addSubviewBelowAlert(*window, m_overlay);
}

void ActionSheet::clicked(int index)
{
    auto self = shared_from_this();
    if (m_delegate)
        m_delegate->actionSheetClickedButtonAtIndex(*this, index);
    dismissWithClickedButtonIndex(index, true);
}

void ActionSheet::tappedOutside() { clicked(-1); }

void ActionSheet::dismissWithClickedButtonIndex(int index, bool)
{
    if (!m_overlay)
        return;
    auto self = m_self; // alive until the delegate has heard
    m_overlay->removeFromSuperview();
    m_overlay.reset();
    m_panel.reset();
    m_buttonViews.clear();
    m_self.reset();
    if (m_delegate)
        m_delegate->actionSheetDidDismissWithButtonIndex(*this, index);
}

} // namespace platform
