#pragma once

#include <QTimer>
#include <QWidget>

#include <functional>

class QLineEdit;

enum class TUDBtnType { btNext, btPrev };

// A pair of small arrows that keeps its own position within a range. A click raises OnClick only
// when it moves the position, so the arrows stop at the ends of the range; holding an arrow
// repeats. The arrows never touch any text: the window decides what a click does.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    explicit TUpDown(QWidget* parent = nullptr);

    int Min() const { return min_; }
    int Max() const { return max_; }
    int Position() const { return position_; }
    int Increment() const { return increment_; }
    void SetRange(int min, int max);
    void SetPosition(int position);  // clamped to the range, raises nothing
    void SetIncrement(int increment) { increment_ = increment; }

    // Moves one step as a press on an arrow does.
    void Step(TUDBtnType button);

    std::function<void(TUDBtnType)> OnClick;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Part { None, Up, Down };
    Part PartAt(const QPoint& point) const;
    QRect PartRect(Part part) const;
    void Repeat();
    void FollowEdit();

    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
    int increment_ = 1;
    Part pressed_ = Part::None;
    Part hovered_ = Part::None;
    QTimer repeatTimer_;

    friend void EmbedUpDown(TUpDown* upDown, QLineEdit* edit);
};

// Puts the arrows inside the right end of the edit box and keeps the text out from under them:
// the edit's right text margin becomes the arrows' width plus 2 pixels.
void EmbedUpDown(TUpDown* upDown, QLineEdit* edit);
