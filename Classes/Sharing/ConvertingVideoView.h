#pragma once

#include "Platform/UI/View.h"

#include <memory>

namespace platform {
class Label;
class ProgressView;
}
class SceneLayout;

// The share screen's view while a recording becomes a video: a label over a progress bar, on a dark
// panel so that the text reads over any backdrop. The share screen sets the texts and the progress.
class ConvertingVideoView : public platform::View {
public:
    // Laid out from the share screen's layout ("convertingVideoView" and its two elements).
    explicit ConvertingVideoView(const SceneLayout& layout);

    const std::shared_ptr<platform::ProgressView>& progressViewConvert() const { return m_progressViewConvert; }
    void setProgressViewConvert(std::shared_ptr<platform::ProgressView> view);
    const std::shared_ptr<platform::Label>& labelConvertingVideo() const { return m_labelConvertingVideo; }
    void setLabelConvertingVideo(std::shared_ptr<platform::Label> label);

protected:
    void drawContent(platform::Canvas& canvas, const DrawContext& context) const override;

private:
    std::shared_ptr<platform::ProgressView> m_progressViewConvert;
    std::shared_ptr<platform::Label> m_labelConvertingVideo;
};
