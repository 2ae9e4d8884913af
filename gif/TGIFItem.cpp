/*
 * Passes an item's warnings on to its document; an item without one drops them.
 */
#include "gif/TGIFItem.h"

#include "gif/TGIFImage.h"

void TGIFItem::ReportWarning(uint8_t severity, const std::string& message)
{
    if (ownerImage_ != nullptr) {
        ownerImage_->ReportWarning(this, severity, message);
    }
}
