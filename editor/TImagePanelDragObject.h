#pragma once

class TImagePanel;

// What is being dragged inside the window. The drop targets look at its class to decide whether
// they accept it, as in-window drag and drop does.
class TDragObject {
public:
    explicit TDragObject(TImagePanel* control) : control_(control) {}
    virtual ~TDragObject() = default;
    TDragObject(const TDragObject&) = delete;
    TDragObject& operator=(const TDragObject&) = delete;

    // The control the drag started from.
    TImagePanel* Control() const { return control_; }

private:
    TImagePanel* control_;
};

// Marks a drag as a drag of frame panels: only these reorder the strip.
class TImagePanelDragObject : public TDragObject {
public:
    using TDragObject::TDragObject;
};
