// "Optimize": the options dialog and the command that runs the optimiser on the window's animation,
// reports the sizes and shows the frames anew.

#include "tests/editor/EditorFixtures.h"
#include "tests/tools/DialogDriver.h"
#include "tests/support/ui/TestConfigDir.h"

#include "platform/Stream.h"
#include "tools/HelpLauncher.h"
#include "tools/OptimizeFormUnit.h"
#include "tools/THelpViewer.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

using namespace fixtures;

namespace {

// Saves the image into a memory stream and returns the byte count. The optimiser's report states
// sizes in these same terms, so the tests compare against it.
int64_t StreamSize(TGIFImage& image)
{
    TMemoryStream stream;
    image.SaveToStream(stream);
    return stream.Size();
}

// Copies the saved bytes out of the stream, so two states of a document can be compared byte for
// byte and not just by size.
std::vector<uint8_t> StreamBytes(TGIFImage& image)
{
    TMemoryStream stream;
    image.SaveToStream(stream);
    return std::vector<uint8_t>(stream.Memory(), stream.Memory() + stream.Size());
}

// Two identical frames: merging makes the second one transparent, cropping then leaves nothing of
// it but its time.
std::vector<FrameRecipe> RepeatedFrames()
{
    // Returns three copies of one 32x16 frame.
    FrameRecipe frame;
    frame.width = 32;
    frame.height = 16;
    // The colour index is (x / 4 + y / 2) % 4, always 0 to 3. For example, x = 5, y = 3 gives (1 +
    // 1) % 4 = 2.
    frame.pixel = [](int x, int y) { return (x / 4 + y / 2) % 4; };
    return {frame, frame, frame};
}

// A frame with a wide fully transparent border around a small opaque square.
std::vector<FrameRecipe> BorderedFrames()
{
    FrameRecipe first;
    first.width = 40;
    first.height = 30;
    FrameRecipe bordered = first;
    // The second frame marks index 3 as transparent, so only its 4x4 square of index 1 is opaque.
    bordered.transparent = true;
    bordered.transparentIndex = 3;
    // The opaque square spans x 10 to 13 and y 8 to 11, which is the rect {10, 8, 14, 12} that
    // croppingShowsTheCroppedFrame expects after cropping.
    bordered.pixel = [](int x, int y) { return x >= 10 && x < 14 && y >= 8 && y < 12 ? 1 : 3; };
    return {first, bordered};
}

// Two frames of noise over full tables of their own that share no colour: every pixel of the
// second changes the screen, so nothing can become transparent or be cropped; the colours in use
// are too many for one table, and sorting only renames them, so optimising cannot make this
// animation smaller.
std::vector<FrameRecipe> NoiseFrames()
{
    // Both tables are filled to 256 entries, the most one table holds, so every index the noise
    // can produce is valid.
    constexpr int Colors = 256;
    FrameRecipe first;
    first.width = 24;
    first.height = 24;
    // Clears the recipe's default colours before the copy for the second frame is made, so both
    // tables start empty.
    first.colors.clear();
    FrameRecipe second = first;
    for (int k = 0; k < Colors; ++k) {
        // Red and green add up to 255 in the first table and to an even number in the second.
        first.colors.push_back(RGBColor(k, 255 - k, (k * 37) % 256));
        second.colors.push_back(RGBColor(k, k, 7));
    }
    const auto noise = [](int x, int y, unsigned salt) {
        // With 32-bit unsigned arithmetic the product wraps, and shifting by 24 keeps its top
        // eight bits, so every result lies from 0 to 255. Each salt gives its own pattern for each
        // frame.
        return static_cast<int>(((x * 7919u + y * 104729u + salt) * 2654435761u) >> 24);
    };
    first.pixel = [noise](int x, int y) { return noise(x, y, 0); };
    second.pixel = [noise](int x, int y) { return noise(x, y, 1); };
    return {first, second};
}

// Holds the state of the three boxes as the dialog opened, before RunOptimize changes them.
struct RunResult {
    std::vector<TMessageRequest> messages;
    bool colorChecked = false, cropChecked = false, mergeChecked = false;
};

}  // namespace

class OptimizeCommandTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestConfigDir> dir;

    // Builds file paths inside the per-test folder, which is removed in cleanup.
    std::string Path(const char* name) const { return dir->filePath(name).toStdString(); }

    std::unique_ptr<TMainForm> FormWith(ScriptedDialogs& dialogs, const std::vector<FrameRecipe>& frames)
    {
        // Builds a main form with the frames loaded from "source.gif" in the test's folder, with
        // message boxes routed to dialogs.
        return fixtures::FormWith(dialogs, Path("source.gif"), frames);
    }

    // Runs the command through the tool bar button; in the dialog, sets the boxes and presses the
    // button given ("OK" or "Cancel"). Records the boxes as the dialog opened.
    static void RunOptimize(TMainForm& form, bool color, bool crop, bool merge, const QString& button,
                            RunResult* opened = nullptr)
    {
        // The first callback opens the dialog through the tool bar button. The second runs while
        // the dialog is modal: it records the boxes as found, sets the requested ones, then closes
        // the dialog with OK or Cancel.
        TOptimizeForm& dialog = OptimizeDialog(&form);
        RunModal(dialog, [&] { QTest::mouseClick(form.OptimizeButton, Qt::LeftButton); return 0; }, [&] {
            if (opened != nullptr) {
                opened->colorChecked = dialog.ColorCheck->isChecked();
                opened->cropChecked = dialog.CropCheck->isChecked();
                opened->mergeChecked = dialog.MergeCheck->isChecked();
            }
            dialog.ColorCheck->setChecked(color);
            dialog.CropCheck->setChecked(crop);
            dialog.MergeCheck->setChecked(merge);
            (button == "OK" ? dialog.Button1 : dialog.Button2)->click();
        });
    }

private slots:
    void init()
    {
        dir = std::make_unique<TestConfigDir>();
        // Every path used by the test lives in this folder, so a folder that failed to be created
        // would make everything below meaningless.
        QVERIFY(dir->isValid());
    }

    void cleanup()
    {
        // Deletes the dialog the command keeps between runs, so the next test's command starts
        // with a new dialog with every box checked.
        delete OptimizeForm.data();
        FinalizeHelp();
        dir.reset();
    }

    // ---- The dialog ----

    void dialogStartsWithEveryBoxChecked()
    {
        TOptimizeForm form;
        QCOMPARE(form.windowTitle(), QString("Optimization options"));
        QCOMPARE(form.ColorCheck->text(), QString("Optimize color map"));
        QCOMPARE(form.CropCheck->text(), QString("Crop unused transparent areas"));
        QCOMPARE(form.MergeCheck->text(), QString("Merge pixels of same colors"));
        QCOMPARE(form.Button1->text(), QString("OK"));
        QCOMPARE(form.Button2->text(), QString("Cancel"));
        QCOMPARE(form.HelpButton->text(), QString("Help"));
        QVERIFY(form.ColorCheck->isChecked());
        QVERIFY(form.CropCheck->isChecked());
        QVERIFY(form.MergeCheck->isChecked());
        QCOMPARE(form.windowModality(), Qt::WindowModal);
        QVERIFY(form.width() >= 302 && form.height() >= 156);
        // Equal minimum and maximum sizes mean the dialog cannot be resized.
        QCOMPARE(form.minimumSize(), form.maximumSize());
    }

    void frameOptionsFollowTheBoxes_data()
    {
        QTest::addColumn<bool>("crop");
        QTest::addColumn<bool>("merge");
        QTest::addColumn<int>("options");
        // The expected values start at 8, with crop adding 1 and merge adding 2. Checking each
        // value twice below shows that the colour map box leaves them unchanged.
        QTest::newRow("neither: tables sorted only") << false << false << 8;
        QTest::newRow("crop") << true << false << 9;
        QTest::newRow("merge") << false << true << 10;
        QTest::newRow("both") << true << true << 11;
    }

    void frameOptionsFollowTheBoxes()
    {
        QFETCH(bool, crop);
        QFETCH(bool, merge);
        QFETCH(int, options);
        TOptimizeForm form;
        form.ColorCheck->setChecked(false);
        form.CropCheck->setChecked(crop);
        form.MergeCheck->setChecked(merge);
        QCOMPARE(int(form.FrameOptions()), options);
        form.ColorCheck->setChecked(true);
        QCOMPARE(int(form.FrameOptions()), options);
    }

    void lossyBoxOpensTheQualityRow()
    {
        TOptimizeForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QList<QLabel*> labels = form.findChildren<QLabel*>();
        // The dialog holds exactly two labels, both tied to the slider. Both must follow the lossy
        // box, and no other label may exist.
        QCOMPARE(labels.size(), 2);  // the slider's caption and its value
        form.QualitySlider->setValue(70);
        // Toggling off, on, off checks both directions. For example, with the slider at 70,
        // Quality() reports 70 only while lossy is on and 100 otherwise.
        for (const bool lossy : {false, true, false}) {
            form.LossyCheck->setChecked(lossy);
            QCOMPARE(form.QualitySlider->isEnabled(), lossy);
            for (const QLabel* label : labels) {
                QCOMPARE(label->isEnabled(), lossy);
            }
            QCOMPARE(form.Quality(), lossy ? 70 : 100);
        }
    }

    void helpButtonOpensTheOptimizationPageAndTheDialogStays()
    {
        ScriptedDialogs dialogs;
        InitializeHelp();
        QVERIFY(HelpAvailable());
        TOptimizeForm form;
        QUrl shown;
        bool stillOpen = false;
        // The help button must not close the modal dialog. Its state is read inside the modal run,
        // and Cancel then ends it, so exec returns Rejected.
        const int result = RunModal(form, [&] { return form.exec(); }, [&] {
            QTest::mouseClick(form.HelpButton, Qt::LeftButton);
            stillOpen = form.isVisible();
            if (HelpViewerWindow() != nullptr) {
                shown = HelpViewerWindow()->Browser->source();
            }
            form.Button2->click();
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(stillOpen);
        QVERIFY2(shown.toLocalFile().endsWith("/html01/Optimization_window.htm"), qPrintable(shown.toString()));
        QVERIFY(dialogs.messages.empty());
    }

    // ---- The command ----

    void cancelLeavesDocumentStripAndSelectionAlone()
    {
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, RepeatedFrames());
        // Selects the second frame so the check can show that Cancel keeps the selection as well.
        ClickTitle(PanelAt(*form, 1));
        QCOMPARE(form->CurrentFrame, 1);
        const int64_t before = StreamSize(*form->Document);
        TImagePanel* panel0 = PanelAt(*form, 0);

        RunOptimize(*form, true, true, true, "Cancel");

        QVERIFY(dialogs.messages.empty());
        QCOMPARE(StreamSize(*form->Document), before);
        QCOMPARE(form->Panels->Count(), 3);
        // The same panel object shows that the strip was not rebuilt.
        QCOMPARE(PanelAt(*form, 0), panel0);
        QVERIFY(PanelAt(*form, 0)->SourceName() != "Optimized");
        QCOMPARE(form->CurrentFrame, 1);
    }

    void reportsTheSizesAndShowsTheFramesAnew_data()
    {
        QTest::addColumn<bool>("color");
        QTest::addColumn<bool>("crop");
        QTest::addColumn<bool>("merge");
        QTest::newRow("every box") << true << true << true;
        QTest::newRow("colour map only") << true << false << false;
        QTest::newRow("merge without crop") << false << false << true;
    }

    void reportsTheSizesAndShowsTheFramesAnew()
    {
        QFETCH(bool, color);
        QFETCH(bool, crop);
        QFETCH(bool, merge);
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, RepeatedFrames());
        ClickTitle(PanelAt(*form, 0));
        const int64_t before = StreamSize(*form->Document);

        RunOptimize(*form, color, crop, merge, "OK");

        // Exactly one message, the size report, which gives the before and after byte counts as
        // StreamSize measures them.
        QCOMPARE(dialogs.messages.size(), size_t{1});
        const TMessageRequest& report = dialogs.messages[0];
        QCOMPARE(report.Caption, std::string("Optimize"));
        QCOMPARE(report.Type, TMsgDlgType::mtInformation);
        QCOMPARE(report.Buttons, TMsgDlgButtons{mbOK});
        const int64_t after = StreamSize(*form->Document);
        QCOMPARE(report.Text, "Animation size was reduced from " + std::to_string(before) + " bytes to " +
                                  std::to_string(after) + " bytes");
        // One global table replaces the local ones exactly when the colour map box was checked.
        QCOMPARE(form->Document->GlobalTable().EntryCount() > 0, color);
        // A non-empty global table goes with an empty local table on the first frame, and the
        // reverse when the box is off.
        QCOMPARE(form->Document->FrameList().FrameAt(0)->LocalTable().EntryCount() == 0, color);

        // The strip is rebuilt with one panel per frame of the optimised document. Each panel
        // points at the new frame object, is labelled "Optimized" and is unselected.
        QCOMPARE(form->Panels->Count(), form->Document->FrameList().ItemCount());
        for (int i = 0; i < form->Panels->Count(); ++i) {
            QCOMPARE(PanelAt(*form, i)->Frame, form->Document->FrameList().FrameAt(i));
            QCOMPARE(PanelAt(*form, i)->SourceName(), std::string("Optimized"));
            QVERIFY(!PanelAt(*form, i)->Selected());
        }
        // With no frame selected, CurrentFrame is -1 and the delay field is disabled.
        QCOMPARE(form->CurrentFrame, -1);
        QVERIFY(form->DocumentModified);
        QVERIFY(!form->DelayEdit->isEnabled());
    }

    void anAnimationThatCannotBeReducedStaysAsItWas_data()
    {
        QTest::addColumn<bool>("color");
        QTest::addColumn<bool>("merge");
        QTest::addColumn<bool>("noise");
        // On repeated frames with colour and merge off, only sorting remains, which cannot shrink
        // them. On noise, even every box gives no reduction.
        QTest::newRow("tables sorted only") << false << false << false;
        QTest::newRow("merging noise") << true << true << true;
    }

    void anAnimationThatCannotBeReducedStaysAsItWas()
    {
        QFETCH(bool, color);
        QFETCH(bool, merge);
        QFETCH(bool, noise);
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, noise ? NoiseFrames() : RepeatedFrames());
        ClickTitle(PanelAt(*form, 1));
        // Keeps the exact saved bytes, the first panel, the selection and the modified flag, so
        // every one can be shown unchanged.
        const std::vector<uint8_t> before = StreamBytes(*form->Document);
        TImagePanel* panel0 = PanelAt(*form, 0);
        const bool modified = form->DocumentModified;

        RunOptimize(*form, color, true, merge, "OK");

        QCOMPARE(dialogs.messages.size(), size_t{1});
        QCOMPARE(dialogs.messages[0].Caption, std::string("Optimize"));
        QCOMPARE(dialogs.messages[0].Text,
                 "Animation size could not be reduced: it stays at " + std::to_string(before.size()) + " bytes");
        QVERIFY(StreamBytes(*form->Document) == before);
        QCOMPARE(PanelAt(*form, 0), panel0);
        QVERIFY(PanelAt(*form, 0)->SourceName() != "Optimized");
        QCOMPARE(form->CurrentFrame, 1);
        QCOMPARE(form->DocumentModified, modified);
    }

    void mergingRepeatedFramesMakesTheAnimationSmaller()
    {
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, RepeatedFrames());
        const int64_t before = StreamSize(*form->Document);
        RunOptimize(*form, true, true, true, "OK");
        const int64_t after = StreamSize(*form->Document);
        // On failure, prints both sizes, for example "1234 -> 1300".
        QVERIFY2(after < before, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    }

    // The strip made anew after optimising fits its pictures at the strip's zoom: the animation
    // keeps its size, so every row keeps its height.
    void theStripRowsFitTheirPicturesAfterOptimizing_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::newRow("25 %") << 25;
        QTest::newRow("100 %") << 100;
        QTest::newRow("200 %") << 200;
    }

    void theStripRowsFitTheirPicturesAfterOptimizing()
    {
        QFETCH(int, zoom);
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, BorderedFrames());
        form->StripZoomSlider->setValue(zoom);
        // The first panel's height at this zoom is the height every rebuilt panel must keep.
        const int height = PanelAt(*form, 0)->height();
        // Answers the size report in advance, so the final check can demand that no other dialog
        // appeared.
        dialogs.AnswerMessage(TModalResult::mrOk);  // the sizes
        RunOptimize(*form, false, true, false, "OK");
        QCOMPARE(form->Panels->Count(), 2);
        for (TImagePanel* panel : form->Panels->Items()) {
            QCOMPARE(panel->height(), height);
        }
        QCOMPARE(dialogs.unexpected, 0);
    }

    void croppingShowsTheCroppedFrame()
    {
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, BorderedFrames());
        RunOptimize(*form, false, true, false, "OK");
        // Cropping keeps both frames but shrinks the second to its opaque 4x4 square, and its
        // panel draws just that area.
        QCOMPARE(form->Document->FrameList().ItemCount(), 2);
        TGIFSubImage* cropped = form->Document->FrameList().FrameAt(1);
        QCOMPARE(cropped->FrameRect(), (TRect{10, 8, 14, 12}));
        QCOMPARE(PanelAt(*form, 1)->Frame, cropped);
        QCOMPARE(PanelAt(*form, 1)->DrawWidth, 4);
        QCOMPARE(PanelAt(*form, 1)->DrawHeight, 4);
    }

    void theDialogKeepsTheLastChoicesForTheRun()
    {
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, RepeatedFrames());
        RunResult first, second;
        // The first run finds a fresh dialog with every box checked and leaves colour off, crop on
        // and merge off. The second run opens with exactly those choices, even though it ends with
        // Cancel.
        RunOptimize(*form, false, true, false, "OK", &first);
        RunOptimize(*form, true, true, true, "Cancel", &second);
        QVERIFY(first.colorChecked && first.cropChecked && first.mergeChecked);
        QVERIFY(!second.colorChecked);
        QVERIFY(second.cropChecked);
        QVERIFY(!second.mergeChecked);
    }

    void theCommandNeedsFrames()
    {
        ScriptedDialogs dialogs;
        TMainForm form;
        // A form with no animation disables both the tool bar button and the menu entry; loading
        // frames enables them.
        QVERIFY(!form.OptimizeButton->isEnabled());
        QVERIFY(!form.OptimizeMenu->isEnabled());
        auto loaded = FormWith(dialogs, RepeatedFrames());
        QVERIFY(loaded->OptimizeButton->isEnabled());
        QVERIFY(loaded->OptimizeMenu->isEnabled());
    }
};

// Creates the application and runs each private slot with init and cleanup around it. The moc
// include provides the Q_OBJECT code for this file's class.
QTEST_MAIN(OptimizeCommandTest)
#include "OptimizeCommandTest.moc"
