// The frame editing commands: copy, cut and paste through the clipboard, the clipboard watch,
// duplicate, delete, moving a frame up and down, select all and the menus that show them.

#include "tests/editor/EditorFixtures.h"

#include "editor/ListBgColor.h"
#include "editor/TFlipvaneApplication.h"
#include "platform/Clipboard.h"
#include "platform/Stream.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace fixtures;

namespace {

QStringList ActionTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
    }
    return texts;
}

QList<int> SelectedNumbers(TMainForm& form)
{
    QList<int> numbers;
    for (TImagePanel* panel : form.Panels->Items()) {
        if (panel->Selected()) {
            numbers << panel->Number();
        }
    }
    return numbers;
}

}  // namespace

class FrameEditingTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir;

    std::unique_ptr<TMainForm> ShownFormWith(ScriptedDialogs& dialogs, const std::vector<FrameSpec>& frames)
    {
        auto form = std::make_unique<TMainForm>();
        form->resize(900, 1000);
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get())) {
            return nullptr;
        }
        if (!frames.empty()) {
            const std::string source = dir->filePath("editing.gif").toStdString();
            WriteGif(source, frames);
            Open(*form, dialogs, source);
        }
        form->DocumentModified = false;
        return form;
    }

    // Selects exactly these panels, as clicks on their titles do.
    static void Select(TMainForm& form, std::initializer_list<int> indices)
    {
        bool first = true;
        for (int index : indices) {
            ClickTitle(PanelAt(form, index), first ? Qt::KeyboardModifiers() : Qt::ControlModifier);
            first = false;
        }
    }

    // The strip and the document list the same frames in the same order.
    static bool StripMatchesDocument(TMainForm& form)
    {
        if (form.PanelCount() != form.Document->FrameList().ItemCount()) {
            return false;
        }
        for (int i = 0; i < form.PanelCount(); ++i) {
            if (PanelAt(form, i)->Frame != form.Document->FrameList().FrameAt(i) || PanelAt(form, i)->Number() != i) {
                return false;
            }
        }
        return true;
    }

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        qputenv("FLIPVANE_CONFIG_DIR", dir->path().toUtf8());
        ListBgColor = 0xFF8080;
        QGuiApplication::clipboard()->clear();
    }

    void cleanup()
    {
        QGuiApplication::clipboard()->clear();
        qunsetenv("FLIPVANE_CONFIG_DIR");
        dir.reset();
    }

    // ---- Menus ----

    void menusShowTheCommands()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, {});
        QVERIFY(form);
        const QMenu* image = form->menuBar()->findChild<QMenu*>("ImageMenu");
        QVERIFY(image != nullptr);
        QCOMPARE(ActionTexts(image), QStringList({"Add frames", "Duplicate", "Delete frames", "|", "Select All", "|",
                                                  "Cut", "Copy", "Paste", "|", "Move frame up", "Move frame down"}));
        QCOMPARE(ActionTexts(form->PanelContextMenu),
                 QStringList({"Cut", "Copy", "Paste", "|", "Move frame up", "Move frame down"}));
        QCOMPARE(form->SelectAllMenu->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
        QCOMPARE(form->MoveUpAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_U));
        QCOMPARE(form->MoveDownAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
    }

    // ---- Copy ----

    void copyWithNothingSelectedLeavesTheClipboardAlone()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(2));
        QVERIFY(form);
        QGuiApplication::clipboard()->setText("kept");
        form->CopyButtonClick();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("kept"));
    }

    // ---- Paste ----

    void aForeignBitmapPastesAsOneConvertedFrame()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, {});
        QVERIFY(form);
        QImage picture(20, 10, QImage::Format_RGB32);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 20; ++x) {
                picture.setPixel(x, y, qRgb(x * 12, y * 25, 200));
            }
        }
        QGuiApplication::clipboard()->setImage(picture);
        QTRY_VERIFY_WITH_TIMEOUT(form->PasteAction->isEnabled(), 2000);
        form->PasteAction->trigger();

        QVERIFY(dialogs.messages.empty());
        QCOMPARE(form->PanelCount(), 1);
        TGIFSubImage* frame = form->Document->FrameList().FrameAt(0);
        QCOMPARE(frame->FrameWidth(), 20);
        QCOMPARE(frame->FrameHeight(), 10);
        QCOMPARE(frame->FrameLeft(), 0);
        QVERIFY(frame->ActiveTable().EntryCount() > 0);
        QVERIFY(frame->ActiveTable().EntryCount() <= 256);
        QCOMPARE(PanelAt(*form, 0)->ShortName(), std::string("From Clipboard"));
        QCOMPARE(PanelAt(*form, 0)->GetDelay(), form->DefaultDelay);
    }

    void unreadableClipboardContentsFail_data()
    {
        QTest::addColumn<QString>("contents");
        QTest::newRow("text only") << "text";
        QTest::newRow("empty") << "empty";
        QTest::newRow("damaged GIF stream") << "damaged";
    }

    void unreadableClipboardContentsFail()
    {
        QFETCH(QString, contents);
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(2));
        QVERIFY(form);
        if (contents == "text") {
            QGuiApplication::clipboard()->setText("not a picture");
        } else if (contents == "damaged") {
            auto* mime = new QMimeData;
            mime->setData("GIF Image", QByteArray("GIF89a\x10\x00", 8));
            QGuiApplication::clipboard()->setMimeData(mime);
        }
        dialogs.AnswerMessage(TModalResult::mrOk);
        RunGuarded([&] { form->PasteButtonClick(); });
        QCOMPARE(dialogs.messages.size(), size_t(1));
        QCOMPARE(dialogs.messages[0].Text, std::string("Can not copy image from clipboard."));
        QCOMPARE(dialogs.messages[0].Caption, std::string("Flipvane"));
        QCOMPARE(form->PanelCount(), 2);
        QVERIFY(!form->DocumentModified);
    }

    void theClipboardWatchFollowsTheClipboard()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(1));
        QVERIFY(form);
        QVERIFY(form->ClipboardTimer->isActive());
        QCOMPARE(form->ClipboardTimer->interval(), 200);
        QTRY_VERIFY_WITH_TIMEOUT(!form->PasteAction->isEnabled(), 2000);

        Select(*form, {0});
        form->CopyAction->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(form->PasteAction->isEnabled(), 2000);
        QVERIFY(form->PasteButton->isEnabled());

        QGuiApplication::clipboard()->setText("words");
        QTRY_VERIFY_WITH_TIMEOUT(!form->PasteAction->isEnabled(), 2000);

        auto* mime = new QMimeData;
        mime->setData("GIF Image", QByteArray("GIF89a"));
        QGuiApplication::clipboard()->setMimeData(mime);
        QTRY_VERIFY_WITH_TIMEOUT(form->PasteAction->isEnabled(), 2000);
    }

    // ---- Cut and Delete ----

    void cutOfTheOnlySelectedFrameClearsTheSettings()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(2));
        QVERIFY(form);
        Select(*form, {1});
        QCOMPARE(form->CurrentFrame, 1);
        form->CutAction->trigger();
        QCOMPARE(form->CurrentFrame, -1);
        QVERIFY(!form->LeftEdit->isEnabled());
        QVERIFY(!form->PickButton->isEnabled());
        QCOMPARE(form->PanelCount(), 1);
    }

    void deleteRemovesEverySelectedFrame_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QList<int>>("delays");
        QTest::newRow("one") << QList<int>{1} << QList<int>{10, 30};
        QTest::newRow("first and last") << QList<int>{0, 2} << QList<int>{20};
        QTest::newRow("all") << QList<int>{0, 1, 2} << QList<int>{};
    }

    void deleteRemovesEverySelectedFrame()
    {
        QFETCH(QList<int>, selected);
        QFETCH(QList<int>, delays);
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(3));
        QVERIFY(form);
        for (int index : selected) {
            PanelAt(*form, index)->SetSelected(true);
        }
        form->UpdateCommands();
        QVERIFY(form->DeleteAction->isEnabled());
        form->DeleteAction->trigger();
        QCOMPARE(DocumentDelays(*form), std::vector<int>(delays.begin(), delays.end()));
        QVERIFY(StripMatchesDocument(*form));
        QCOMPARE(form->CurrentFrame, -1);
        QVERIFY(!form->DeleteAction->isEnabled());
        QVERIFY(form->DocumentModified);
        QCOMPARE(form->SelectAllMenu->isEnabled(), !delays.isEmpty());
    }

    // ---- Duplicate ----

    void duplicatePutsTheCopyBeforeItsSource()
    {
        ScriptedDialogs dialogs;
        std::vector<FrameSpec> frames = NumberedFrames(3);
        frames[1].left = 2;
        auto form = ShownFormWith(dialogs, frames);
        QVERIFY(form);
        Select(*form, {1});
        TGIFSubImage* source = PanelAt(*form, 1)->Frame;
        QVERIFY(form->DuplicateAction->isEnabled());
        form->DuplicateAction->trigger();

        QCOMPARE(DocumentDelays(*form), std::vector<int>({10, 20, 20, 30}));
        QVERIFY(StripMatchesDocument(*form));
        QCOMPARE(PanelAt(*form, 2)->Frame, source);
        TGIFSubImage* copy = PanelAt(*form, 1)->Frame;
        QVERIFY(copy != source);
        QCOMPARE(copy->FrameLeft(), 2);
        QCOMPARE(copy->ActiveTable().EntryCount(), source->ActiveTable().EntryCount());
        for (int i = 0; i < source->ActiveTable().EntryCount(); ++i) {
            QCOMPARE(copy->ActiveTable().ColorAt(i), source->ActiveTable().ColorAt(i));
        }
        QCOMPARE(copy->PixelAt(3, 2), source->PixelAt(3, 2));
        QCOMPARE(PanelAt(*form, 1)->SourceName(), PanelAt(*form, 2)->SourceName());
        QVERIFY(SelectedNumbers(*form).isEmpty());
        QCOMPARE(form->CurrentFrame, -1);
        QVERIFY(form->DocumentModified);

        // With nothing selected Copy leaves the clipboard alone and Duplicate does nothing.
        form->DuplicateActionExecute();
        QCOMPARE(form->PanelCount(), 4);
    }

    void duplicateNeedsExactlyOneFrame()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(3));
        QVERIFY(form);
        Select(*form, {0, 1});
        QVERIFY(!form->DuplicateAction->isEnabled());
        form->DuplicateActionExecute();
        QCOMPARE(form->PanelCount(), 3);
        QCOMPARE(SelectedNumbers(*form), QList<int>({0, 1}));
    }

    // ---- Move up and down ----

    void moving_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("down");
        QTest::addColumn<QList<int>>("delays");
        QTest::addColumn<int>("after");
        QTest::newRow("up from the middle") << 1 << false << QList<int>{20, 10, 30} << 0;
        QTest::newRow("down from the middle") << 1 << true << QList<int>{10, 30, 20} << 2;
        QTest::newRow("up from the first does nothing") << 0 << false << QList<int>{10, 20, 30} << 0;
        QTest::newRow("down from the last does nothing") << 2 << true << QList<int>{10, 20, 30} << 2;
    }

    void moving()
    {
        QFETCH(int, current);
        QFETCH(bool, down);
        QFETCH(QList<int>, delays);
        QFETCH(int, after);
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(3));
        QVERIFY(form);
        Select(*form, {current});
        TGIFSubImage* moved = PanelAt(*form, current)->Frame;
        form->DocumentModified = false;
        if (down) {
            form->MoveDownActionExecute();
        } else {
            form->MoveUpActionExecute();
        }
        QCOMPARE(DocumentDelays(*form), std::vector<int>(delays.begin(), delays.end()));
        QVERIFY(StripMatchesDocument(*form));
        QCOMPARE(form->CurrentFrame, after);
        QCOMPARE(PanelAt(*form, after)->Frame, moved);
        QCOMPARE(SelectedNumbers(*form), QList<int>({after}));
        QCOMPARE(form->DocumentModified, after != current);
        // The settings go on with the moved frame.
        QCOMPARE(form->DelayEdit->text(), QString::number(10 * (current + 1)));
    }

    void moveCommandsFollowTheCurrentFrame()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(3));
        QVERIFY(form);
        Select(*form, {0});
        QVERIFY(!form->MoveUpAction->isEnabled());
        QVERIFY(form->MoveDownAction->isEnabled());
        Select(*form, {2});
        QVERIFY(form->MoveUpAction->isEnabled());
        QVERIFY(!form->MoveDownAction->isEnabled());
        // Ctrl+D moves the current frame down.
        Select(*form, {0});
        QTest::keyClick(form.get(), Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(DocumentDelays(*form), std::vector<int>({20, 10, 30}));
    }

    // ---- Select all ----

    void selectAll_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("current");
        QTest::newRow("one frame becomes current") << 1 << 0;
        QTest::newRow("several: none is current") << 3 << -1;
    }

    void selectAll()
    {
        QFETCH(int, frames);
        QFETCH(int, current);
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(frames));
        QVERIFY(form);
        QVERIFY(form->SelectAllMenu->isEnabled());
        form->SelectAllMenu->trigger();
        QCOMPARE(SelectedNumbers(*form).size(), frames);
        QCOMPARE(form->CurrentFrame, current);
        QVERIFY(form->CopyAction->isEnabled());
        QCOMPARE(form->DuplicateAction->isEnabled(), frames == 1);
        QVERIFY(!form->DocumentModified);
    }
};

QTEST_MAIN(FrameEditingTest)
#include "FrameEditingTest.moc"
