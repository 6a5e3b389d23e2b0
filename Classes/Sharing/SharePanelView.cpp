/*
 * Builds the share screen's dialog panels from a SceneLayout. Each panel takes its frame from the
 * layout zone named after it. Its add helpers frame each child from the key "<name>/<element>",
 * size it for phone or tablet, and add it above the children already there. The header's
 * setElement template sends swaps through replaceElement, so a replaced child keeps its stacking
 * place. Drawing goes from drawContent to the static drawPanel, which other code can also call to
 * paint the same panel.
 */
#include "Classes/Sharing/SharePanelView.h"

#include "Classes/Scenes/SceneLayout.h"
#include "Platform/Foundation/Localized.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Canvas.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ProgressView.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextView.h"

namespace {
// Corner radius in points; drawPanel multiplies it by the scale, and the inner lines subtract from
// it so their corners stay concentric with the fill.
constexpr double kPanelRadius = 12;
}

SharePanelView::SharePanelView(const SceneLayout& layout, std::string name)
    : platform::View(layout.zone(name).value_or(platform::Rect()))
    , m_name(std::move(name))
{
    // Not opaque: drawPanel fills only a rounded rect, so the corners outside it must show what
    // lies behind.
    setOpaque(false);
}

bool SharePanelView::isTablet() { return platform::Screen::main().isTablet(); }

platform::Rect SharePanelView::frameOf(const SceneLayout& layout, const std::string& element) const
{
    // For example, panel "facebookBackground" with element "progressViewFacebookUpload" looks up
    // "facebookBackground/progressViewFacebookUpload"; a zone wins over a button entry with the
    // same key, and finding neither gives an empty frame.
    std::string key = m_name + "/" + element;
    if (std::optional<platform::Rect> zone = layout.zone(key))
        return *zone;
    if (std::optional<SceneLayout::Element> button = layout.button(key))
        return button->frame;
    return platform::Rect();
}

std::shared_ptr<platform::Label> SharePanelView::addLabel(const SceneLayout& layout, const std::string& element,
    int lines)
{
    auto label = std::make_shared<platform::Label>(frameOf(layout, element));
    label->setFont(platform::Font::boldSystemFont(isTablet() ? 22 : 16));
    label->setTextColor(platform::Color::white());
    label->setNumberOfLines(lines);
    // Any line count but 1, so 0 as well, gets centred text; single-line labels keep the default
    // alignment, which callers may set afterwards.
    if (lines != 1)
        label->setTextAlignment(platform::TextAlignment::Center);
    addSubview(label);
    return label;
}

std::shared_ptr<platform::Button> SharePanelView::addButton(const SceneLayout& layout, const std::string& element)
{
    auto button = std::make_shared<platform::Button>();
    // Unlike frameOf, a button reads only the layout's button entry and ignores a zone with the
    // same key; with no entry it has an empty frame, no image and no title.
    std::optional<SceneLayout::Element> spec = layout.button(m_name + "/" + element);
    button->setFrame(spec ? spec->frame : platform::Rect());
    if (spec && !spec->image.empty())
        button->setBackgroundImage(platform::Image::named(spec->image));
    if (spec && !spec->title.empty())
        button->setTitle(platform::localized(spec->title));
    button->setTitleColor(platform::Color::white());
    button->setTitleFont(platform::Font::boldSystemFont(isTablet() ? 20 : 15));
    addSubview(button);
    return button;
}

std::shared_ptr<platform::ProgressView> SharePanelView::addProgressView(const SceneLayout& layout,
    const std::string& element)
{
    auto bar = std::make_shared<platform::ProgressView>(frameOf(layout, element));
    addSubview(bar);
    return bar;
}

std::shared_ptr<platform::TextField> SharePanelView::addTextField(const SceneLayout& layout, const std::string& element)
{
    auto field = std::make_shared<platform::TextField>(frameOf(layout, element));
    field->setFont(platform::Font::systemFont(isTablet() ? 20 : 16));
    field->setBackgroundColor(platform::Color::white());
    addSubview(field);
    return field;
}

std::shared_ptr<platform::TextView> SharePanelView::addTextView(const SceneLayout& layout, const std::string& element)
{
    auto view = std::make_shared<platform::TextView>(frameOf(layout, element));
    view->setFont(platform::Font::systemFont(isTablet() ? 20 : 16));
    view->setBackgroundColor(platform::Color::white());
    view->setEditable(true);
    addSubview(view);
    return view;
}

void SharePanelView::replaceElement(const std::shared_ptr<platform::View>& old,
    const std::shared_ptr<platform::View>& view)
{
    if (old == view)
        return;
    if (old && old->superview() == this) {
        // The index must be found before removeFromSuperview changes the child list: with children
        // [a, old, c] the index is 1, and view goes back in at 1, giving [a, view, c]; a null view
        // only removes old.
        const auto& children = subviews();
        size_t index = 0;
        while (index < children.size() && children[index].get() != old.get())
            ++index;
        old->removeFromSuperview();
        if (view)
            insertSubview(view, index);
        return;
    }
    // old is null or belongs to another view: it is left alone and view goes on top.
    if (view)
        addSubview(view);
}

void SharePanelView::drawContent(platform::Canvas& canvas, const DrawContext& context) const
{
    drawPanel(canvas, context.rect, context.scaleX);
}

void SharePanelView::drawPanel(platform::Canvas& canvas, const platform::Rect& rect, double scale)
{
    // The dialogs' panel: opaque slate with a light rim and a thin gold line inside it, so the white texts
    // read the same over whatever the screen shows behind.
    const double s = scale;
    canvas.fillRoundedRect(rect, kPanelRadius * s, platform::Color::rgba8(0x22, 0x33, 0x3d));
    auto inset = [&](double d) {
        return platform::Rect(rect.minX() + d, rect.minY() + d, rect.width() - 2 * d, rect.height() - 2 * d);
    };
    // With scale 2 the rim is inset 3 px and is 6 px wide, with radius 21 px against the fill's 24
    // px.
    canvas.strokeRoundedRect(inset(1.5 * s), (kPanelRadius - 1.5) * s, 3 * s, platform::Color{1, 1, 1, 0.85f});
    // The gold line sits 6 points in, at radius 7 points and half alpha (128 of 255).
    canvas.strokeRoundedRect(inset(6 * s), (kPanelRadius - 5) * s, 1.2 * s,
        platform::Color::rgba8(0xff, 0xd8, 0x6b, 128));
}
