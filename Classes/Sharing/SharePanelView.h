#pragma once

#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ProgressView.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/View.h"

#include <memory>
#include <string>

class SceneLayout;

// A view of the share screen laid out from the screen's layout: a dark rounded panel, so that its white
// texts read over any backdrop, with helpers that make its elements from the layout's "view/element" keys.
class SharePanelView : public platform::View {
public:
    // The panel framed by the layout's zone `name` (nothing there: an empty frame).
    SharePanelView(const SceneLayout& layout, std::string name);

    const std::string& layoutName() const { return m_name; }

    // The share screen's panel drawn into `rect` (pixels) at `scale` pixels a point: opaque, so that what
    // lies behind never shows through its texts.
    static void drawPanel(platform::Canvas& canvas, const platform::Rect& rect, double scale);

protected:
    // Elements framed by "<name>/<element>", added on top of what is already there.
    std::shared_ptr<platform::Label> addLabel(const SceneLayout& layout, const std::string& element, int lines = 1);
    // A text button on its layout image, titled by the layout.
    std::shared_ptr<platform::Button> addButton(const SceneLayout& layout, const std::string& element);
    std::shared_ptr<platform::ProgressView> addProgressView(const SceneLayout& layout, const std::string& element);
    std::shared_ptr<platform::TextField> addTextField(const SceneLayout& layout, const std::string& element);
    std::shared_ptr<platform::TextView> addTextView(const SceneLayout& layout, const std::string& element);

    // Puts `view` in place of `old` (or on top when there was none); the caller keeps `view`.
    void replaceElement(const std::shared_ptr<platform::View>& old, const std::shared_ptr<platform::View>& view);
    // An element's setter: the new element takes the old one's place.
    template <typename T> void setElement(std::shared_ptr<T>& slot, std::shared_ptr<T> element)
    {
        replaceElement(slot, element);
        slot = std::move(element);
    }

    void drawContent(platform::Canvas& canvas, const DrawContext& context) const override;

    static bool isTablet();

private:
    platform::Rect frameOf(const SceneLayout& layout, const std::string& element) const;

    std::string m_name;
};
