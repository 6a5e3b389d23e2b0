#pragma once

#include "Platform/UI/Image.h"
#include "Platform/UI/View.h"

namespace platform {

// Shows one image under the view's content mode (scale to fill by default). Takes no touches unless told.
class ImageView : public View {
public:
    ImageView();
    explicit ImageView(const Rect& frame);
    explicit ImageView(std::shared_ptr<Image> image);

    std::shared_ptr<Image> image() const { return m_image; }
    // A picture of the same size as the one shown redraws only where the two differ (a blink redraws
    // the eyes, not the room).
    void setImage(std::shared_ptr<Image> image);

protected:
    void drawContent(Canvas& canvas, const DrawContext& context) const override;
    Rect drawingBounds() const override;

private:
    std::shared_ptr<Image> m_image;
};

} // namespace platform
