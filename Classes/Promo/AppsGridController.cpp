/*
 * Builds the modal apps grid in code from a named SceneLayout, with fallback frames when the
 * layout has none. It then fills a table whose rows each take AppsGridRowCell::kItemsPerRow items
 * from m_gridItems. The controller is also the cells' item delegate, which closes the grid and
 * sends the tell-a-friend mail. m_gridItems is read once in the constructor, so later
 * configuration changes do not reach an open grid. loadView creates the view members that
 * viewDidLoad then fills.
 */
#include "Classes/Promo/AppsGridController.h"

#include "Classes/Engine/QzAnalitics.h"
#include "Classes/Engine/SoundAnimation.h"
#include "Classes/Promo/AppsGridItem.h"
#include "Classes/Promo/AppsGridNews.h"
#include "Classes/Promo/AppsGridRowCell.h"
#include "Classes/Scenes/SceneLayout.h"
#include "Platform/Foundation/HtmlEntities.h"
#include "Platform/Foundation/Localized.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Screen.h"

namespace {

const char* const kCellIdentifier = "Cell";
// Names the delayed dismissal registered against this, which the destructor's cancelAll drops.
const char* const kDismissTellAFriendCall = "sendMailDismissMailDialog";

} // namespace

AppsGridController::AppsGridController()
{
    // When the configuration has no item list, the grid stays empty and numberOfRows returns 0.
    if (const std::vector<std::shared_ptr<AppsGridItem>>* items = AppsGridNews::sharedAppsGridNews()->getGridItems())
        for (const std::shared_ptr<AppsGridItem>& item : *items)
            if (!item->isAppHidden())
                m_gridItems.push_back(item);
}

AppsGridController::~AppsGridController()
{
    // The delayed dismissal, the table's data source and the button's target all hold this, so
    // each is detached before the controller goes.
    platform::RunLoop::main().cancelAll(this);
    if (m_tableView)
        m_tableView->setDataSource(nullptr);
    if (m_btnClose)
        m_btnClose->removeTarget(this);
}

void AppsGridController::loadView()
{
    bool tablet = platform::Screen::main().isTablet();
    SceneLayout layout = SceneLayout::named(tablet ? "AppsGridControllerIpad" : "AppsGridController");
    // Without a size in the layout, the fallback is 540 by 620 on tablets and 320 by 480 on
    // phones.
    platform::Size size = layout.screenSize().value_or(tablet ? platform::Size{540, 620} : platform::Size{320, 480});
    auto root = std::make_shared<platform::View>(platform::Rect(0, 0, size.width, size.height));
    root->setBackgroundColor(platform::Color::black());
    root->setClipsToBounds(true);

    m_imgBackImage = std::make_shared<platform::ImageView>(
        layout.zone("imgBackImage").value_or(platform::Rect(0, 0, size.width, size.height)));
    m_imgBackImage->setContentMode(platform::ContentMode::AspectFill);
    m_imgBackImage->setClipsToBounds(true);
    root->addSubview(m_imgBackImage);
    // The scene's picture stays, dimmed, so that the title and the grey names read over it.
    auto dim = std::make_shared<platform::View>(m_imgBackImage->frame());
    dim->setBackgroundColor(platform::Color{0, 0, 0, 0.72f});
    dim->setUserInteractionEnabled(false);
    root->addSubview(dim);

    m_lblTitle = std::make_shared<platform::Label>(
        layout.zone("lblTitle").value_or(tablet ? platform::Rect(20, 12, 300, 56) : platform::Rect(10, 5, 165, 44)));
    m_lblTitle->setFont(platform::Font::boldSystemFont(tablet ? 26 : 17));
    m_lblTitle->setAdjustsFontSizeToFitWidth(true);
    m_lblTitle->setMinimumFontSize(10);
    m_lblTitle->setOpaque(false);
    m_lblTitle->setBackgroundColor(platform::Color::clear());
    m_lblTitle->setTextColor(platform::Color::white());
    root->addSubview(m_lblTitle);

    m_tableView = std::make_shared<platform::TableView>(
        layout.zone("tableView").value_or(tablet ? platform::Rect(0, 76, 540, 544) : platform::Rect(0, 52, 320, 428)));
    root->addSubview(m_tableView);

    m_btnClose = platform::Button::buttonWithType(platform::ButtonType::Custom);
    std::optional<SceneLayout::Button> close = layout.button("btnClose");
    // A frame from the layout wins. A background image is set only when the layout names one.
    m_btnClose->setFrame(close ? close->frame
            : tablet           ? platform::Rect(320, 12, 200, 56)
                               : platform::Rect(175, 5, 140, 44));
    if (close && !close->image.empty())
        m_btnClose->setBackgroundImage(platform::Image::named(close->image));
    m_btnClose->setTitleColor(platform::Color::white());
    m_btnClose->addTarget(this, platform::ControlEvent::TouchUpInside, [this] { closeGrid(); });
    root->addSubview(m_btnClose);

    setView(root);
}

void AppsGridController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    // Texts and data are set here rather than in loadView, and they rely on the members loadView
    // created.
    m_lblTitle->setText(platform::localized("Chumly Collection"));
    m_btnClose->setTitle(platform::localized("Close"));
    m_imgBackImage->setImage(SoundAnimation::animationStartImage());
    m_tableView->setOpaque(false);
    m_tableView->setBackgroundColor(platform::Color::clear());
    m_tableView->setRowHeight(AppsGridRowCell::heightForRow());
    m_tableView->setDataSource(this);
}

void AppsGridController::viewDidAppear(bool animated)
{
    platform::ViewController::viewDidAppear(animated);
    m_didAppear = true;
    if (m_tableView)
        m_tableView->flashScrollIndicators();
}

bool AppsGridController::shouldAutorotateToInterfaceOrientation(int orientation) const
{
    // Allows only orientation value 1, plus value 2 on tablets.
    return orientation == 1 || (platform::Screen::main().isTablet() && orientation == 2);
}

int AppsGridController::numberOfRows(platform::TableView&)
{
    int count = static_cast<int>(m_gridItems.size());
    // Rounds up so a short last row still shows. With three per row, 7 items give 2 full rows plus
    // 1, which is 3.
    return count / AppsGridRowCell::kItemsPerRow + (count % AppsGridRowCell::kItemsPerRow ? 1 : 0);
}

double AppsGridController::heightForRow(platform::TableView&, int) { return AppsGridRowCell::heightForRow(); }

std::shared_ptr<platform::TableViewCell> AppsGridController::cellForRow(platform::TableView& tableView, int row)
{
    auto cell = std::dynamic_pointer_cast<AppsGridRowCell>(
        tableView.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        // shared_from_this requires the controller to be owned by a shared_ptr before the table
        // asks for cells.
        std::shared_ptr<AppsGridItemViewDelegate> self = std::static_pointer_cast<AppsGridController>(
            shared_from_this());
        cell = std::make_shared<AppsGridRowCell>(kCellIdentifier, self);
    }
    std::vector<std::shared_ptr<AppsGridItem>> items;
    // Row r takes indices r times kItemsPerRow up to the next row's start, and stops at the end of
    // the list. With three per row, row 2 takes 6 to 8.
    for (size_t i = size_t(row) * AppsGridRowCell::kItemsPerRow;
         i < m_gridItems.size() && i < size_t(row + 1) * AppsGridRowCell::kItemsPerRow; ++i)
        items.push_back(m_gridItems[i]);
    cell->setItems(items);
    return cell;
}

void AppsGridController::closeGrid()
{
    // The scene lets go of the screen when told; it lives until this call is over.
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    QzAnalitics::event("GridClose");
    // The screen is dismissed before the delegate hears, and keepAlive holds the controller
    // through both.
    dismissModalViewControllerAnimated(true);
    if (m_delegate)
        m_delegate->appGridDidClose();
}

std::string AppsGridController::tellAFriendBody(const AppsGridItem& item)
{
    // Missing values become empty strings, and each is escaped before it enters the HTML. The
    // store address appears both as the link target and as the visible text.
    std::string icon = platform::HtmlEntities::escape(item.iconURL().value_or(""));
    std::string title = platform::HtmlEntities::escape(item.title().value_or(""));
    std::string store = platform::HtmlEntities::escape(item.appStoreURL().value_or(""));
    return "<p><img src=\"" + icon + "\">" + title + "</p><p><a href=\"" + store + "\">" + store + "</a></p>";
}

void AppsGridController::sendTellAFriendEmail(const std::shared_ptr<AppsGridItem>& item)
{
    QzAnalitics::event("GridTellAFriend");
    // With no mail account, an alert is shown and no mail screen is built.
    if (!platform::MailComposeViewController::canSendMail()) {
        showAlert("Error", "Cannot send email, you do not have configured mail client");
        return;
    }
    auto composer = m_mailTransport ? std::make_shared<platform::MailComposeViewController>(m_mailTransport)
                                    : std::make_shared<platform::MailComposeViewController>();
    composer->setMailComposeDelegate(this);
    composer->setSubject(platform::localized("Check out ") + item->getLongAppTitle());
    composer->setMessageBody(tellAFriendBody(*item), true);
    if (platform::Screen::main().isTablet())
        composer->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
    else
        composer->setModalTransitionStyle(platform::ModalTransitionStyle::FlipHorizontal);
    // The grid presents the mail itself, so the later dismissal goes through the grid's own
    // modalViewController.
    presentModalViewController(composer, true);
}

void AppsGridController::mailComposeController(platform::MailComposeViewController&, platform::MailComposeResult result,
    const std::string& error)
{
    switch (result) {
    case platform::MailComposeResult::Sent:
        QzAnalitics::event("GridTellAFriendEmailSent");
        showAlert("Info", "Mail was sent.");
        break;
    case platform::MailComposeResult::Saved:
        showAlert("Info", "Mail was saved to drafts folder.");
        break;
    case platform::MailComposeResult::Failed:
        showAlert("Error", platform::localized("Mail was not sent. Error:") + " " + error);
        break;
    case platform::MailComposeResult::Cancelled:
        break;
    }
    // Every result, cancel included, schedules the dismissal. The modal check skips it when
    // nothing is on screen by then.
    platform::RunLoop::main().performAfter(this, kDismissTellAFriendCall, kMailDismissDelay, [this] {
        if (modalViewController())
            dismissModalViewControllerAnimated(false);
    });
}

void AppsGridController::showAlert(const std::string& title, const std::string& message)
{
    // The alert shows its texts through the localised strings.
    std::make_shared<platform::AlertView>(title, message, nullptr, "OK")->show();
}
