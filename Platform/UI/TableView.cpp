/*
 * Turns a data source's row heights into a table of row tops and keeps a cell as a subview only
 * for rows that meet the visible bounds. reloadData rebuilds the tops and the content size, and
 * layoutRows, run after it and after every scroll, recycles rows that left the view. Recycled
 * cells wait in per-identifier pools that dequeueReusableCellWithIdentifier hands back to the data
 * source. A cell is held by m_visible while shown and by m_reusable while pooled.
 */
#include "Platform/UI/TableView.h"

#include "Platform/Foundation/Log.h"

#include <algorithm>
#include <cmath>

namespace platform {

TableViewCell::TableViewCell(std::string reuseIdentifier)
    : m_reuseIdentifier(std::move(reuseIdentifier))
{
}

double TableViewDataSource::heightForRow(TableView& tableView, int) { return tableView.rowHeight(); }

TableView::TableView() = default;

TableView::TableView(const Rect& frame)
    : ScrollView(frame)
{
}

// Both setters rebuild the whole table, since either one changes every row's top.
void TableView::setDataSource(TableViewDataSource* dataSource)
{
    m_dataSource = dataSource;
    reloadData();
}

void TableView::setRowHeight(double height)
{
    m_rowHeight = height;
    reloadData();
}

void TableView::reloadData()
{
    // recycle erases the row, so this loop ends once every shown cell is pooled.
    while (!m_visible.empty())
        recycle(m_visible.begin()->first);
    m_rowTops.clear();
    // A negative row count is taken as 0.
    int rows = m_dataSource ? std::max(0, m_dataSource->numberOfRows(*this)) : 0;
    if (rows > 0) {
        m_rowTops.reserve(static_cast<size_t>(rows) + 1);
        double y = 0;
        for (int row = 0; row < rows; ++row) {
            m_rowTops.push_back(y);
            double h = m_dataSource->heightForRow(*this, row);
            // m_rowTops ends up with rows + 1 entries, the last being the total height; heights
            // 30, NaN, 20 give tops 0, 30, 30, 50, making row 1 zero-high.
            y += std::isfinite(h) && h > 0 ? h : 0;
        }
        m_rowTops.push_back(y);
    }
    // The content is as wide as the view, so only vertical scrolling is possible.
    setContentSize({bounds().width(), m_rowTops.empty() ? 0 : m_rowTops.back()});
    layoutRows();
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier)
{
    auto it = m_reusable.find(identifier);
    if (it == m_reusable.end() || it->second.empty())
        return nullptr;
    auto cell = std::move(it->second.back());
    it->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

Rect TableView::rectForRow(int row) const
{
    if (row < 0 || row >= numberOfRows())
        return {};
    auto r = static_cast<size_t>(row);
    return Rect(0, m_rowTops[r], bounds().width(), m_rowTops[r + 1] - m_rowTops[r]);
}

std::shared_ptr<TableViewCell> TableView::cellForRow(int row) const
{
    auto it = m_visible.find(row);
    return it == m_visible.end() ? nullptr : it->second;
}

std::vector<int> TableView::visibleRows() const
{
    std::vector<int> rows;
    for (const auto& [row, cell] : m_visible)
        rows.push_back(row);
    return rows;
}

void TableView::didScroll() { layoutRows(); }

// The rows' widths and the content width follow the bounds, so a size change rebuilds everything.
void TableView::sizeChanged() { reloadData(); }

void TableView::recycle(int row)
{
    auto it = m_visible.find(row);
    if (it == m_visible.end())
        return;
    std::shared_ptr<TableViewCell> cell = it->second;
    m_visible.erase(it);
    cell->removeFromSuperview();
    m_reusable[cell->reuseIdentifier()].push_back(std::move(cell));
}

void TableView::layoutRows()
{
    // A data source that scrolls the table while it makes a cell must not lay out the rows twice.
    if (m_inLayout)
        return;
    m_inLayout = true;
    const Rect visible = bounds();
    int first = 0, last = -1;
    if (numberOfRows() > 0 && visible.height() > 0) {
        // Rows whose span meets [top, bottom).
        auto begin = m_rowTops.begin(), end = m_rowTops.end() - 1;
        // Example: tops 0, 44, 88, 132 and visible 50..100: upper_bound of 50 is index 2, so first
        // is 1; lower_bound of 100 among the first three tops is 3, so last is 2.
        first = static_cast<int>(std::upper_bound(begin, end, visible.minY()) - begin) - 1;
        last = static_cast<int>(std::lower_bound(begin, end, visible.maxY()) - begin) - 1;
        first = std::max(first, 0);
    }
    // Rows are gathered first, because recycle erases from m_visible, which is being iterated.
    std::vector<int> gone;
    for (const auto& [row, cell] : m_visible)
        if (row < first || row > last)
            gone.push_back(row);
    for (int row : gone)
        recycle(row);
    for (int row = first; row <= last && m_dataSource; ++row) {
        // Zero-height rows never get a cell.
        if (m_visible.count(row) || rectForRow(row).isEmpty())
            continue;
        std::shared_ptr<TableViewCell> cell = m_dataSource->cellForRow(*this, row);
        if (!cell) {
            log("TableView: the data source gave no cell for row %d", row);
            continue;
        }
        cell->setFrame(rectForRow(row));
        // Index 0 keeps cells beneath the scroll indicator.
        insertSubview(cell, 0);
        m_visible[row] = std::move(cell);
    }
    m_inLayout = false;
}

} // namespace platform
