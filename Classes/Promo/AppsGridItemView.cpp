/*
 * Builds and drives one cell of the apps grid. The constructor lays out the icon button, the title
 * label and a hidden check mark, sized for tablet or phone. setGridItem repaints them from an
 * AppsGridItem each time the cell is reused. An icon that is not yet cached is fetched through
 * AppsGridNews; the download callback holds the view only weakly and uses the picture only if the
 * cell still shows that address. Taps go through iconSelected and giftIconSelected, which log an
 * analytics event. They then open the app, its store page or the gift page, or hand the entry to
 * the weakly held delegate to close the grid or send a mail.
 */
#include "Classes/Promo/AppsGridItemView.h"

#include "Classes/Engine/QzAnalitics.h"
#include "Classes/Promo/AppsGridItem.h"
#include "Classes/Promo/AppsGridNews.h"
#include "Classes/Promo/AsyncHttpRequest.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Screen.h"

AppsGridItemView::AppsGridItemView(const platform::Rect& frame)
    : platform::View(frame)
{
    bool tablet = platform::Screen::main().isTablet();
    setOpaque(false);
    setBackgroundColor(platform::Color::clear());
    setClipsToBounds(true);

    m_iconButton = platform::Button::buttonWithType(platform::ButtonType::Custom);
    // The label starts just below the button: on tablet 9 + 72 = 81, under 84; on phone 9 + 57 =
    // 66, under 69.
    m_iconButton->setFrame(tablet ? platform::Rect(0, 9, 180, 72) : platform::Rect(0, 9, 107, 57));
    m_iconButton->setImageCornerRadius(10);
    m_iconButton->addTarget(this, platform::ControlEvent::TouchUpInside, [this] { iconSelected(); });
    addSubview(m_iconButton);

    m_iconLabel = std::make_shared<platform::Label>(
        tablet ? platform::Rect(0, 84, 180, 20) : platform::Rect(0, 69, 107, 16));
    m_iconLabel->setFont(platform::Font::boldSystemFont(tablet ? 15 : 12));
    // On phones the title keeps to one line and shrinks down to 8 points to fit 107 points of
    // width; tablets keep the label's defaults.
    if (!tablet) {
        m_iconLabel->setNumberOfLines(1);
        m_iconLabel->setAdjustsFontSizeToFitWidth(true);
        m_iconLabel->setMinimumFontSize(8);
    }
    m_iconLabel->setOpaque(false);
    m_iconLabel->setBackgroundColor(platform::Color::clear());
    // A light grey, in a dark halo that keeps it legible over the busiest part of the backdrop.
    m_iconLabel->setTextColor(platform::Color::gray(0.7f));
    m_iconLabel->setOutline({platform::Color{0, 0, 0, 0.85f}, tablet ? 1.5 : 1.0});
    m_iconLabel->setTextAlignment(platform::TextAlignment::Center);
    addSubview(m_iconLabel);

    m_imgCheck = std::make_shared<platform::ImageView>(platform::Image::named("check25.png"));
    platform::Rect check = m_imgCheck->frame();
    // The check mark takes the gift button's place, and setGridItem never shows both, because the
    // check requires the gift icon to be off.
    check.origin = giftOrigin();
    m_imgCheck->setFrame(check);
    m_imgCheck->setHidden(true);
    addSubview(m_imgCheck);
}

platform::Point AppsGridItemView::giftOrigin() const
{
    return platform::Screen::main().isTablet() ? platform::Point{108, 0} : platform::Point{64.2, 0};
}

void AppsGridItemView::setGridItem(std::shared_ptr<AppsGridItem> item)
{
    m_gridItem = std::move(item);
    // A null entry clears the text and the image, so a hidden reused cell keeps nothing of its
    // last entry.
    if (!m_gridItem) {
        m_iconLabel->setText("");
        m_iconButton->setImage(nullptr);
        setHidden(true);
        return;
    }
    // The cached image, possibly null, is set first, so a reused cell never keeps the previous
    // entry's icon while the new one downloads.
    m_iconButton->setImage(m_gridItem->iconImage());
    if (!m_gridItem->iconImage() && m_gridItem->iconURL()) {
        // Held weakly so a pending download does not keep the cell alive; if the cell is gone, the
        // picture is still cached. shared_from_this requires the view to be owned by a shared_ptr
        // by now.
        std::weak_ptr<AppsGridItemView> weak = std::static_pointer_cast<AppsGridItemView>(shared_from_this());
        // getGridImage returns a cached picture or null; setIconImage ignores null, and the
        // callback supplies the picture later.
        setIconImage(AppsGridNews::getGridImage(*m_gridItem->iconURL(), [weak](AsyncHttpRequest& request) {
            if (std::shared_ptr<AppsGridItemView> self = weak.lock())
                self->iconLoadCallback(request);
            else
                AppsGridNews::iconLoadCallback(request);
        }));
    }
    m_iconLabel->setText(m_gridItem->title().value_or(""));
    // Shown only when the app is installed and has no gift icon.
    m_imgCheck->setHidden(!(m_gridItem->isAppInstalled() && !m_gridItem->giftIconEnabled()));

    if (m_gridItem->giftIconEnabled()) {
        // A free app, or no gift format from the server, gets the mail image, which matches
        // giftIconSelected: it sends a mail in those same cases.
        bool mail = m_gridItem->isFreeApp() || !AppsGridNews::sharedAppsGridNews()->appStoreGiftUrl();
        std::shared_ptr<platform::Image> image = platform::Image::named(mail ? "mail.png" : "gift.png");
        if (!m_giftButton) {
            m_giftButton = platform::Button::buttonWithType(platform::ButtonType::Custom);
            m_giftButton->addTarget(this, platform::ControlEvent::TouchUpInside, [this] { giftIconSelected(); });
            addSubview(m_giftButton);
        }
        // A reused view may have made its gift button for an entry of another price.
        m_giftButton->setImage(image);
        // The gift button starts at the check mark's origin and takes its image's size.
        m_giftButton->setFrame(platform::Rect(giftOrigin(), platform::Image::sizeOf(image)));
        m_giftButton->setHidden(false);
    } else if (m_giftButton) {
        m_giftButton->setHidden(true);
    }
    setHidden(false);
}

void AppsGridItemView::setIconImage(std::shared_ptr<platform::Image> image)
{
    // Null is ignored, so a cache miss leaves the current button image. The picture is stored on
    // the entry, so any later view of the entry gets the rescaled image.
    if (!image || !m_gridItem)
        return;
    m_gridItem->setIconImage(std::move(image));
    m_iconButton->setImage(m_gridItem->iconImage());
}

void AppsGridItemView::iconLoadCallback(AsyncHttpRequest& request)
{
    bool stored = AppsGridNews::iconLoadCallback(request);
    // The view may show another entry by now: only its own icon is taken.
    if (!stored || !m_gridItem || m_gridItem->iconImage() || m_gridItem->iconURL() != request.urlStr())
        return;
    // The picture is read back through the cache, the same path setGridItem uses, instead of from
    // the reply.
    setIconImage(AppsGridNews::getGridImage(request.urlStr()));
}

void AppsGridItemView::logEventLocation(const std::string& location) const
{
    // The event uses the label's text, not the entry's title, with the location appended, e.g.
    // "Foo on device".
    QzAnalitics::event("GridIconClicked", {{"appName", m_iconLabel->text() + " " + location}});
}

void AppsGridItemView::iconSelected()
{
    if (!m_gridItem)
        return;
    // A tap on this app's own entry only closes the grid; nothing is opened.
    if (m_gridItem->isThisAppItem()) {
        logEventLocation("on device");
        if (std::shared_ptr<AppsGridItemViewDelegate> delegate = m_delegate.lock())
            delegate->closeGrid();
        return;
    }
    if (m_gridItem->isAppInstalled()) {
        logEventLocation("on device");
        m_gridItem->openAppDeviceUrl();
    } else {
        logEventLocation("in store");
        m_gridItem->openAppStoreUrl();
    }
}

void AppsGridItemView::giftIconSelected()
{
    if (!m_gridItem)
        return;
    // A free app goes straight to the mail. A paid app falls back to the mail when the gift page
    // cannot be opened.
    if (!m_gridItem->isFreeApp()) {
        QzAnalitics::event("GridIconClicked", {{"GridGiftAnApp", m_iconLabel->text()}});
        if (m_gridItem->openAppStoreGiftUrl())
            return;
    }
    openTellAFriendEMail();
}

void AppsGridItemView::openTellAFriendEMail()
{
    // Without a store address the mail tap does nothing.
    if (!m_gridItem->appStoreURL())
        return;
    if (std::shared_ptr<AppsGridItemViewDelegate> delegate = m_delegate.lock())
        delegate->sendTellAFriendEmail(m_gridItem);
}
