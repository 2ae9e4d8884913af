/*
 * Qt Test suite for TOptionsForm, the preferences dialog. It checks the captions, object names and
 * layout of the controls. LoadSettings must copy a TPreferences into the controls and
 * StoreSettings must copy them back, including unknown values and the enabled state that the
 * colour reduction choice gives the palette check box and quality slider. Execute must write the
 * settings only when OK is pressed with a valid default delay, and leave them untouched on any
 * kind of cancel. ScriptedDialogs answers the message and colour dialogs, RunModal drives the
 * modal loop while a lambda acts on the open dialog, and cleanup resets the help state after each
 * test.
 */
#include "tools/OptionsFormUnit.h"

#include "platform/ui/TShape.h"
#include "tests/support/ui/ScriptedDialogs.h"
#include "tests/tools/DialogDriver.h"
#include "tools/HelpLauncher.h"
#include "tools/THelpViewer.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include <memory>

// Lets TPreferences be a column type in QTest::addColumn, which
// everyControlMovesOutToTheSettings_data needs.
Q_DECLARE_METATYPE(TPreferences)

namespace {

// Remembers the colour the colour dialog was opened with.
class RecordingDialogs : public ScriptedDialogs {
public:
    // Pushes the incoming colour before delegating, so presets lists, in call order, the colour
    // each colour dialog opened with, while the scripted answer still comes from the base class.
    bool PickColor(TColor& color) override
    {
        presets.push_back(color);
        return ScriptedDialogs::PickColor(color);
    }
    std::vector<TColor> presets;
};

// Gives every field but Quality a value to check against. Quality stays at the TPreferences
// default, so ExpectSame on a Sample round trip also checks that Quality survives unchanged.
TPreferences Sample()
{
    TPreferences p;
    p.InsertMode = "SCALE";
    p.Reduction = "STUCKI";
    p.WinPalette = "NO";
    p.Comment = "made with = care";
    p.DefaultDelay = 35;
    p.ListBgColor = 0x336699;
    p.ShowSplash = false;
    return p;
}

// QCOMPARE returns from this helper, not from the calling test. A failure still marks the test
// failed, but the caller goes on running.
void ExpectSame(const TPreferences& expected, const TPreferences& actual)
{
    QCOMPARE(actual.InsertMode, expected.InsertMode);
    QCOMPARE(actual.Reduction, expected.Reduction);
    QCOMPARE(actual.WinPalette, expected.WinPalette);
    QCOMPARE(actual.Comment, expected.Comment);
    QCOMPARE(actual.DefaultDelay, expected.DefaultDelay);
    QCOMPARE(actual.ListBgColor, expected.ListBgColor);
    QCOMPARE(actual.ShowSplash, expected.ShowSplash);
    QCOMPARE(actual.Quality, expected.Quality);
}

// Radio buttons and check boxes answer clicks on their mark and caption, not on the empty room
// to their right that a layout may give them.
void ClickMark(QWidget* button)
{
    // x = 6 lands on the indicator itself; y is the vertical middle of the widget.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// Expected text of the delay error; the check compares it word for word with the scripted message.
const char* const DelayMessage = "Incorrect default delay value. It must be valid positive integer value.";

}  // namespace

class OptionsFormTest : public QObject {
    Q_OBJECT

private slots:
    // Help tests call InitializeHelp or InitializeHelpFrom, and that state outlives the test
    // function, so it is torn down after every test.
    void cleanup() { FinalizeHelp(); }

    void captionsAndControls()
    {
        TOptionsForm form;
        QCOMPARE(form.windowTitle(), QString("Preferences"));
        QCOMPARE(form.InsertModeGroup->title(), QString("Insert large images modes"));
        QCOMPARE(form.DefaultsGroup->title(), QString("New animation defaults"));
        QCOMPARE(form.ReductionGroup->title(), QString("Color reduction method"));
        QCOMPARE(form.EnvironmentGroup->title(), QString("Environment"));
        QCOMPARE(form.IncRadio->text(), QString("Automatically increase animation size"));
        QCOMPARE(form.ScaleRadio->text(), QString("Scale large image to fit "));
        QCOMPARE(form.AskRadio->text(), QString("Ask when inserting image"));
        QCOMPARE(form.NearestRadio->text(), QString("Nearest color"));
        QCOMPARE(form.FloydRadio->text(), QString("Floyd Steinberg"));
        QCOMPARE(form.StuckyRadio->text(), QString("Stucki"));
        QCOMPARE(form.GreyscaleRadio->text(), QString("Grey scale"));
        QCOMPARE(form.NetscapeRadio->text(), QString("Netscape palette"));
        QCOMPARE(form.WinPaletteCheck->text(), QString("Use windows palette"));
        QCOMPARE(form.SpeedButton1->text(), QString("Change"));
        QCOMPARE(form.ShowSplashCheck->text(), QString("Show title window"));
        QCOMPARE(form.Button1->text(), QString("OK"));
        QCOMPARE(form.Button2->text(), QString("Cancel"));
        QCOMPARE(form.HelpButton->text(), QString("Help"));
        QCOMPARE(form.BgShape->size(), QSize(57, 17));
        // Looks each control up by object name. Later tests use findChild with the names from
        // their data rows, so renaming a control breaks them too.
        for (const char* name : {"IncRadio", "ScaleRadio", "AskRadio", "CommentEdit", "DelayEdit", "NearestRadio",
                                 "FloydRadio", "StuckyRadio", "GreyscaleRadio", "NetscapeRadio", "WinPaletteCheck",
                                 "BgShape", "SpeedButton1", "ShowSplashCheck", "Button1", "Button2", "HelpButton"}) {
            QVERIFY2(form.findChild<QWidget*>(name) != nullptr, name);
        }
        // The labels of the two edit boxes.
        QStringList labels;
        // Only labels inside DefaultsGroup count, and contains() lets other labels sit there as
        // well.
        for (QLabel* label : form.DefaultsGroup->findChildren<QLabel*>()) {
            labels << label->text();
        }
        QVERIFY(labels.contains("Comment"));
        QVERIFY(labels.contains("Default delay"));
    }

    void reductionButtonsTopToBottomThenTheCheckBox()
    {
        TOptionsForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // BestRadio and QualityRow are part of the order, so the quality row must sit below the
        // palette check box.
        const QWidget* order[] = {form.NearestRadio, form.FloydRadio, form.StuckyRadio, form.GreyscaleRadio,
                                  form.NetscapeRadio, form.BestRadio, form.WinPaletteCheck, form.QualityRow};
        for (size_t i = 1; i < std::size(order); ++i) {
            // The strict less-than means neighbours may not even touch vertically. On failure the
            // message names the lower widget of the pair.
            QVERIFY2(order[i - 1]->geometry().bottom() < order[i]->geometry().top(), qPrintable(order[i]->objectName()));
        }
    }

    void fixedDialogOfAtLeastTheDesignedSize()
    {
        TOptionsForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.width() >= 449);
        QVERIFY(form.height() >= 258);
        // Equal minimum and maximum sizes mean the user cannot resize the dialog.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QVERIFY(form.Button1->isDefault());
        // Every group and button lies inside the client area.
        for (QWidget* child : {static_cast<QWidget*>(form.InsertModeGroup), static_cast<QWidget*>(form.EnvironmentGroup),
                               static_cast<QWidget*>(form.HelpButton)}) {
            // contains() on a QRect means the whole child rectangle, not just a corner, lies in
            // the form.
            QVERIFY(form.rect().contains(child->geometry()));
        }
    }

    void settingsMoveIntoTheControls_data()
    {
        QTest::addColumn<QString>("insertMode");
        QTest::addColumn<QString>("insertRadio");
        QTest::addColumn<QString>("reduction");
        QTest::addColumn<QString>("reductionRadio");
        QTest::addColumn<bool>("paletteEnabled");
        // Only NEAREST, FLOYD_STEINBERG and STUCKI expect an enabled palette check box; GREYSCALE,
        // NETSCAPE and BEST expect it greyed.
        QTest::newRow("increase-nearest") << "INCREASE" << "IncRadio" << "NEAREST" << "NearestRadio" << true;
        QTest::newRow("scale-floyd") << "SCALE" << "ScaleRadio" << "FLOYD_STEINBERG" << "FloydRadio" << true;
        QTest::newRow("ask-stucki") << "ASK" << "AskRadio" << "STUCKI" << "StuckyRadio" << true;
        // An unknown insert mode ("GROW") and an empty one both fall back to AskRadio.
        QTest::newRow("other-mode-greyscale") << "GROW" << "AskRadio" << "GREYSCALE" << "GreyscaleRadio" << false;
        QTest::newRow("empty-mode-netscape") << "" << "AskRadio" << "NETSCAPE" << "NetscapeRadio" << false;
        // An unknown reduction falls back to FloydRadio, and the palette check box is then
        // enabled.
        QTest::newRow("unknown-reduction-is-floyd") << "ASK" << "AskRadio" << "FANCY" << "FloydRadio" << true;
        QTest::newRow("ask-best") << "ASK" << "AskRadio" << "BEST" << "BestRadio" << false;
    }

    void settingsMoveIntoTheControls()
    {
        QFETCH(QString, insertMode);
        QFETCH(QString, insertRadio);
        QFETCH(QString, reduction);
        QFETCH(QString, reductionRadio);
        QFETCH(bool, paletteEnabled);
        TOptionsForm form;
        // Start from the opposite state, so that every control has to change.
        TPreferences other;
        // Picks a first load whose palette enabled state is the opposite of the expected one. For
        // an expected true, GREYSCALE greys it first, so the second load must enable it again.
        other.Reduction = paletteEnabled ? "GREYSCALE" : "NEAREST";
        form.LoadSettings(other);

        TPreferences p = Sample();
        p.InsertMode = insertMode.toStdString();
        p.Reduction = reduction.toStdString();
        // YES for every row, so the check box must show its mark even in the rows where it is
        // disabled.
        p.WinPalette = "YES";
        form.LoadSettings(p);
        QVERIFY(form.findChild<QRadioButton*>(insertRadio)->isChecked());
        QVERIFY(form.findChild<QRadioButton*>(reductionRadio)->isChecked());
        QCOMPARE(form.WinPaletteCheck->isEnabled(), paletteEnabled);
        QVERIFY(form.WinPaletteCheck->isChecked());
        QCOMPARE(form.CommentEdit->text(), QString("made with = care"));
        QCOMPARE(form.DelayEdit->text(), QString("35"));
        QCOMPARE(form.BgShape->BrushColor(), TColor{0x336699});
        QVERIFY(!form.ShowSplashCheck->isChecked());
    }

    void reloadingTheSameReductionKeepsTheCheckBoxInLine()
    {
        TOptionsForm form;
        TPreferences p;
        p.Reduction = "GREYSCALE";
        form.LoadSettings(p);
        QVERIFY(!form.WinPaletteCheck->isEnabled());
        // After this the second LoadSettings gets the same reduction, with GreyscaleRadio already
        // checked. It must still recompute the enabled state and not leave the stray enable in
        // place.
        form.WinPaletteCheck->setEnabled(true);  // as if something had disturbed it
        form.LoadSettings(p);
        QVERIFY(!form.WinPaletteCheck->isEnabled());
    }

    void everyControlMovesOutToTheSettings_data()
    {
        QTest::addColumn<TPreferences>("expected");
        // Builds a default TPreferences and applies one change, so each row differs from the
        // defaults in one or two fields.
        auto with = [](auto change) {
            TPreferences p;
            change(p);
            return p;
        };
        QTest::newRow("defaults") << TPreferences{};
        QTest::newRow("sample") << Sample();
        QTest::newRow("increase") << with([](TPreferences& p) { p.InsertMode = "INCREASE"; });
        QTest::newRow("scale") << with([](TPreferences& p) { p.InsertMode = "SCALE"; });
        QTest::newRow("nearest") << with([](TPreferences& p) { p.Reduction = "NEAREST"; });
        // WinPalette keeps its default although GREYSCALE greys the check box, so a disabled box
        // must still store its mark.
        QTest::newRow("greyscale-keeps-yes") << with([](TPreferences& p) { p.Reduction = "GREYSCALE"; });
        QTest::newRow("netscape-keeps-no") << with([](TPreferences& p) { p.Reduction = "NETSCAPE", p.WinPalette = "NO"; });
        QTest::newRow("empty-comment-zero-delay") << with([](TPreferences& p) { p.Comment = "", p.DefaultDelay = 0; });
        // A negative colour value has to pass through the shape and back unchanged.
        QTest::newRow("system-colour") << with([](TPreferences& p) { p.ListBgColor = -2147483633; });
        QTest::newRow("best-quality-70") << with([](TPreferences& p) { p.Reduction = "BEST", p.Quality = 70; });
        // Quality is set while the reduction stays non-BEST and the slider disabled; the disabled
        // slider must still hand the value back.
        QTest::newRow("floyd-keeps-quality-1") << with([](TPreferences& p) { p.Quality = 1; });
    }

    void everyControlMovesOutToTheSettings()
    {
        QFETCH(TPreferences, expected);
        TOptionsForm form;
        form.LoadSettings(expected);
        TPreferences actual;
        // Every field starts from a value that no row expects, and ShowSplash from the opposite.
        // ExpectSame then fails for any field StoreSettings does not write.
        actual.InsertMode = "x", actual.Reduction = "x", actual.WinPalette = "x", actual.Comment = "x";
        actual.DefaultDelay = -7, actual.ListBgColor = 1, actual.ShowSplash = !expected.ShowSplash, actual.Quality = 55;
        form.StoreSettings(actual);
        ExpectSame(expected, actual);
    }

    void controlsChangedByTheUserMoveOut()
    {
        TOptionsForm form;
        form.LoadSettings(TPreferences{});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Real mouse clicks, so the signals a user triggers fire, unlike setChecked elsewhere in
        // this file.
        ClickMark(form.IncRadio);
        ClickMark(form.NetscapeRadio);
        ClickMark(form.ShowSplashCheck);
        form.CommentEdit->clear();
        QTest::keyClicks(form.CommentEdit, "hello");
        form.DelayEdit->clear();
        QTest::keyClicks(form.DelayEdit, "250");

        TPreferences p;
        form.StoreSettings(p);
        QCOMPARE(p.InsertMode, std::string("INCREASE"));
        QCOMPARE(p.Reduction, std::string("NETSCAPE"));
        // The default palette mark is kept although NETSCAPE greys the check box.
        QCOMPARE(p.WinPalette, std::string("YES"));
        QCOMPARE(p.Comment, std::string("hello"));
        QCOMPARE(p.DefaultDelay, 250);
        QVERIFY(!p.ShowSplash);
    }

    void greyScaleGreysThePaletteCheckButKeepsItsMark()
    {
        TOptionsForm form;
        form.LoadSettings(TPreferences{});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.WinPaletteCheck->isChecked());
        // Clicking GreyscaleRadio must only disable the check box, not clear it, and StoreSettings
        // still writes YES.
        ClickMark(form.GreyscaleRadio);
        QVERIFY(!form.WinPaletteCheck->isEnabled());
        QVERIFY(form.WinPaletteCheck->isChecked());
        TPreferences p;
        form.StoreSettings(p);
        QCOMPARE(p.Reduction, std::string("GREYSCALE"));
        QCOMPARE(p.WinPalette, std::string("YES"));

        // Back to a reduction that can use it: open again, mark unchanged.
        ClickMark(form.StuckyRadio);
        QVERIFY(form.WinPaletteCheck->isEnabled());
        QVERIFY(form.WinPaletteCheck->isChecked());
    }

    void reductionClickEnablesExactlyTheOctreeReductions_data()
    {
        QTest::addColumn<QString>("radio");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("qualityEnabled");
        QTest::newRow("nearest") << "NearestRadio" << true << false;
        QTest::newRow("floyd") << "FloydRadio" << true << false;
        QTest::newRow("stucki") << "StuckyRadio" << true << false;
        QTest::newRow("greyscale") << "GreyscaleRadio" << false << false;
        QTest::newRow("netscape") << "NetscapeRadio" << false << false;
        QTest::newRow("best") << "BestRadio" << false << true;
    }

    void reductionClickEnablesExactlyTheOctreeReductions()
    {
        QFETCH(QString, radio);
        QFETCH(bool, enabled);
        QFETCH(bool, qualityEnabled);
        TOptionsForm form;
        // From each of the three states.
        for (QRadioButton* start : {form.NearestRadio, form.NetscapeRadio, form.BestRadio}) {
            form.ReductionClick(start);
            form.ReductionClick(form.findChild<QRadioButton*>(radio));
            QCOMPARE(form.WinPaletteCheck->isEnabled(), enabled);
            QCOMPARE(form.QualitySlider->isEnabled(), qualityEnabled);
            // The slider's caption and its value grey with it.
            const QList<QLabel*> labels = form.ReductionGroup->findChildren<QLabel*>();
            // ReductionGroup must hold exactly the two quality labels; any other label there would
            // break this count.
            QCOMPARE(labels.size(), 2);
            for (const QLabel* label : labels) {
                QCOMPARE(label->isEnabled(), qualityEnabled);
            }
        }
    }

    void qualitySliderMovesOutAndShowsItsValue()
    {
        TOptionsForm form;
        TPreferences p;
        p.Reduction = "BEST";
        form.LoadSettings(p);
        // Loading BEST with the default Quality puts the slider at 90, and the value label shows
        // it as text.
        QCOMPARE(form.QualitySlider->value(), 90);
        QCOMPARE(form.QualityValue->text(), QString("90"));
        form.QualitySlider->setFocus();
        // One PageDown moves the slider by its page step, 10 here, and the label follows at once,
        // from 90 to 80.
        QTest::keyClick(form.QualitySlider, Qt::Key_PageDown);
        QCOMPARE(form.QualityValue->text(), QString("80"));
        form.StoreSettings(p);
        QCOMPARE(p.Quality, 80);
        QCOMPARE(p.Reduction, std::string("BEST"));
    }

    void okStoresTheSettings()
    {
        ScriptedDialogs dialogs;
        TOptionsForm form;
        TPreferences settings;
        // RunModal runs Execute as the modal call and the second lambda while the dialog is open;
        // its return value is that of Execute.
        const bool accepted = RunModal(form, [&] { return form.Execute(settings); }, [&] {
            form.CommentEdit->setText("new comment");
            form.ScaleRadio->setChecked(true);
            QTest::mouseClick(form.Button1, Qt::LeftButton);
        });
        QVERIFY(accepted);
        QCOMPARE(settings.Comment, std::string("new comment"));
        QCOMPARE(settings.InsertMode, std::string("SCALE"));
        // A valid delay raises no message dialog.
        QCOMPARE(dialogs.messages.size(), size_t{0});
    }

    void cancelChangesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel-button") << "cancel";
        QTest::newRow("escape") << "escape";
        QTest::newRow("window-close") << "close";
    }

    void cancelChangesNothing()
    {
        QFETCH(QString, how);
        ScriptedDialogs dialogs;
        // The colour dialog answers with a new colour, so cancelling must also throw away a colour
        // already picked.
        dialogs.AnswerColor(0x00FF00);
        TOptionsForm form;
        TPreferences settings = Sample();
        const bool accepted = RunModal(form, [&] { return form.Execute(settings); }, [&] {
            form.IncRadio->setChecked(true);
            form.NearestRadio->setChecked(true);
            form.WinPaletteCheck->setChecked(true);
            form.CommentEdit->setText("changed");
            form.DelayEdit->setText("-5");  // not even checked on the way out
            form.ShowSplashCheck->setChecked(true);
            form.SpeedButton1->click();
            if (how == "cancel") {
                QTest::mouseClick(form.Button2, Qt::LeftButton);
            } else if (how == "escape") {
                QTest::keyClick(&form, Qt::Key_Escape);
            } else {
                form.close();
            }
        });
        QVERIFY(!accepted);
        // Cancel, Escape and closing the window all leave the passed settings equal to Sample.
        ExpectSame(Sample(), settings);
        QCOMPARE(dialogs.messages.size(), size_t{0});
    }

    void reusedDialogShowsTheSettingsNotTheCancelledEntries()
    {
        ScriptedDialogs dialogs;
        TOptionsForm form;
        TPreferences settings = Sample();
        // The first run is cancelled after edits. The second Execute on the same form must load
        // the settings again, so its controls show Sample's comment and STUCKI, not the cancelled
        // entries.
        RunModal(form, [&] { return form.Execute(settings); }, [&] {
            form.CommentEdit->setText("typed then cancelled");
            form.GreyscaleRadio->setChecked(true);
            form.Button2->click();
        });
        QString comment;
        bool stuckiChecked = false;
        RunModal(form, [&] { return form.Execute(settings); }, [&] {
            comment = form.CommentEdit->text();
            stuckiChecked = form.StuckyRadio->isChecked();
            form.Button2->click();
        });
        QCOMPARE(comment, QString("made with = care"));
        QVERIFY(stuckiChecked);
    }

    void defaultDelayIsCheckedOnOk_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("delay");
        // Each refused entry keeps Sample's delay of 35. 2147483648 is one past the largest int,
        // so it is refused rather than wrapped.
        QTest::newRow("negative") << "-5" << false << 35;
        QTest::newRow("text") << "abc" << false << 35;
        QTest::newRow("empty") << "" << false << 35;
        QTest::newRow("sign-alone") << "-" << false << 35;
        QTest::newRow("fraction") << "1.5" << false << 35;
        QTest::newRow("too-large") << "2147483648" << false << 35;
        QTest::newRow("zero") << "0" << true << 0;
        // "-0" counts as zero, not as a negative value.
        QTest::newRow("minus-zero") << "-0" << true << 0;
        QTest::newRow("leading-blanks") << "  7" << true << 7;
        // Beyond the longest delay a GIF stores: that delay, as the frame's box takes it.
        QTest::newRow("largest") << "2147483647" << true << 65535;
        QTest::newRow("70000 becomes the longest") << "70000" << true << 65535;
    }

    void defaultDelayIsCheckedOnOk()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(int, delay);
        ScriptedDialogs dialogs;
        TOptionsForm form;
        TPreferences settings = Sample();
        bool openAfterOk = false;
        QString delayAfterOk;
        QString commentAfterOk;
        const bool result = RunModal(form, [&] { return form.Execute(settings); }, [&] {
            form.DelayEdit->setText(text);
            form.CommentEdit->setText("kept entry");
            // With a refused delay, OK shows the error and the dialog stays open. The test then
            // reads the controls and presses Cancel itself to end the modal loop.
            QTest::mouseClick(form.Button1, Qt::LeftButton);
            openAfterOk = form.isVisible();
            delayAfterOk = form.DelayEdit->text();
            commentAfterOk = form.CommentEdit->text();
            if (openAfterOk) {
                form.Button2->click();
            }
        });
        QCOMPARE(result, accepted);
        // The form is still visible after OK exactly when the entry was refused.
        QCOMPARE(openAfterOk, !accepted);
        QCOMPARE(settings.DefaultDelay, delay);
        if (accepted) {
            QCOMPARE(dialogs.messages.size(), size_t{0});
            QCOMPARE(settings.Comment, std::string("kept entry"));
        } else {
            QCOMPARE(dialogs.messages.size(), size_t{1});
            // Checks the whole message: caption, exact text, error icon and OK as its only button.
            QCOMPARE(dialogs.messages[0].Caption, std::string("Flipvane"));
            QCOMPARE(dialogs.messages[0].Text, std::string(DelayMessage));
            QVERIFY(dialogs.messages[0].Type == TMsgDlgType::mtError);
            QCOMPARE(dialogs.messages[0].Buttons, TMsgDlgButtons{mbOK});
            // The entries stay as typed, and Cancel afterwards still changes nothing.
            QCOMPARE(delayAfterOk, text);
            QCOMPARE(commentAfterOk, QString("kept entry"));
            // A refused OK stores nothing, not even the valid comment typed with the bad delay.
            QCOMPARE(settings.Comment, std::string("made with = care"));
        }
    }

    void badDelayThenFixedDelayIsAccepted()
    {
        ScriptedDialogs dialogs;
        TOptionsForm form;
        TPreferences settings;
        const bool accepted = RunModal(form, [&] { return form.Execute(settings); }, [&] {
            // In one modal session the first OK is refused with one message, and the second is
            // accepted with the corrected delay.
            form.DelayEdit->setText("ten");
            form.Button1->click();
            form.DelayEdit->setText("10");
            form.Button1->click();
        });
        QVERIFY(accepted);
        QCOMPARE(dialogs.messages.size(), size_t{1});
        QCOMPARE(settings.DefaultDelay, 10);
    }

    void stripColourIsChosenInTheColourDialog_data()
    {
        QTest::addColumn<bool>("viaShape");
        QTest::newRow("change-button") << false;
        QTest::newRow("press-on-shape") << true;
    }

    void stripColourIsChosenInTheColourDialog()
    {
        QFETCH(bool, viaShape);
        RecordingDialogs dialogs;
        TOptionsForm form;
        TPreferences settings = Sample();
        form.LoadSettings(settings);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto choose = [&] {
            if (viaShape) {
                // A press on the shape alone, with no release, must open the colour dialog just as
                // the Change button does.
                QTest::mousePress(form.BgShape, Qt::LeftButton);
            } else {
                QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
            }
        };

        dialogs.AnswerColor(0x0000FF);
        choose();
        QCOMPARE(form.BgShape->BrushColor(), TColor{0x0000FF});

        // Cancel in the colour dialog leaves the colour shown.
        dialogs.CancelColor();
        choose();
        QCOMPARE(form.BgShape->BrushColor(), TColor{0x0000FF});

        // Each time the dialog starts from the colour shown.
        QCOMPARE(dialogs.presets, (std::vector<TColor>{0x336699, 0x0000FF}));
        QCOMPARE(dialogs.unexpected, 0);

        // Only OK hands the colour to the settings.
        QCOMPARE(settings.ListBgColor, TColor{0x336699});
        form.StoreSettings(settings);
        QCOMPARE(settings.ListBgColor, TColor{0x0000FF});
    }

    void helpButtonOpensThePreferencesPage()
    {
        ScriptedDialogs dialogs;
        // Uses the default help location; the test needs help to be found there.
        InitializeHelp();
        QVERIFY(HelpAvailable());
        TOptionsForm form;
        TPreferences settings;
        QUrl shown;
        bool stillOpen = false;
        RunModal(form, [&] { return form.Execute(settings); }, [&] {
            QTest::mouseClick(form.HelpButton, Qt::LeftButton);
            stillOpen = form.isVisible();
            // If no viewer window exists, shown stays empty and the endsWith check below fails
            // with the empty URL in its message.
            if (HelpViewerWindow() != nullptr) {
                shown = HelpViewerWindow()->Browser->source();
            }
            form.Button2->click();
        });
        QVERIFY(stillOpen);
        QVERIFY2(shown.toLocalFile().endsWith("/html01/Preferences_window.htm"), qPrintable(shown.toString()));
        QCOMPARE(dialogs.messages.size(), size_t{0});
    }

    void helpButtonWithoutHelpSaysSo()
    {
        ScriptedDialogs dialogs;
        // With this setup help is unavailable, so the Help button must report it with exactly one
        // message.
        InitializeHelpFrom("");
        TOptionsForm form;
        // Clicked without showing the form; the check below confirms that the click does not show
        // it.
        form.HelpButton->click();
        QCOMPARE(dialogs.messages.size(), size_t{1});
        QCOMPARE(dialogs.messages[0].Text, std::string("Microsoft HTML Help is not installed"));
        QVERIFY(form.isHidden());
    }
};

QTEST_MAIN(OptionsFormTest)
#include "OptionsFormTest.moc"
