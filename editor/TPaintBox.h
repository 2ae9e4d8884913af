#pragma once

#include <QWidget>

#include <functional>

class QPainter;

// A plain area whose owner draws it and reacts to its clicks. Tag tells boxes of one kind apart.
class TPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPaintBox(QWidget* parent = nullptr) : QWidget(parent) {}

    int Tag = 0;
    std::function<void(TPaintBox*, QPainter&)> OnPaint;
    std::function<void(TPaintBox*)> OnClick;
    std::function<void(TPaintBox*)> OnDblClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
