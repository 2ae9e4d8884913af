#pragma once

#include <cstddef>
#include <vector>

class QScrollArea;
class TImagePanel;

// The panels of the frame strip in strip order, which is always the order of the frames in the
// document. The list owns the panels and stacks them, touching, from the top of the strip.
class TImagePanelList {
public:
    explicit TImagePanelList(QScrollArea* scrollBox);
    ~TImagePanelList();
    TImagePanelList(const TImagePanelList&) = delete;
    TImagePanelList& operator=(const TImagePanelList&) = delete;

    QScrollArea* ScrollBox() const { return scrollBox_; }
    int Count() const { return static_cast<int>(items_.size()); }
    // The caller passes a valid index.
    TImagePanel* PanelAt(int index) const { return items_[static_cast<size_t>(index)]; }
    const std::vector<TImagePanel*>& Items() const { return items_; }

    // Appends a panel below the last one.
    void Add(TImagePanel* panel);
    void Insert(TImagePanel* panel, int index);
    // Puts the panels, in their order, from the index on (at the end when the index is past it).
    void InsertRange(const std::vector<TImagePanel*>& panels, int index);
    int IndexOf(const TImagePanel* panel) const;
    // Takes a panel out without freeing it; nullptr for an index outside the list.
    TImagePanel* Extract(int index);
    TImagePanel* Remove(TImagePanel* panel);
    // Takes the panel out and frees it.
    void Delete(TImagePanel* panel);
    // Frees every panel.
    void Clear();
    // Each panel shows its index.
    void Renumber();
    // Stacks the panels from the top of the strip, without gaps.
    void Arrange();
    // The strip's scrollable area follows the panels: as tall as all of them, as wide as the
    // widest.
    void UpdateExtent();

private:
    QScrollArea* scrollBox_;
    std::vector<TImagePanel*> items_;
};
