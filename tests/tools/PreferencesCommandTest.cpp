// "Preferences . . ." in the main window: the settings go into the dialog and come back on OK
// only, and a new strip colour shows at once.

#include "editor/ListBgColor.h"
#include "editor/MainFormUnit.h"
#include "platform/ui/TShape.h"
#include "tests/support/ui/ScriptedDialogs.h"
#include "tests/support/ui/TestConfigDir.h"
#include "tests/tools/DialogDriver.h"
#include "tools/OptionsFormUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Written to default.cfg before each test, as CRLF-separated key=value lines. ListBgColor=32768 is
// 0x008000, the green that newStripColourShowsAtOnce expects before any change.
const char* const SettingsFile =
    "Left=40\r\nTop=50\r\nWidth=700\r\nHeight=520\r\nWindowState=0\r\nPreviewHeight=110\r\n"
    "Color0=255\r\nColor1=65280\r\nColor2=16711680\r\nColor3=8421504\r\nInsertMode=SCALE\r\n"
    "Reduction=NETSCAPE\r\nWinPalette=NO\r\nComment=from the file\r\nDefaultDelay=25\r\n"
    "ListBgColor=32768\r\nShowSplash=NO\r\n";

QColor StripColor(const TMainForm& form)
{
    // The strip colour is the Window role of the ImagesScrollBox viewport's palette.
    return form.ImagesScrollBox->viewport()->palette().color(QPalette::Window);
}

// Runs "Preferences . . ." through its menu item with whileOpen acting on the dialog.
template <typename WhileOpen>
void RunPreferences(TMainForm& form, WhileOpen whileOpen)
{
    // The menu action runs the dialog as the modal call. 0 is only a return value for RunModal,
    // and whileOpen is copied into the lambda that acts on the open dialog.
    TOptionsForm& dialog = OptionsDialog(&form);
    RunModal(dialog, [&] { form.PreferencesMenu->trigger(); return 0; }, [&dialog, whileOpen] { whileOpen(dialog); });
}

}  // namespace

class PreferencesCommandTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestConfigDir> configDir;

    QString ConfigPath() const { return configDir->filePath("default.cfg"); }

    void WriteConfig(const QByteArray& text)
    {
        QFile file(ConfigPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QByteArray ReadConfig() const
    {
        QFile file(ConfigPath());
        // A missing or unreadable file gives an empty array, so a comparison against it fails
        // instead of throwing.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void init()
    {
        // A fresh temporary config directory for each test.
        configDir = std::make_unique<TestConfigDir>();
        QVERIFY(configDir->isValid());
        // Differs from the file's 32768, so the checks that expect 32768 show that the window took
        // the colour from the file.
        ListBgColor = 0xFF8080;
        WriteConfig(SettingsFile);
    }

    void cleanup()
    {
        configDir.reset();
    }

    void dialogShowsTheWindowsSettings()
    {
        ScriptedDialogs dialogs;
        TMainForm form;
        bool scale = false, netscape = false, paletteChecked = true, paletteEnabled = true, splash = true;
        QString comment, delay;
        TColor strip = 0;
        RunPreferences(form, [&](TOptionsForm& d) {
            scale = d.ScaleRadio->isChecked();
            netscape = d.NetscapeRadio->isChecked();
            paletteChecked = d.WinPaletteCheck->isChecked();
            paletteEnabled = d.WinPaletteCheck->isEnabled();
            splash = d.ShowSplashCheck->isChecked();
            comment = d.CommentEdit->text();
            delay = d.DelayEdit->text();
            strip = d.BgShape->BrushColor();
            d.Button2->click();
        });
        QVERIFY(scale);
        QVERIFY(netscape);
        QVERIFY(!paletteChecked);
        // NETSCAPE in the file greys the palette check box as well as clearing its mark.
        QVERIFY(!paletteEnabled);
        QVERIFY(!splash);
        QCOMPARE(comment, QString("from the file"));
        QCOMPARE(delay, QString("25"));
        QCOMPARE(strip, TColor{32768});
    }

    void okMovesEverySettingOutAndTheFileIsWrittenOnlyAtExit()
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerColor(0x123456);
        auto form = std::make_unique<TMainForm>();
        RunPreferences(*form, [&](TOptionsForm& d) {
            d.IncRadio->setChecked(true);
            d.StuckyRadio->setChecked(true);
            d.WinPaletteCheck->setChecked(true);
            d.CommentEdit->setText("new default");
            d.DelayEdit->setText("40");
            d.ShowSplashCheck->setChecked(true);
            d.SpeedButton1->click();
            d.Button1->click();
        });
        QCOMPARE(form->InsertMode, std::string("INCREASE"));
        QCOMPARE(form->Reduction, std::string("STUCKI"));
        QCOMPARE(form->WinPalette, std::string("YES"));
        QCOMPARE(form->Comment, std::string("new default"));
        QCOMPARE(form->DefaultDelay, 40);
        QVERIFY(form->ShowSplash);
        QCOMPARE(ListBgColor, TColor{0x123456});
        QCOMPARE(dialogs.messages.size(), size_t{0});

        // Nothing on disk yet; the window writes the settings when it goes.
        QCOMPARE(ReadConfig(), QByteArray(SettingsFile));
        form.reset();
        const QByteArray written = ReadConfig();
        // 1193046 is 0x123456 in decimal, the colour the scripted colour dialog returned.
        const QByteArray settings = "\r\nInsertMode=INCREASE\r\nReduction=STUCKI\r\nWinPalette=YES\r\n"
                                    "Comment=new default\r\nDefaultDelay=40\r\nListBgColor=1193046\r\nShowSplash=YES\r\n";
        QVERIFY2(written.endsWith(settings), written.constData());
    }

    void cancelChangesNothingNotEvenTheStripColour()
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerColor(0x123456);
        TMainForm form;
        const QColor before = StripColor(form);
        RunPreferences(form, [&](TOptionsForm& d) {
            d.AskRadio->setChecked(true);
            d.NearestRadio->setChecked(true);
            d.WinPaletteCheck->setChecked(true);
            d.CommentEdit->setText("cancelled");
            d.DelayEdit->setText("99");
            d.ShowSplashCheck->setChecked(true);
            // Calls the shape's press handler directly; colorRequests below confirms that the
            // colour dialog was opened once.
            d.BgShape->OnMouseDown(Qt::LeftButton, QPoint());
            d.Button2->click();
        });
        QCOMPARE(form.InsertMode, std::string("SCALE"));
        QCOMPARE(form.Reduction, std::string("NETSCAPE"));
        QCOMPARE(form.WinPalette, std::string("NO"));
        QCOMPARE(form.Comment, std::string("from the file"));
        QCOMPARE(form.DefaultDelay, 25);
        QVERIFY(!form.ShowSplash);
        // Neither the global colour nor the strip's palette takes the picked colour when the
        // dialog is cancelled.
        QCOMPARE(ListBgColor, TColor{32768});
        QCOMPARE(StripColor(form), before);
        QCOMPARE(dialogs.colorRequests, 1);
    }

    void newStripColourShowsAtOnce()
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerColor(0x0000FF);  // red
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(StripColor(form), QColor(0, 128, 0));
        RunPreferences(form, [&](TOptionsForm& d) {
            d.SpeedButton1->click();
            d.Button1->click();
        });
        QCOMPARE(ListBgColor, TColor{0x0000FF});
        // TColor 0x0000FF shows as QColor(255, 0, 0), so the low byte of a TColor is red.
        QCOMPARE(StripColor(form), QColor(255, 0, 0));
        // What the user sees: the strip's visible background is painted in the new colour.
        QWidget* viewport = form.ImagesScrollBox->viewport();
        const QImage shot = viewport->grab().toImage();
        // Samples a pixel 3 in from the bottom-right corner of the grabbed viewport, which checks
        // the painted result and not just the palette.
        QCOMPARE(QColor(shot.pixel(shot.width() - 3, shot.height() - 3)), QColor(255, 0, 0));
    }

    void refusedDelayKeepsTheDialogOpenAndTheOldDelay()
    {
        ScriptedDialogs dialogs;
        TMainForm form;
        bool openAfterOk = false;
        RunPreferences(form, [&](TOptionsForm& d) {
            d.DelayEdit->setText("-5");
            d.Button1->click();
            openAfterOk = d.isVisible();
            d.Button2->click();
        });
        QVERIFY(openAfterOk);
        // The refused delay leaves the window's delay at the file's 25.
        QCOMPARE(form.DefaultDelay, 25);
        QCOMPARE(dialogs.messages.size(), size_t{1});
        QCOMPARE(dialogs.messages[0].Text,
                 std::string("Incorrect default delay value. It must be valid positive integer value."));
    }

    void dialogIsMadeOnceAndBelongsToTheWindow()
    {
        ScriptedDialogs dialogs;
        TMainForm form;
        TOptionsForm* first = nullptr;
        RunPreferences(form, [&](TOptionsForm& d) {
            first = &d;
            d.Button2->click();
        });
        RunPreferences(form, [&](TOptionsForm& d) { d.Button2->click(); });
        // Both runs use the same dialog, held in OptionsForm. Its parent is the main window, and
        // it blocks only that window.
        QCOMPARE(OptionsForm.data(), first);
        QCOMPARE(first->parentWidget(), &form);
        QCOMPARE(first->windowModality(), Qt::WindowModal);
    }
};

QTEST_MAIN(PreferencesCommandTest)
#include "PreferencesCommandTest.moc"
