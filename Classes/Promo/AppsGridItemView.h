#pragma once

#include "Platform/UI/View.h"

#include <memory>

namespace platform {
class Button;
class Image;
class ImageView;
class Label;
}
class AppsGridItem;
class AsyncHttpRequest;

// What an entry of the apps grid asks of the grid screen.
class AppsGridItemViewDelegate {
public:
    virtual ~AppsGridItemViewDelegate() = default;
    virtual void closeGrid() = 0;
    virtual void sendTellAFriendEmail(const std::shared_ptr<AppsGridItem>& item) = 0;
};

// One entry of the apps grid: the app's icon (a button), its title, a check mark when the app is installed
// and, for a gift-enabled entry, the gift button. A reused view shows whatever entry its row hands it.
class AppsGridItemView : public platform::View {
public:
    explicit AppsGridItemView(const platform::Rect& frame);

    // Shows the entry; none hides the view.
    void setGridItem(std::shared_ptr<AppsGridItem> item);
    const std::shared_ptr<AppsGridItem>& gridItem() const { return m_gridItem; }
    // Not owned: the grid screen, which may go before an icon download ends.
    void setDelegate(std::weak_ptr<AppsGridItemViewDelegate> delegate) { m_delegate = std::move(delegate); }

    void iconSelected();
    void giftIconSelected();
    // An icon download has ended: cached, and shown when it is still the shown entry's icon.
    void iconLoadCallback(AsyncHttpRequest& request);

    const std::shared_ptr<platform::Button>& iconButton() const { return m_iconButton; }
    // Null until a gift-enabled entry has been shown.
    const std::shared_ptr<platform::Button>& giftButton() const { return m_giftButton; }
    const std::shared_ptr<platform::Label>& iconLabel() const { return m_iconLabel; }
    const std::shared_ptr<platform::ImageView>& imgCheck() const { return m_imgCheck; }

private:
    void setIconImage(std::shared_ptr<platform::Image> image);
    void logEventLocation(const std::string& location) const;
    void openTellAFriendEMail();
    platform::Point giftOrigin() const;

    std::shared_ptr<AppsGridItem> m_gridItem;
    std::shared_ptr<platform::Button> m_iconButton;
    std::shared_ptr<platform::Button> m_giftButton;
    std::shared_ptr<platform::Label> m_iconLabel;
    std::shared_ptr<platform::ImageView> m_imgCheck;
    std::weak_ptr<AppsGridItemViewDelegate> m_delegate;
};
