/*
 * Builds the conversion progress view from the layout's zones: a centered, bold white label above
 * a progress bar. Each element goes in through its setter, so replacing one later detaches the old
 * one first. Drawing uses the share panel's common look.
 */
#include "Classes/Sharing/ConvertingVideoView.h"

#include "Classes/Scenes/SceneLayout.h"
#include "Classes/Sharing/SharePanelView.h"
#include "Platform/UI/Canvas.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ProgressView.h"
#include "Platform/UI/Screen.h"

ConvertingVideoView::ConvertingVideoView(const SceneLayout& layout)
    : platform::View(layout.zone("convertingVideoView").value_or(platform::Rect()))
{
    // The font is 24 points on tablets and 18 on phones.
    const bool tablet = platform::Screen::main().isTablet();
    auto label = std::make_shared<platform::Label>(
        layout.zone("convertingVideoView/labelConvertingVideo").value_or(platform::Rect()));
    label->setFont(platform::Font::boldSystemFont(tablet ? 24 : 18));
    label->setTextColor(platform::Color::white());
    label->setTextAlignment(platform::TextAlignment::Center);
    setLabelConvertingVideo(std::move(label));
    setProgressViewConvert(std::make_shared<platform::ProgressView>(
        layout.zone("convertingVideoView/progressViewConvert").value_or(platform::Rect())));
}

// Any earlier bar leaves its superview before the swap. Passing null leaves no bar in place.
void ConvertingVideoView::setProgressViewConvert(std::shared_ptr<platform::ProgressView> view)
{
    if (m_progressViewConvert)
        m_progressViewConvert->removeFromSuperview();
    m_progressViewConvert = std::move(view);
    if (m_progressViewConvert)
        addSubview(m_progressViewConvert);
}

void ConvertingVideoView::setLabelConvertingVideo(std::shared_ptr<platform::Label> label)
{
    if (m_labelConvertingVideo)
        m_labelConvertingVideo->removeFromSuperview();
    m_labelConvertingVideo = std::move(label);
    if (m_labelConvertingVideo)
        addSubview(m_labelConvertingVideo);
}

void ConvertingVideoView::drawContent(platform::Canvas& canvas, const DrawContext& context) const
{
    // The share screen's other panels' look: nothing of the scene shows through the progress.
    SharePanelView::drawPanel(canvas, context.rect, context.scaleX);
}
