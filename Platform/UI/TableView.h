#pragma once

#include "Platform/UI/ScrollView.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class TableView;

// One row's view. The table sets its frame (the table's width, the row's height); cells scrolled out
// of sight wait under their reuse identifier for the data source to take them again.
class TableViewCell : public View {
public:
    explicit TableViewCell(std::string reuseIdentifier = {});

    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    // Called when the table hands the cell out again.
    virtual void prepareForReuse() { }

private:
    std::string m_reuseIdentifier;
};

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfRows(TableView& tableView) = 0;
    virtual double heightForRow(TableView& tableView, int row);
    // The cell of a row: a reused one (dequeueReusableCellWithIdentifier) or a new one.
    virtual std::shared_ptr<TableViewCell> cellForRow(TableView& tableView, int row) = 0;
};

// A scrolling list of rows in one section, from a data source. Only the rows in sight have cells;
// a clear background, no separators and no selection (rows take no part in touches beyond their
// own subviews).
class TableView : public ScrollView {
public:
    TableView();
    explicit TableView(const Rect& frame);

    TableViewDataSource* dataSource() const { return m_dataSource; }
    // Not retained: the owner clears it before the data source goes away. Reloads the rows.
    void setDataSource(TableViewDataSource* dataSource);
    double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double height);

    // Asks the data source again for everything.
    void reloadData();
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);

    int numberOfRows() const { return static_cast<int>(m_rowTops.empty() ? 0 : m_rowTops.size() - 1); }
    Rect rectForRow(int row) const;
    // The cell showing `row`, or null when the row is out of sight.
    std::shared_ptr<TableViewCell> cellForRow(int row) const;
    std::vector<int> visibleRows() const;

protected:
    void didScroll() override;
    void sizeChanged() override;

private:
    void layoutRows();
    void recycle(int row);

    TableViewDataSource* m_dataSource = nullptr;
    double m_rowHeight = 44;
    std::vector<double> m_rowTops; // row tops, then the bottom of the last row
    std::map<int, std::shared_ptr<TableViewCell>> m_visible;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> m_reusable;
    bool m_inLayout = false;
};

} // namespace platform
