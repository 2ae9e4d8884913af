#include "tools/SplashFormUnit.h"

#include "platform/ui/Resources.h"
#include "platform/ui/TShape.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QTimer>

QPointer<TSplashForm> SplashForm;

namespace {

constexpr int ClientWidth = 378;
constexpr int SplashClientHeight = 220;
constexpr int SplashInterval = 5000;
constexpr int LogoSize = 96;

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    return label;
}

QPalette WhitePalette(QPalette palette)
{
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, QColor(0x20, 0x20, 0x20));
    return palette;
}

}  // namespace

TSplashForm::TSplashForm(QWidget* parent)
    : TSplashForm(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint, SplashClientHeight)
{
    setObjectName("SplashForm");
    setWindowTitle("Flipvane");
}

TSplashForm::TSplashForm(QWidget* parent, Qt::WindowFlags flags, int clientHeight) : QDialog(parent, flags)
{
    InitEditorResources();
    setWindowIcon(QIcon(":/flipvane.svg"));
    setPalette(WhitePalette(palette()));
    setAutoFillBackground(true);
    setFixedSize(ClientWidth, clientHeight);
    // The labels and the logo take no focus, so key presses come to the window itself.
    setFocusPolicy(Qt::StrongFocus);
    CreateControls(clientHeight);

    // Stopped until start-up starts it; the About box never does.
    SplashTimer = new QTimer(this);
    SplashTimer->setObjectName("SplashTimer");
    SplashTimer->setInterval(SplashInterval);
    SplashTimer->setSingleShot(true);
    connect(SplashTimer, &QTimer::timeout, this, [this] { SplashTimerTimer(); });
}

void TSplashForm::CreateControls(int clientHeight)
{
    Shape1 = new TShape(this);
    Shape1->setObjectName("Shape1");
    Shape1->setGeometry(0, 0, ClientWidth, clientHeight);
    Shape1->SetBrushColor(0xFFFFFF);
    Shape1->OnMouseDown = [this](Qt::MouseButton, QPoint) { FormMouseDown(); };

    PLogos = new QWidget(this);
    PLogos->setObjectName("PLogos");
    PLogos->setGeometry(8, 8, 100, 202);
    PLogos->setPalette(WhitePalette(PLogos->palette()));
    PLogos->setAutoFillBackground(true);
    // A press on the logo is not a press on the window: it stays where it is.
    PLogos->setAttribute(Qt::WA_NoMousePropagation);

    AppLogo = new QLabel(PLogos);
    AppLogo->setObjectName("AppLogo");
    AppLogo->setGeometry((100 - LogoSize) / 2, (202 - LogoSize) / 2, LogoSize, LogoSize);
    const qreal scale = qApp != nullptr ? qApp->devicePixelRatio() : 1.0;
    QPixmap logo = QIcon(":/flipvane.svg").pixmap(QSize(LogoSize, LogoSize), scale);
    AppLogo->setPixmap(logo);
    AppLogo->setScaledContents(true);
    AppLogo->setAttribute(Qt::WA_TransparentForMouseEvents);

    Label1 = NewLabel(this, "Label1", "Flipvane", QRect(160, 8, 200, 22));
    QFont title("Arial");
    title.setPixelSize(16);
    title.setBold(true);
    title.setItalic(true);
    Label1->setFont(title);

    Label3 = NewLabel(this, "Label3", "Version 1.3", QRect(160, 32, 200, 18));

    // A thin rule in the logo's blue between the name and the description; presses go through
    // to the background.
    auto* rule = new QWidget(this);
    rule->setObjectName("Rule");
    rule->setGeometry(160, 56, 200, 2);
    QPalette blue = rule->palette();
    blue.setColor(QPalette::Window, QColor(0x1d, 0x5f, 0xc2));
    rule->setPalette(blue);
    rule->setAutoFillBackground(true);
    rule->setAttribute(Qt::WA_TransparentForMouseEvents);

    Label2 = NewLabel(this, "Label2",
                      "An editor for animated GIF pictures: build, time, preview and optimise your animations.",
                      QRect(160, 68, 206, 80));
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label2->setWordWrap(true);
    QPalette quiet = Label2->palette();
    quiet.setColor(QPalette::WindowText, QColor(0x55, 0x5f, 0x6d));
    Label2->setPalette(quiet);

    for (QLabel* label : {Label1, Label2, Label3}) {
        label->installEventFilter(this);
    }
}

void TSplashForm::ShowAtStart()
{
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    activateWindow();
    // Drawn now: the main window and the dialogs are built before the event loop runs.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TSplashForm::SplashTimerTimer()
{
    close();
    SplashTimer->stop();
}

void TSplashForm::FormMouseDown()
{
    close();
}

void TSplashForm::FormKeyDown(int key)
{
    if (key == Qt::Key_Escape) {
        close();
    }
}

// Keys reach the window before its controls; only Esc means anything here. The About box's
// Enter still presses its default button through the dialog's own handling.
void TSplashForm::keyPressEvent(QKeyEvent* event)
{
    FormKeyDown(event->key());
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TSplashForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && (watched == Label1 || watched == Label2 || watched == Label3)) {
        FormMouseDown();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
