#pragma once

#include "platform/TPersistent.h"

#include <cstdint>
#include <string>
#include <vector>

class TGIFImage;
class TGIFItem;
class TStream;

// An owning list of stream items. Items are handed over as raw pointers and freed by the list
// (DeleteItem, ClearItems, destruction); RemoveItem gives one back without freeing it. Frames are
// moved by RemoveItem followed by InsertItem.
class TGIFList : public TPersistent {
public:
    explicit TGIFList(TGIFImage* ownerImage) : ownerImage_(ownerImage) {}
    ~TGIFList() override;
    const char* ClassName() const override { return "TGIFList"; }

    TGIFImage* OwnerImage() const { return ownerImage_; }

    int ItemCount() const { return static_cast<int>(items_.size()); }
    TGIFItem* ItemAt(int index) const;
    int AppendItem(TGIFItem* item);
    void InsertItem(int index, TGIFItem* item);
    void DeleteItem(int index);
    int RemoveItem(TGIFItem* item);
    int IndexOfItem(const TGIFItem* item) const;
    void ClearItems();

    // Forwards to the document with the list as sender.
    virtual void ReportWarning(uint8_t severity, const std::string& message);
    // Every item in list order.
    virtual void SaveToStream(TStream& stream);
    virtual void LoadFromStream(TStream& stream, TObject* parent) = 0;

private:
    TGIFImage* ownerImage_;
    std::vector<TGIFItem*> items_;
};
