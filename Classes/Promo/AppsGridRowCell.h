#pragma once

#include "Platform/UI/TableView.h"

#include <array>
#include <memory>
#include <vector>

class AppsGridItem;
class AppsGridItemView;
class AppsGridItemViewDelegate;

// One row of the apps grid: three entry views side by side.
class AppsGridRowCell : public platform::TableViewCell {
public:
    static constexpr int kItemsPerRow = 3;

    AppsGridRowCell(const std::string& reuseIdentifier, std::weak_ptr<AppsGridItemViewDelegate> delegate);

    static double heightForRow();
    // View i shows entry i; views beyond the entries are hidden.
    void setItems(const std::vector<std::shared_ptr<AppsGridItem>>& items);
    const std::array<std::shared_ptr<AppsGridItemView>, kItemsPerRow>& itemViews() const { return m_itemViews; }

private:
    std::array<std::shared_ptr<AppsGridItemView>, kItemsPerRow> m_itemViews;
};
