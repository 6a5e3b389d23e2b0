#pragma once

#include "Classes/Promo/AppsGridControllerDelegate.h"
#include "Classes/Promo/AppsGridItemView.h"
#include "Platform/Services/MailComposeViewController.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/ViewController.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {
class Button;
class ImageView;
class Label;
class MailTransport;
}
class AppsGridItem;

// The apps grid: a modal screen listing the maker's apps three to a row, this app's own entry first. A tap
// on an icon opens the app or its store page (this app's own icon closes the grid); the own entry's gift
// button opens the store's gift page or a tell-a-friend mail. Made afresh each time it is shown.
class AppsGridController : public platform::ViewController,
                           public platform::TableViewDataSource,
                           public platform::MailComposeViewControllerDelegate,
                           public AppsGridItemViewDelegate {
public:
    static constexpr double kMailDismissDelay = 0.5;

    // The visible entries: the configuration's entries without the hidden ones, in order.
    AppsGridController();
    ~AppsGridController() override;

    const std::vector<std::shared_ptr<AppsGridItem>>& gridItems() const { return m_gridItems; }
    bool didAppear() const { return m_didAppear; }
    AppsGridControllerDelegate* delegate() const { return m_delegate; }
    // Not owned: the delegate clears itself before it goes.
    void setDelegate(AppsGridControllerDelegate* delegate) { m_delegate = delegate; }
    // Where the tell-a-friend mail goes (tests); none: the desktop's mail client.
    void setMailTransport(std::shared_ptr<platform::MailTransport> transport)
    {
        m_mailTransport = std::move(transport);
    }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) const override;

    // Logs the close, dismisses the screen and tells the delegate.
    void closeGrid() override;
    void sendTellAFriendEmail(const std::shared_ptr<AppsGridItem>& item) override;
    // The mail's HTML body: the icon and title, then the store address as a link; server texts escaped.
    static std::string tellAFriendBody(const AppsGridItem& item);

    int numberOfRows(platform::TableView& tableView) override;
    double heightForRow(platform::TableView& tableView, int row) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView, int row) override;

    void mailComposeController(platform::MailComposeViewController& controller, platform::MailComposeResult result,
        const std::string& error) override;

    const std::shared_ptr<platform::TableView>& tableView() const { return m_tableView; }
    const std::shared_ptr<platform::Button>& btnClose() const { return m_btnClose; }
    const std::shared_ptr<platform::Label>& lblTitle() const { return m_lblTitle; }
    const std::shared_ptr<platform::ImageView>& imgBackImage() const { return m_imgBackImage; }

private:
    static void showAlert(const std::string& title, const std::string& message);

    std::vector<std::shared_ptr<AppsGridItem>> m_gridItems;
    std::shared_ptr<platform::TableView> m_tableView;
    std::shared_ptr<platform::Button> m_btnClose;
    std::shared_ptr<platform::Label> m_lblTitle;
    std::shared_ptr<platform::ImageView> m_imgBackImage;
    bool m_didAppear = false;
    AppsGridControllerDelegate* m_delegate = nullptr;
    std::shared_ptr<platform::MailTransport> m_mailTransport;
};
