// The keyboard in the frame strip and the window's keys: moving the current frame, stretching the
// selection, Delete, Space, F2 and Enter, and the keys named in the hints.

#include "tests/editor/EditorFixtures.h"
#include "tests/support/ui/TestConfigDir.h"

#include "platform/TBitmap.h"
#include "platform/ui/TImage.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <memory>

using namespace fixtures;

namespace {

// Collects the indices of the selected panels, walking the strip from its first panel, so the list
// is in ascending order and can be compared with a literal such as {1, 2}.
QList<int> Selected(TMainForm& form)
{
    QList<int> selected;
    for (int i = 0; i < form.PanelCount(); ++i) {
        if (PanelAt(form, i)->Selected()) {
            selected.push_back(i);
        }
    }
    return selected;
}

}  // namespace

class StripKeysTest : public QObject {
    Q_OBJECT

private:
    // Made again in init and dropped in cleanup, so each slot writes its four.gif into a folder of
    // its own.
    std::unique_ptr<TestConfigDir> dir;

    // A shown, active window with four frames; with start >= 0 that frame is clicked (selected,
    // and the strip has the keyboard).
    std::unique_ptr<TMainForm> FormWithFourFrames(ScriptedDialogs& dialogs, int start)
    {
        auto form = ShownFormWith(dialogs, dir->filePath("four.gif").toStdString(), NumberedFrames(4));
        // A form that could not be shown, or a window that never became active, gives null; every
        // test QVERIFYs the result and stops there.
        if (!form) {
            return nullptr;
        }
        // Keys that QTest sends only reach the strip once the window is active, so the helper
        // waits for that and does not rely on the window simply being shown.
        QApplication::setActiveWindow(form.get());
        if (!QTest::qWaitForWindowActive(form.get())) {
            return nullptr;
        }
        if (start >= 0) {
            ClickTitle(PanelAt(*form, start));
        } else {
            // With no frame clicked, the strip still needs the keyboard, so it is given focus
            // directly and nothing ends up selected.
            form->ImagesScrollBox->setFocus();
        }
        return form;
    }

private slots:
    void init()
    {
        dir = std::make_unique<TestConfigDir>();
        QVERIFY(dir->isValid());
    }

    void cleanup() { dir.reset(); }

    // Repeats of a held key move the selection at once; the still picture is composed once they
    // are done, for the frame they ended on, so no composing queues behind the key.
    void aHeldKeyComposesTheStillPictureOnceTheRepeatsAreDone()
    {
        ScriptedDialogs dialogs;
        auto form = FormWithFourFrames(dialogs, 3);
        QVERIFY(form);
        // The pointer itself is kept, so a newly composed still picture shows up as a different
        // object, whatever its pixels.
        const TGraphic* shown = form->StopImage->Graphic();
        for (int i = 0; i < 3; ++i) {
            // The last constructor argument marks the event as an auto-repeat. sendEvent delivers
            // each event before it returns, so all three repeats are handled with no event loop
            // running in between.
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(form->ImagesScrollBox, &repeat);
        }
        // Three steps left from frame 3 (3 to 2 to 1 to 0) end on the first frame, and no repeat
        // was held back.
        QCOMPARE(Selected(*form), QList<int>{0});
        // The still picture has not changed yet: the repeats moved the selection but composed
        // nothing.
        QCOMPARE(form->StopImage->Graphic(), shown);

        // QTRY_VERIFY keeps processing events until the check passes or its timeout runs out,
        // which gives the deferred composing a chance to run.
        QTRY_VERIFY(form->StopImage->Graphic() != shown);
        // The cast gives null if the still picture is not a TBitmap, and the check below then
        // fails.
        auto* still = dynamic_cast<TBitmap*>(form->StopImage->Graphic());
        QVERIFY(still != nullptr);
        // The first frame's first colour, which no other frame has.
        QCOMPARE(still->PixelColor(0, 0), RGBColor(0, 0, 0));
    }

    void movingInTheStrip_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QList<int>>("selected");
        QTest::newRow("Right goes to the next") << 1 << int(Qt::Key_Right) << false << QList<int>{2};
        QTest::newRow("Left goes to the one before") << 1 << int(Qt::Key_Left) << false << QList<int>{0};
        QTest::newRow("Left stays on the first") << 0 << int(Qt::Key_Left) << false << QList<int>{0};
        QTest::newRow("Right stays on the last") << 3 << int(Qt::Key_Right) << false << QList<int>{3};
        QTest::newRow("Home goes to the first") << 2 << int(Qt::Key_Home) << false << QList<int>{0};
        QTest::newRow("End goes to the last") << 1 << int(Qt::Key_End) << false << QList<int>{3};
        // Shift stretches the selection from the clicked frame to the new current frame, both ends
        // included.
        QTest::newRow("Shift+Right extends") << 1 << int(Qt::Key_Right) << true << QList<int>{1, 2};
        QTest::newRow("Shift+End extends to the last") << 1 << int(Qt::Key_End) << true << QList<int>{1, 2, 3};
        QTest::newRow("Shift+Home extends to the first") << 2 << int(Qt::Key_Home) << true << QList<int>{0, 1, 2};
        // Start -1 means no frame was clicked (see FormWithFourFrames), so the first arrow press
        // only takes the first frame.
        QTest::newRow("nothing selected: Right takes the first") << -1 << int(Qt::Key_Right) << false << QList<int>{0};
    }

    void movingInTheStrip()
    {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(bool, shift);
        QFETCH(QList<int>, selected);
        ScriptedDialogs dialogs;
        auto form = FormWithFourFrames(dialogs, start);
        QVERIFY(form);

        // The data column holds the key as an int, so it is cast back to Qt::Key. keyClick sends a
        // press and a release.
        QTest::keyClick(form->ImagesScrollBox, Qt::Key(key), shift ? Qt::ShiftModifier : Qt::NoModifier);

        QCOMPARE(Selected(*form), selected);
        // One frame selected is the current frame whose settings show; several show none.
        QCOMPARE(form->CurrentFrame, selected.size() == 1 ? selected.front() : -1);
        // The dialogs' unexpected count stays zero: moving the selection must not bring up any
        // dialog.
        QCOMPARE(dialogs.unexpected, 0);
    }

    void shiftStretchesFromWhereItStartedBothWays()
    {
        ScriptedDialogs dialogs;
        auto form = FormWithFourFrames(dialogs, 2);
        QVERIFY(form);
        // Frame 2 is the anchor. Right gives {2, 3}, the first Left shrinks it back to {2}, and
        // the second Left grows it on the other side to {1, 2}.
        QTest::keyClick(form->ImagesScrollBox, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(form->ImagesScrollBox, Qt::Key_Left, Qt::ShiftModifier);
        QTest::keyClick(form->ImagesScrollBox, Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(Selected(*form), QList<int>({1, 2}));
    }

    void spacePlaysAndStops()
    {
        ScriptedDialogs dialogs;
        auto form = FormWithFourFrames(dialogs, 0);
        QVERIFY(form);
        QTest::keyClick(form->ImagesScrollBox, Qt::Key_Space);
        QVERIFY(form->Playing);
        QTest::keyClick(form->ImagesScrollBox, Qt::Key_Space);
        QVERIFY(!form->Playing);
    }

    void deleteRemovesTheSelectedFrames()
    {
        ScriptedDialogs dialogs;
        auto form = FormWithFourFrames(dialogs, 1);
        QVERIFY(form);
        // Frames 1 and 2 are selected. The delays 10 and 40 that remain are those of frames 0 and
        // 3, checked in both the strip and the document so the two must agree.
        QTest::keyClick(form->ImagesScrollBox, Qt::Key_Right, Qt::ShiftModifier);

        QTest::keyClick(form->ImagesScrollBox, Qt::Key_Delete);

        QCOMPARE(StripDelays(*form), std::vector<int>({10, 40}));
        QCOMPARE(DocumentDelays(*form), std::vector<int>({10, 40}));
        QCOMPARE(dialogs.unexpected, 0);
    }

    // Delete, the arrows and Space belong to a text box while it has the keyboard.
    void keysInATextBoxStayThere()
    {
        ScriptedDialogs dialogs;
        auto form = FormWithFourFrames(dialogs, 1);
        QVERIFY(form);
        form->CommentEdit->setFocus();
        form->CommentEdit->setText("ab");
        // Traced: Delete at position 0 removes "a", leaving "b"; Right moves past "b"; Space types
        // a blank, giving "b ".
        form->CommentEdit->setCursorPosition(0);

        QTest::keyClick(form->CommentEdit, Qt::Key_Delete);
        QTest::keyClick(form->CommentEdit, Qt::Key_Right);
        QTest::keyClick(form->CommentEdit, Qt::Key_Space);

        QCOMPARE(form->CommentEdit->text(), QString("b "));
        // Nothing reached the strip: no frame was deleted, the selection did not move and playback
        // did not start.
        QCOMPARE(form->PanelCount(), 4);
        QCOMPARE(Selected(*form), QList<int>({1}));
        QVERIFY(!form->Playing);
    }

    void f2AndEnterGoToTheDelayBox_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("F2") << int(Qt::Key_F2);
        QTest::newRow("Enter") << int(Qt::Key_Return);
    }

    void f2AndEnterGoToTheDelayBox()
    {
        QFETCH(int, key);
        ScriptedDialogs dialogs;
        auto form = FormWithFourFrames(dialogs, 2);
        QVERIFY(form);

        QTest::keyClick(form->ImagesScrollBox, Qt::Key(key));

        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->DelayEdit));
        // Frame 2's delay, 30, is shown selected, so typed digits replace it.
        QCOMPARE(form->DelayEdit->selectedText(), QString("30"));
        // Typing replaces the number.
        QTest::keyClicks(form->DelayEdit, "55");
        // Each typed digit goes straight into the panel: "55" replaces 30, with no Enter needed.
        QCOMPARE(PanelAt(*form, 2)->GetDelay(), 55);
    }

    void theHintsNameTheKeys()
    {
        // The form is never shown here; the hints and the shortcut exist as soon as the form is
        // constructed.
        TMainForm form;
        QCOMPARE(form.PlayAction->toolTip(), QString("Play (Space)"));
        QCOMPARE(form.StopAction->toolTip(), QString("Stop animation (Space)"));
        QCOMPARE(form.DeleteAction->toolTip(), QString("Delete frames (Del)"));
        QCOMPARE(form.DeleteAction->shortcut(), QKeySequence(Qt::Key_Delete));
        QVERIFY(form.DelayEdit->toolTip().contains("F2"));
    }
};

QTEST_MAIN(StripKeysTest)
#include "StripKeysTest.moc"
