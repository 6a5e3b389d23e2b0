/*
 * Builds one transparent table row holding kItemsPerRow item views laid side by side, and shows a
 * slice of grid items in them. The constructor sizes the views once from the screen kind, and
 * setItems is then called each time the cell is reused, to fill the views in order.
 */
#include "Classes/Promo/AppsGridRowCell.h"

#include "Classes/Promo/AppsGridItem.h"
#include "Classes/Promo/AppsGridItemView.h"
#include "Platform/UI/Screen.h"

AppsGridRowCell::AppsGridRowCell(const std::string& reuseIdentifier, std::weak_ptr<AppsGridItemViewDelegate> delegate)
    : platform::TableViewCell(reuseIdentifier)
{
    bool tablet = platform::Screen::main().isTablet();
    // Each view gets an equal share of the row's width, 180 on a tablet and 107 otherwise.
    double width = tablet ? 180 : 107;
    for (int i = 0; i < kItemsPerRow; ++i) {
        // Views sit at x = i * width, so on a phone the third one starts at 214.
        auto view = std::make_shared<AppsGridItemView>(platform::Rect(i * width, 0, width, heightForRow()));
        view->setDelegate(delegate);
        addSubview(view);
        m_itemViews[size_t(i)] = std::move(view);
    }
    setOpaque(false);
    setBackgroundColor(platform::Color::clear());
}

double AppsGridRowCell::heightForRow() { return platform::Screen::main().isTablet() ? 134 : 96; }

void AppsGridRowCell::setItems(const std::vector<std::shared_ptr<AppsGridItem>>& items)
{
    // Views beyond the items given get null and are cleared, and items beyond the view count are
    // ignored.
    for (size_t i = 0; i < m_itemViews.size(); ++i)
        m_itemViews[i]->setGridItem(i < items.size() ? items[i] : nullptr);
}
