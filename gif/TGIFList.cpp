#include "gif/TGIFList.h"

#include "gif/TGIFImage.h"
#include "gif/TGIFItem.h"
#include "platform/Exceptions.h"

#include <algorithm>

namespace {

[[noreturn]] void IndexError(int index)
{
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace

TGIFList::~TGIFList()
{
    ClearItems();
}

TGIFItem* TGIFList::ItemAt(int index) const
{
    if (index < 0 || index >= ItemCount()) {
        IndexError(index);
    }
    return items_[static_cast<size_t>(index)];
}

int TGIFList::AppendItem(TGIFItem* item)
{
    items_.push_back(item);
    return ItemCount() - 1;
}

void TGIFList::InsertItem(int index, TGIFItem* item)
{
    if (index < 0 || index > ItemCount()) {
        IndexError(index);
    }
    items_.insert(items_.begin() + index, item);
}

void TGIFList::DeleteItem(int index)
{
    TGIFItem* item = ItemAt(index);
    // Out of the list first: a frame or extension that is destroyed removes itself from its list,
    // and must not find itself there any more.
    items_.erase(items_.begin() + index);
    delete item;
}

int TGIFList::RemoveItem(TGIFItem* item)
{
    const int index = IndexOfItem(item);
    if (index >= 0) {
        items_.erase(items_.begin() + index);
    }
    return index;
}

int TGIFList::IndexOfItem(const TGIFItem* item) const
{
    const auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TGIFList::ClearItems()
{
    // Out of the list all at once, then freed in order: taken out one by one, each would close
    // the gap it leaves and look for itself in the rest as it goes, which makes clearing an
    // animation of many frames quadratic.
    std::vector<TGIFItem*> items;
    items.swap(items_);
    for (TGIFItem* item : items) {
        delete item;
    }
}

void TGIFList::ReportWarning(uint8_t severity, const std::string& message)
{
    if (ownerImage_ != nullptr) {
        ownerImage_->ReportWarning(this, severity, message);
    }
}

void TGIFList::SaveToStream(TStream& stream)
{
    for (TGIFItem* item : items_) {
        item->SaveToStream(stream);
    }
}
