/*
 * Keeps the strip's panels in a vector that owns them, and after each change restores two rules:
 * each panel's number is its index, and the panels touch, stacked from the top of the scrolled
 * page. Insertions and removals go through Renumber and Arrange. Arrange ends in UpdateExtent,
 * which resizes the scroll area's page to the panels' bounding box so the scroll bars match the
 * strip. Clear and the destructor free the panels; Extract and Remove hand them back unfreed.
 */
#include "editor/TImagePanelList.h"

#include "editor/TImagePanel.h"

#include <QScrollArea>

#include <algorithm>

TImagePanelList::TImagePanelList(QScrollArea* scrollBox) : scrollBox_(scrollBox) {}

TImagePanelList::~TImagePanelList() { Clear(); }

void TImagePanelList::Add(TImagePanel* panel)
{
    // Only the new panel is placed, right under the last one; this stacks correctly only while the
    // others already touch, as Arrange keeps them.
    const int top = items_.empty() ? 0 : items_.back()->y() + items_.back()->height();
    items_.push_back(panel);
    panel->move(panel->x(), top);
    // Count already includes the new panel, so its number is its index: the third panel added gets
    // 2.
    panel->SetNumber(Count() - 1);
    UpdateExtent();
}

void TImagePanelList::Insert(TImagePanel* panel, int index)
{
    // An out-of-range index is clamped: -3 inserts at the front, Count() + 5 appends.
    index = std::clamp(index, 0, Count());
    items_.insert(items_.begin() + index, panel);
    Arrange();
    Renumber();
}

void TImagePanelList::InsertRange(const std::vector<TImagePanel*>& panels, int index)
{
    if (index < Count()) {
        // A negative index inserts at the front; any index at or past Count appends.
        items_.insert(items_.begin() + std::max(0, index), panels.begin(), panels.end());
    } else {
        items_.insert(items_.end(), panels.begin(), panels.end());
    }
    Renumber();
    Arrange();
}

int TImagePanelList::IndexOf(const TImagePanel* panel) const
{
    const auto found = std::find(items_.begin(), items_.end(), panel);
    // -1 for a panel not in the list, which Extract turns into nullptr, so removing a stranger
    // changes nothing.
    return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
}

TImagePanel* TImagePanelList::Extract(int index)
{
    if (index < 0 || index >= Count()) {
        return nullptr;
    }
    TImagePanel* panel = items_[static_cast<size_t>(index)];
    items_.erase(items_.begin() + index);
    Renumber();
    Arrange();
    return panel;
}

TImagePanel* TImagePanelList::Remove(TImagePanel* panel) { return Extract(IndexOf(panel)); }

void TImagePanelList::Delete(TImagePanel* panel)
{
    Remove(panel);
    // The panel is freed whether or not it was in the list.
    delete panel;
}

void TImagePanelList::Clear()
{
    // The list is empty before the first panel goes, so nothing can reach a freed panel through it.
    std::vector<TImagePanel*> panels;
    panels.swap(items_);
    for (TImagePanel* panel : panels) {
        delete panel;
    }
    UpdateExtent();
}

void TImagePanelList::Renumber()
{
    for (int i = 0; i < Count(); ++i) {
        items_[static_cast<size_t>(i)]->SetNumber(i);
    }
}

// The panels live on the strip's scrolled page, which moves as a whole when the strip scrolls;
// stacking them from the page's top is stacking them from the scrolled top of the strip.
void TImagePanelList::Arrange()
{
    int top = 0;
    for (TImagePanel* panel : items_) {
        // Panels already in place are not moved, which avoids needless geometry changes.
        if (panel->y() != top) {
            panel->move(panel->x(), top);
        }
        top += panel->height();
    }
    UpdateExtent();
}

void TImagePanelList::UpdateExtent()
{
    if (scrollBox_ == nullptr || scrollBox_->widget() == nullptr) {
        return;
    }
    int width = 0;
    int height = 0;
    for (const TImagePanel* panel : items_) {
        // Three panels at x 0, 200 wide and 120 high, give a 200 x 360 page.
        width = std::max(width, panel->x() + panel->width());
        height = std::max(height, panel->y() + panel->height());
    }
    QWidget* page = scrollBox_->widget();
    if (page->size() != QSize(width, height)) {
        page->resize(width, height);
    }
}
