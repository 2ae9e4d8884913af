#pragma once

#include <QWidget>

// The line that shows, while frame panels are dragged, where they will go: a horizontal line with
// a short tick at each end, across the strip's window. It lies over the strip and lets the mouse
// through, so drawing and removing it never disturbs the panels under it.
class TDropMark : public QWidget {
    Q_OBJECT
public:
    // Lies over the given window of the strip.
    explicit TDropMark(QWidget* stripWindow);

    static constexpr int PenWidth = 2;
    static constexpr int EndInset = 4;

    // Shows the mark at y in the strip window's coordinates.
    void ShowAt(int y);
    // The y the mark is shown at (meaningful while it is visible).
    int MarkY() const { return markY_; }

    // The colour of the mark on a strip of the given colour: the highlight colour, unless the
    // strip is too close to it to tell them apart; then black or white, whichever stands out.
    static QColor MarkColorOn(const QColor& strip, const QColor& highlight);
    // How far apart (red, green and blue differences added) the mark and the strip always are.
    static constexpr int MinimumContrast = 160;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int markY_ = 0;
};
