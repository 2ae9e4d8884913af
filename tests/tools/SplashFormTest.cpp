// The title window and the About box.

#include "editor/MainFormUnit.h"
#include "platform/ui/TShape.h"
#include "tests/support/ui/ScriptedDialogs.h"
#include "tests/support/ui/TestConfigDir.h"
#include "tests/tools/DialogDriver.h"
#include "tools/AboutFormUnit.h"
#include "tools/SplashFormUnit.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

// Qt Test cases for the title window and the About box; each slot builds its own window, so no
// state carries over from one case to the next.
class SplashFormTest : public QObject {
    Q_OBJECT

private:
    // Shows the window the way start-up does and waits until the window system exposes it; a null
    // result makes the caller's QVERIFY(splash) fail instead of testing a window that was never
    // drawn.
    std::unique_ptr<TSplashForm> ShownSplash()
    {
        auto splash = std::make_unique<TSplashForm>();
        splash->ShowAtStart();
        if (!QTest::qWaitForWindowExposed(splash.get())) {
            return nullptr;
        }
        return splash;
    }

private slots:
    // Checks the layout without showing the window, so the timer must still be stopped:
    // constructing the form alone must not start the countdown.
    void titleWindowContent()
    {
        TSplashForm splash;
        QCOMPARE(splash.size(), QSize(378, 220));
        QVERIFY(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(splash.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(splash.palette().color(QPalette::Window), QColor(Qt::white));
        QCOMPARE(splash.Shape1->geometry(), QRect(0, 0, 378, 220));
        QCOMPARE(splash.Shape1->BrushColor(), TColor{0xFFFFFF});
        QCOMPARE(splash.Label1->text(), QString("Flipvane"));
        QCOMPARE(splash.Label1->pos(), QPoint(160, 8));
        QCOMPARE(splash.Label1->font().pixelSize(), 16);
        QVERIFY(splash.Label1->font().bold());
        QVERIFY(splash.Label1->font().italic());
        QCOMPARE(splash.Label3->text(), QString("Version 1.3"));
        QCOMPARE(splash.Label3->pos(), QPoint(160, 32));
        QCOMPARE(splash.PLogos->geometry(), QRect(8, 8, 100, 202));
        QVERIFY(splash.AppLogo->parentWidget() == splash.PLogos);
        QVERIFY(!splash.AppLogo->pixmap().isNull());
        QVERIFY(!splash.windowIcon().isNull());
        // 5000 ms is the five seconds the title window stays up once its timer is started.
        QCOMPARE(splash.SplashTimer->interval(), 5000);
        QVERIFY(!splash.SplashTimer->isActive());
    }

    void shownCentredInFront()
    {
        auto splash = ShownSplash();
        QVERIFY(splash);
        QVERIFY(splash->isVisible());
        QVERIFY(!splash->isModal());
        // The available geometry leaves out panels such as a taskbar, so the window is centred in
        // the usable area.
        const QRect screen = splash->screen()->availableGeometry();
        // One pixel of slack on each axis allows for integer halving of an odd difference in size.
        QVERIFY(qAbs(splash->geometry().center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(splash->geometry().center().y() - screen.center().y()) <= 1);
        // Its text is drawn before the event loop runs.
        const QImage shot = splash->grab().toImage();
        QCOMPARE(QColor(shot.pixel(0, 0)), QColor(Qt::black));   // the thin outline
        // x 150 lies right of the logo panel (8 to 108) and left of the text column at 160, so the
        // pixel shows the white background.
        QCOMPARE(QColor(shot.pixel(150, 150)), QColor(Qt::white));
    }

    void closesWhenTheTimerFires()
    {
        auto splash = ShownSplash();
        QVERIFY(splash);
        // Started by hand, so the test decides when the countdown begins.
        splash->SplashTimer->start();
        // Nothing happens long before the five seconds are up.
        QTest::qWait(300);
        // After 300 ms of a 5000 ms interval, the window must still be up and the timer still
        // counting.
        QVERIFY(splash->isVisible());
        QVERIFY(splash->SplashTimer->isActive());

        // The same timer, run short: it hides the window (which lives on) and stops.
        splash->SplashTimer->setInterval(20);
        splash->SplashTimer->start();
        // QTRY_VERIFY keeps the event loop running while it retries, which lets the 20 ms timeout
        // be delivered.
        QTRY_VERIFY(splash->isHidden());
        QVERIFY(!splash->SplashTimer->isActive());
    }

    // Each row names a child by object name and says whether a press on it hides the window: the
    // background and labels close it, the logo panel and logo do not.
    void closesOnAPressOnItsBackgroundOrText_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("closes");
        QTest::newRow("background") << "Shape1" << true;
        QTest::newRow("product-name") << "Label1" << true;
        QTest::newRow("version") << "Label3" << true;
        QTest::newRow("description") << "Label2" << true;
        QTest::newRow("logo-panel") << "PLogos" << false;
        QTest::newRow("logo") << "AppLogo" << false;
    }

    void closesOnAPressOnItsBackgroundOrText()
    {
        QFETCH(QString, control);
        QFETCH(bool, closes);
        auto splash = ShownSplash();
        QVERIFY(splash);
        // Controls are found by object name, so renaming one in the form makes this lookup return
        // null and the row fail.
        auto* target = splash->findChild<QWidget*>(control);
        QVERIFY(target != nullptr);
        // The point (3, 3) is near the top-left corner of every control listed, so it lies inside
        // each of them; the state is read straight after the press, with no release.
        QTest::mousePress(target, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(splash->isHidden(), closes);
    }

    // Only Escape closes the window; Enter, Space, a letter, F1 and a lone Alt must leave it open.
    void closesOnEscOnly_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("closes");
        QTest::newRow("escape") << int(Qt::Key_Escape) << true;
        QTest::newRow("enter") << int(Qt::Key_Return) << false;
        QTest::newRow("space") << int(Qt::Key_Space) << false;
        QTest::newRow("letter") << int(Qt::Key_A) << false;
        QTest::newRow("f1") << int(Qt::Key_F1) << false;
        QTest::newRow("alt") << int(Qt::Key_Alt) << false;
    }

    void closesOnEscOnly()
    {
        QFETCH(int, key);
        QFETCH(bool, closes);
        auto splash = ShownSplash();
        QVERIFY(splash);
        // The key is stored as an int in the data table and cast back to Qt::Key here.
        QTest::keyClick(splash.get(), Qt::Key(key));
        QCOMPARE(splash->isHidden(), closes);
    }

    // The About box reuses the title window's labels but has a caption bar, the licence label, an
    // OK button and a client height of 231 instead of 220.
    void aboutBoxContent()
    {
        TAboutForm about;
        auto* licence = about.findChild<QLabel*>("LicenceLabel");
        QVERIFY(licence != nullptr);
        QVERIFY(licence->text().contains("GPL-3.0-or-later"));
        QCOMPARE(about.windowTitle(), QString("About"));
        QCOMPARE(about.size(), QSize(378, 231));
        QVERIFY(!about.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(about.windowFlags().testFlag(Qt::WindowTitleHint));
        QCOMPARE(about.Label1->text(), QString("Flipvane"));
        QCOMPARE(about.Label3->text(), QString("Version 1.3"));
        QCOMPARE(about.Button1->text(), QString("OK"));
        QCOMPARE(about.Button1->geometry(), QRect(240, 200, 75, 25));
        // Equal minimum and maximum sizes keep the user from resizing the box.
        QCOMPARE(about.minimumSize(), about.maximumSize());
    }

    // The About box carries the same timer as the title window but must never start it.
    void aboutBoxNeverClosesByItself()
    {
        TAboutForm about;
        // Were its timer ever started, it would fire at once.
        about.SplashTimer->setInterval(1);
        bool openLater = false;
        bool timerActive = true;
        // exec() blocks, so the checks and the OK click run in the second callback while the box
        // is open; Button1 is connected to accept(), so exec() returns Accepted.
        const int result = RunModal(about, [&] { return about.exec(); }, [&] {
            QTest::qWait(300);
            openLater = about.isVisible();
            timerActive = about.SplashTimer->isActive();
            about.Button1->click();
        });
        QVERIFY(openLater);
        QVERIFY(!timerActive);
        QCOMPARE(result, int(QDialog::Accepted));
    }

    // Each row is one way to close the box: the OK button, Enter (OK is the default button),
    // Escape, a press on the background and a press on the text.
    void aboutBoxCloses_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("ok") << "ok";
        QTest::newRow("enter") << "enter";
        QTest::newRow("escape") << "escape";
        QTest::newRow("background") << "background";
        QTest::newRow("text") << "text";
    }

    void aboutBoxCloses()
    {
        QFETCH(QString, how);
        TAboutForm about;
        bool closed = false;
        RunModal(about, [&] { return about.exec(); }, [&] {
            if (how == "ok") {
                QTest::mouseClick(about.Button1, Qt::LeftButton);
            } else if (how == "enter") {
                QTest::keyClick(&about, Qt::Key_Return);
            } else if (how == "escape") {
                QTest::keyClick(&about, Qt::Key_Escape);
            } else if (how == "background") {
                QTest::mousePress(about.Shape1, Qt::LeftButton, {}, QPoint(200, 150));
            } else {
                QTest::mousePress(about.Label1, Qt::LeftButton);
            }
            // The box is checked inside the callback, right after the input, so it must hide at
            // once rather than after further events.
            closed = about.isHidden();
        });
        QVERIFY(closed);
    }

    // The box made by AboutBox with the form as owner is the one the menu shows, and it is
    // destroyed along with the form.
    void aboutMenuShowsTheAboutBoxModally()
    {
        TestConfigDir configDir;
        {
            TMainForm form;
            TAboutForm& about = AboutBox(&form);
            bool modal = false;
            // The menu action stands in for exec(); its return value is not checked.
            RunModal(about, [&] { form.AboutMenu->trigger(); return 0; }, [&] {
                modal = about.isModal() && about.isVisible();
                about.Button1->click();
            });
            QVERIFY(modal);
            // AboutBox stored the instance it made in the shared AboutForm pointer.
            QCOMPARE(AboutForm.data(), &about);
            QCOMPARE(about.parentWidget(), &form);
        }
        // QPointer becomes null when its object is destroyed; here that happens as the form
        // deletes its child at the end of the block.
        QVERIFY(AboutForm.isNull());
    }
};

// QTEST_MAIN supplies main(), which creates the application object and runs every private slot,
// feeding each one the rows of its _data function.
QTEST_MAIN(SplashFormTest)
#include "SplashFormTest.moc"
