#pragma once

#include <QDialog>
#include <QPointer>

class QKeyEvent;
class QLabel;
class QTimer;
class QWidget;
class TShape;

// The title window: the product name, its version and the logo in a white borderless window that
// stays on top while the program starts and goes away by itself after five seconds, or at once on
// a click on its background or text, or on Esc. Closing only hides it; start-up frees it at the
// end of the run.
class TSplashForm : public QDialog {
    Q_OBJECT
public:
    explicit TSplashForm(QWidget* parent = nullptr);

    TShape* Shape1 = nullptr;   // white background with a thin black outline, the whole window
    QLabel* Label1 = nullptr;   // "Flipvane"
    QLabel* Label2 = nullptr;   // what the program is for
    QLabel* Label3 = nullptr;   // "Version 1.3"
    QWidget* PLogos = nullptr;  // white panel holding the logo; presses on it do nothing
    QLabel* AppLogo = nullptr;
    QTimer* SplashTimer = nullptr;  // 5000 ms, started by start-up once every window exists

    // Shows the window at once, in front of everything, centred on the screen.
    void ShowAtStart();

    void SplashTimerTimer();
    void FormMouseDown();
    void FormKeyDown(int key);

protected:
    // For the About box, which is the same window with a caption bar and a button.
    TSplashForm(QWidget* parent, Qt::WindowFlags flags, int clientHeight);

    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls(int clientHeight);
};

// The title window shown while the program starts; empty when it is not shown.
extern QPointer<TSplashForm> SplashForm;
