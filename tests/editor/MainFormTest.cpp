/*
 * Checks the main window as it is built: the order, captions and shortcuts of its menus and
 * toolbar, the names, classes, captions and geometry of its controls, the enabled state while the
 * animation is empty, and the settings file it reads when constructed and writes when closed or
 * destroyed. init gives each test a fresh TestConfigDir, and WriteConfig, ReadConfig and Line all
 * work on default.cfg inside it. A test therefore writes the file before building TMainForm and
 * reads it only after the form is closed or reset. The file is made of key=value lines ended by
 * CRLF. ListBgColor is a global that the settings both load and save, so init sets it back to
 * 0xFF8080 before each test.
 */
#include "editor/MainFormUnit.h"

#include "editor/Cursors.h"
#include "editor/ListBgColor.h"
#include "editor/TPaintBox.h"
#include "gif/TGIFImage.h"
#include "platform/MemoryBudget.h"
#include "platform/ui/TShape.h"
#include "tests/support/ui/ScriptedDialogs.h"
#include "tests/support/ui/TestConfigDir.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <memory>

namespace {

// Removes the '&' mnemonic markers so captions compare as they are shown; "&File" becomes "File".
QString Plain(QString text) { return text.remove('&'); }

// "Caption\tShortcut", "-" for a separator.
QStringList Items(const QMenu* menu)
{
    QStringList items;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            items << "-";
            continue;
        }
        QString item = Plain(action->text());
        // PortableText gives names such as "Ctrl+Shift+S" on every platform.
        if (!action->shortcut().isEmpty()) {
            item += "\t" + action->shortcut().toString(QKeySequence::PortableText);
        }
        items << item;
    }
    return items;
}

// Every key the form writes, in the order it writes them, with values that differ from the
// defaults, so loading this file and closing must write back the same bytes. Color0=255 is red in
// the low byte, and ListBgColor=32768 is 0x008000, green at 128.
const char* const FullFile =
    "Left=40\r\nTop=50\r\nWidth=700\r\nHeight=520\r\nWindowState=0\r\nPreviewHeight=110\r\n"
    "Color0=255\r\nColor1=65280\r\nColor2=16711680\r\nColor3=8421504\r\nInsertMode=SCALE\r\n"
    "Reduction=NETSCAPE\r\nWinPalette=NO\r\nComment=made by a test\r\nDefaultDelay=25\r\n"
    "ListBgColor=32768\r\nShowSplash=NO\r\nImportMemoryLimit=64\r\n";

}  // namespace

class MainFormTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestConfigDir> configDir;

    // The form reads and writes default.cfg in the test's own config folder.
    QString ConfigPath() const { return configDir->filePath("default.cfg"); }

    void WriteConfig(const QByteArray& text)
    {
        QFile file(ConfigPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Empty when the form wrote no file.
    QByteArray ReadConfig() const
    {
        QFile file(ConfigPath());
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return file.readAll();
    }

    // Returns the first line that starts with "key=", trimmed so the "\r" of the CRLF ending goes;
    // returns empty when the key is absent. The "=" keeps "Left" from matching a longer key.
    static QByteArray Line(const QByteArray& text, const QByteArray& key)
    {
        for (const QByteArray& line : text.split('\n')) {
            if (line.startsWith(key + "=")) {
                return line.trimmed();
            }
        }
        return {};
    }

private slots:
    void init()
    {
        configDir = std::make_unique<TestConfigDir>();
        QVERIFY(configDir->isValid());
        ListBgColor = 0xFF8080;
    }

    void cleanup()
    {
        configDir.reset();
    }

    void menuBarHoldsFourMenusInOrder()
    {
        TMainForm form;
        QStringList titles;
        for (QAction* action : form.menuBar()->actions()) {
            titles << Plain(action->text());
        }
        QCOMPARE(titles, QStringList({"File", "Animation", "Image", "Help"}));
    }

    void menus_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("items");
        // Separators appear as "-", and each shortcut follows a tab in portable text.
        QTest::newRow("File") << "FileMenu"
                              << QStringList{"New GIF\tCtrl+N", "Open\tCtrl+O", "Recent files", "Save\tCtrl+S", "Save as . . .\tCtrl+Shift+S",
                                             "-", "Import video . . .", "Record screen . . .\tCtrl+R", "Export AVI . . .", "Export frames . . .", "Export",
                                             "-", "Preferences . . .", "-", "Exit\tCtrl+Q"};
        QTest::newRow("Animation") << "AnimationMenu"
                                   << QStringList{"Play", "Stop", "-", "Optimize", "-", "Resize . . .", "Crop . . .",
                                                  "Auto-crop", "Rotate", "Flip horizontally", "Flip vertically", "-",
                                                  "Reverse", "Yo-yo", "Change speed . . .", "Reduce frame rate . . .",
                                                  "Remove duplicate frames"};
        // Rotate is a submenu, found by its own object name.
        QTest::newRow("Rotate") << "RotateMenu" << QStringList{"90° clockwise", "90° anticlockwise", "180°"};
        QTest::newRow("Image") << "ImageMenu"
                               << QStringList{"Undo\tCtrl+Z", "Redo\tCtrl+Shift+Z", "-", "Add frames", "Duplicate",
                                              "Delete frames\tDel", "-", "Select All\tCtrl+A",
                                              "-", "Cut\tCtrl+X", "Copy\tCtrl+C", "Paste\tCtrl+V", "-",
                                              "Move frame up\tCtrl+U", "Move frame down\tCtrl+D"};
        QTest::newRow("Help") << "HelpMenu"
                              << QStringList{"Contents\tF1", "Submit Feedback",
                                             "Discussion Forums - Users Helping Users", "-", "About . . ."};
        QTest::newRow("PanelContextMenu") << "PanelContextMenu"
                                          << QStringList{"Cut\tCtrl+X", "Copy\tCtrl+C", "Paste\tCtrl+V", "-",
                                                         "Move frame up\tCtrl+U", "Move frame down\tCtrl+D", "-",
                                                         "Reverse", "Change speed . . ."};
    }

    void menus()
    {
        QFETCH(QString, menu);
        QFETCH(QStringList, items);
        TMainForm form;
        // Menus are found by object name, so renaming one makes this lookup fail.
        auto* found = form.findChild<QMenu*>(menu);
        QVERIFY(found != nullptr);
        QCOMPARE(Items(found), items);
    }

    // The menus hold the form's action objects themselves, so these checks compare pointers.
    void menuItemsShareTheActions()
    {
        TMainForm form;
        const auto* image = form.findChild<QMenu*>("ImageMenu");
        QVERIFY(image->actions().contains(form.CutAction));
        QVERIFY(form.PanelContextMenu->actions().contains(form.MoveDownAction));
        const auto* animation = form.findChild<QMenu*>("AnimationMenu");
        QCOMPARE(animation->actions().value(0), form.PlayAction);
        QCOMPARE(animation->actions().value(1), form.StopAction);
        QCOMPARE(form.PlayAction->objectName(), QString("PlayAction"));
        QCOMPARE(form.PlayAction->toolTip(), QString("Play (Space)"));
        QCOMPARE(form.StopAction->toolTip(), QString("Stop animation (Space)"));
    }

    void toolBarButtonsInOrder()
    {
        TMainForm form;
        QStringList sequence;
        for (QAction* action : form.ToolBar1->actions()) {
            // A separator appears as "|", and any other entry as the object name of the widget the
            // toolbar made for that action.
            sequence << (action->isSeparator() ? QString("|") : form.ToolBar1->widgetForAction(action)->objectName());
        }
        QCOMPARE(sequence, QStringList({"NewButton", "OpenButton", "SaveButton", "|", "BrowserPreviewButton", "|",
                                        "UndoButton", "RedoButton", "|", "CutButton", "CopyButton", "PasteButton", "|",
                                        "InsertImageButton", "RecordScreenButton", "DuplicateButton", "DelButton", "|", "PreviewButton", "StopButton", "|",
                                        "PickButton", "|", "OptimizeButton"}));
    }

    void toolBarHints_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("action");
        // An empty action means the button has no default action to check.
        QTest::newRow("New") << "NewButton" << "New GIF" << "";
        QTest::newRow("Open") << "OpenButton" << "Open GIF" << "";
        QTest::newRow("Save") << "SaveButton" << "Save GIF" << "";
        QTest::newRow("Browser") << "BrowserPreviewButton" << "Preview in browser" << "";
        QTest::newRow("Undo") << "UndoButton" << "Undo" << "UndoAction";
        QTest::newRow("Redo") << "RedoButton" << "Redo" << "RedoAction";
        QTest::newRow("Cut") << "CutButton" << "Cut" << "CutAction";
        QTest::newRow("Copy") << "CopyButton" << "Copy" << "CopyAction";
        QTest::newRow("Paste") << "PasteButton" << "Paste" << "PasteAction";
        QTest::newRow("Add") << "InsertImageButton" << "Add frames" << "AddAction";
        // The record button's default action is RecordScreenMenu.
        QTest::newRow("Record") << "RecordScreenButton" << "Record screen (Ctrl+R)" << "RecordScreenMenu";
        QTest::newRow("Duplicate") << "DuplicateButton" << "Duplicate" << "DuplicateAction";
        QTest::newRow("Delete") << "DelButton" << "Delete frames (Del)" << "DeleteAction";
        QTest::newRow("Play") << "PreviewButton" << "Play (Space)" << "PlayAction";
        QTest::newRow("Stop") << "StopButton" << "Stop animation (Space)" << "StopAction";
        QTest::newRow("Pick") << "PickButton" << "Pick transparent color" << "";
        QTest::newRow("Optimize") << "OptimizeButton" << "Optimize GIF" << "";
    }

    void toolBarHints()
    {
        QFETCH(QString, button);
        QFETCH(QString, hint);
        QFETCH(QString, action);
        TMainForm form;
        auto* found = form.ToolBar1->findChild<QToolButton*>(button);
        QVERIFY(found != nullptr);
        QCOMPARE(found->toolTip(), hint);
        QVERIFY(!found->icon().isNull());
        QVERIFY(found->autoRaise());
        if (!action.isEmpty()) {
            QVERIFY(found->defaultAction() != nullptr);
            QCOMPARE(found->defaultAction()->objectName(), action);
        }
    }

    void pickButtonIsAToggle()
    {
        TMainForm form;
        QVERIFY(form.PickButton->isCheckable());
        QVERIFY(!form.NewButton->isCheckable());
    }

    void statusBarHasThreePanels()
    {
        TMainForm form;
        QCOMPARE(form.statusBar()->objectName(), QString("StatusBar"));
        const int widths[3] = {120, 120, 50};
        for (int i = 0; i < 3; ++i) {
            QVERIFY(form.StatusPanels[i] != nullptr);
            QCOMPARE(form.StatusPanels[i]->parentWidget(), form.statusBar());
            QCOMPARE(form.StatusPanels[i]->width(), widths[i]);
        }
        QCOMPARE(form.StatusPanels[0]->text(), QString("Size: 0 bytes"));
        QCOMPARE(form.StatusPanels[1]->text(), QString("Frames: 0"));
        QCOMPARE(form.StatusPanels[2]->text(), QString());
    }

    void controlsCarryTheirNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        // Each control is looked up by object name and its exact class is read from the
        // meta-object, so a subclass would fail the check.
        const std::pair<const char*, const char*> controls[] = {
            {"Panel3", "QWidget"}, {"LeftPanel", "QWidget"}, {"GroupBox1", "QGroupBox"}, {"GroupBox2", "QGroupBox"},
            {"GroupBox3", "QGroupBox"}, {"GroupBox4", "QGroupBox"}, {"PaletteGroupBox", "QGroupBox"},
            {"PaletteScrollBox", "QScrollArea"}, {"PreviewScrollBox", "QScrollArea"},
            {"ImagesScrollBox", "QScrollArea"}, {"Splitter1", "QSplitter"}, {"WidthEdit", "QLineEdit"},
            {"HeightEdit", "QLineEdit"}, {"LoopsEdit", "QLineEdit"}, {"LoopsUpDown", "TUpDown"},
            {"InfCheck", "QCheckBox"}, {"CommentEdit", "QLineEdit"}, {"LeftEdit", "QLineEdit"},
            {"LeftUpDown", "TUpDown"}, {"TopEdit", "QLineEdit"}, {"TopUpDown", "TUpDown"},
            {"DelayEdit", "QLineEdit"}, {"DelayUpDown", "TUpDown"}, {"TranspCheck", "QCheckBox"},
            {"TransparentShape", "TShape"}, {"ApplyDelayButton", "QToolButton"},
            {"ApplyTranspButton", "QToolButton"}, {"PrevCheck", "QCheckBox"}, {"PreviewImage", "TImage"},
            {"StopImage", "TImage"}, {"PaintBox1", "TPaintBox"}, {"PaintBox2", "TPaintBox"},
            {"PaintBox3", "TPaintBox"}, {"PaintBox4", "TPaintBox"}, {"TempFilesTimer", "QTimer"},
            {"ClipboardTimer", "QTimer"}, {"ToolBar1", "QToolBar"}};
        for (const auto& [name, className] : controls) {
            QTest::newRow(name) << name << className;
        }
    }

    void controlsCarryTheirNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, className);
        TMainForm form;
        QObject* found = form.findChild<QObject*>(name);
        QVERIFY2(found != nullptr, qPrintable(name));
        QCOMPARE(QString(found->metaObject()->className()), className);
    }

    void captions()
    {
        TMainForm form;
        QCOMPARE(form.windowTitle(), QString("Flipvane"));
        QCOMPARE(form.GroupBox1->title(), QString("General GIF settings"));
        QCOMPARE(form.GroupBox2->title(), QString("Frame settings"));
        QCOMPARE(form.PaletteGroupBox->title(), QString("Palette"));
        QCOMPARE(form.GroupBox4->title(), QString("Preview"));
        QCOMPARE(form.GroupBox3->title(), QString("Frames"));
        QCOMPARE(form.InfCheck->text(), QString("Infinite"));
        QCOMPARE(form.TranspCheck->text(), QString("Transparent"));
        QCOMPARE(form.PrevCheck->text(), QString("Restore previous background"));
        QCOMPARE(form.ApplyDelayButton->text(), QString("Apply to all"));
        QCOMPARE(form.ApplyDelayButton->toolTip(), QString("Apply delay time to all frames"));
        QCOMPARE(form.ApplyTranspButton->toolTip(), QString("Apply transparency to all frames"));
        QStringList labels;
        // Labels are searched among Panel3's children, and only their presence is checked, not
        // their order.
        for (QLabel* label : form.Panel3->findChildren<QLabel*>()) {
            labels << label->text();
        }
        for (const char* text : {"Width", "Height", "Number of loops", "Comment", "Left", "Top", "Delay time"}) {
            QVERIFY2(labels.contains(text), text);
        }
        QVERIFY(!form.windowIcon().isNull());
    }

    void layout()
    {
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        QVERIFY(form.Panel3->width() >= 228);
        // QRect::right() is the last pixel inside, so the gap is left - right - 1: a LeftPanel
        // ending at 300 and a Panel3 starting at 306 give 5.
        QCOMPARE(form.Panel3->geometry().left() - form.LeftPanel->geometry().right() - 1, 5);
        QVERIFY(form.GroupBox1->height() >= 113);
        QVERIFY(form.GroupBox2->height() >= 128);
        QVERIFY(form.GroupBox1->geometry().bottom() < form.GroupBox2->geometry().top());
        QVERIFY(form.GroupBox2->geometry().bottom() < form.PaletteGroupBox->geometry().top());
        QCOMPARE(form.PaletteScrollBox->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

        QCOMPARE(form.Splitter1->orientation(), Qt::Vertical);
        QCOMPARE(form.Splitter1->handleWidth(), 5);
        QCOMPARE(form.Splitter1->widget(0), form.GroupBox4);
        QCOMPARE(form.Splitter1->widget(1), form.GroupBox3);
        // 93 is the built-in preview height, the same value written as PreviewHeight=93 when no
        // file is read.
        QCOMPARE(form.PreviewScrollBox->height(), 93);

        // Four colour swatches 40 px apart, each 25 x 16, with a Tag equal to its position.
        const int lefts[4] = {8, 48, 88, 128};
        const TPaintBox* boxes[4] = {form.PaintBox1, form.PaintBox2, form.PaintBox3, form.PaintBox4};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(boxes[i]->geometry(), QRect(lefts[i], 4, 25, 16));
            QCOMPARE(boxes[i]->Tag, i);
            QCOMPARE(boxes[i]->toolTip(), QString("Background color"));
        }
        QCOMPARE(form.PaintBox1->parentWidget()->height(), 27);
    }

    void upDownsSitInsideTheirEdits_data()
    {
        QTest::addColumn<QString>("upDown");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("increment");
        QTest::newRow("Loops") << "LoopsUpDown" << "LoopsEdit" << -10000 << 10000 << 1;
        QTest::newRow("Delay") << "DelayUpDown" << "DelayEdit" << 0 << 10000 << 10;
        QTest::newRow("Left") << "LeftUpDown" << "LeftEdit" << -10000 << 10000 << 1;
        QTest::newRow("Top") << "TopUpDown" << "TopEdit" << 0 << 100 << 1;
    }

    void upDownsSitInsideTheirEdits()
    {
        QFETCH(QString, upDown);
        QFETCH(QString, edit);
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(int, increment);
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* arrows = form.findChild<TUpDown*>(upDown);
        auto* box = form.findChild<QLineEdit*>(edit);
        QCOMPARE(arrows->parentWidget(), box);
        QCOMPARE(arrows->Min(), min);
        QCOMPARE(arrows->Max(), max);
        QCOMPARE(arrows->Increment(), increment);
        // The right margin leaves room for the arrows plus 2 px, so typed text does not run under
        // them.
        QCOMPARE(box->textMargins().right(), arrows->width() + 2);
        // Flush with the right side, inside the box's frame.
        QVERIFY(arrows->geometry().right() < box->width());
        // The right edge lies within 4 px of the box's inner side.
        QVERIFY(arrows->geometry().right() >= box->width() - 4);
        QVERIFY(arrows->isVisible());
    }

    void startsWithAnEmptyAnimation()
    {
        TMainForm form;
        QVERIFY(form.Document != nullptr);
        QCOMPARE(form.Document->FrameList().ItemCount(), 0);
        // The empty document reduces by octree to a depth of 8, with Floyd-Steinberg dither.
        QVERIFY(form.Document->ReductionMethod() == crOctree);
        QCOMPARE(form.Document->ReductionDepth(), 8);
        QVERIFY(form.Document->DitherMethod() == dtFloydSteinberg);
        QCOMPARE(form.LoopsEdit->text(), QString("1"));
        QVERIFY(form.InfCheck->isChecked());
        QVERIFY(!form.LoopsEdit->isEnabled());
        // LoopSetting 0 goes with Infinite checked and the loop count disabled.
        QCOMPARE(form.LoopSetting, 0);
        // -1 stands for no current frame.
        QCOMPARE(form.CurrentFrame, -1);
        QVERIFY(!form.PickMode);
        QVERIFY(!form.Playing);
        QVERIFY(!form.DocumentModified);
        QVERIFY(form.DocumentFileName.empty());
        QCOMPARE(form.PreviewColorIndex, 0);
        QCOMPARE(form.SelectedSwatch, form.PaintBox1);

        // Nothing to play, save, optimise, export or select; nothing selected to edit.
        for (QAction* action : {form.PlayAction, form.StopAction, form.SaveMenu, form.SaveasMenu, form.AviExportMenu,
                                form.ExportFramesMenu, form.OptimizeMenu, form.SelectAllMenu, form.CutAction,
                                form.CopyAction, form.DeleteAction, form.DuplicateAction}) {
            QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
        }
        QVERIFY(!form.SaveButton->isEnabled());
        QVERIFY(!form.OptimizeButton->isEnabled());
        QVERIFY(!form.BrowserPreviewButton->isEnabled());
        QVERIFY(form.NewButton->isEnabled());
        QVERIFY(form.OpenButton->isEnabled());
        QVERIFY(form.AddAction->isEnabled());

        // The frame settings wait for a frame.
        QVERIFY(!form.LeftEdit->isEnabled());
        QVERIFY(!form.DelayEdit->isEnabled());
        QVERIFY(!form.TranspCheck->isEnabled());
        QVERIFY(!form.PrevCheck->isEnabled());
        QVERIFY(!form.PickButton->isEnabled());
        // Apply to all stays enabled even when there is no frame.
        QVERIFY(form.ApplyDelayButton->isEnabled());
        QCOMPARE(form.TransparentShape->BrushStyle(), TShape::TBrushStyle::bsDiagCross);

        // ListBgColor 0xFF8080 from init holds red in its low byte, so it shows as RGB 128, 128,
        // 255; the preview takes Color0, which is white by default.
        QCOMPARE(form.ImagesScrollBox->viewport()->palette().color(QPalette::Window), QColor(128, 128, 255));
        QCOMPARE(form.PreviewScrollBox->viewport()->palette().color(QPalette::Window), QColor(Qt::white));
    }

    void pickCursorIsRegistered()
    {
        TMainForm form;
        const QCursor cursor = ApplicationCursor(crPick);
        QCOMPARE(cursor.shape(), Qt::BitmapCursor);
        // The pick cursor is a 32 x 32 bitmap with its hot spot at (17, 15).
        QCOMPARE(cursor.hotSpot(), QPoint(17, 15));
        QCOMPARE(cursor.pixmap().deviceIndependentSize().toSize(), QSize(32, 32));
    }

    void timersRun()
    {
        TMainForm form;
        QCOMPARE(form.TempFilesTimer->interval(), 60000);
        QCOMPARE(form.ClipboardTimer->interval(), 200);
        QVERIFY(form.TempFilesTimer->isActive());
        QVERIFY(form.ClipboardTimer->isActive());
    }

    void noFileGivesBuiltInSettingsAndClosingWritesThem()
    {
        // Held in a unique_ptr so it can be destroyed in the middle of the test; the file is read
        // only after that.
        auto form = std::make_unique<TMainForm>();
        QCOMPARE(form->InsertMode, std::string("ASK"));
        QCOMPARE(form->Reduction, std::string("FLOYD_STEINBERG"));
        QCOMPARE(form->WinPalette, std::string("YES"));
        QCOMPARE(form->DefaultDelay, 10);
        QVERIFY(form->ShowSplash);
        // With no file, the window gets the built-in position and size.
        QCOMPARE(form->geometry().topLeft(), QPoint(317, 114));
        QCOMPARE(form->size(), QSize(586, 459));

        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QSignalSpy closed(form.get(), &TMainForm::FormClosed);
        QVERIFY(form->close());
        QCOMPARE(closed.count(), 1);
        form.reset();

        // Exactly these lines, each ended by CRLF and in this order; Comment and ImportMemoryLimit
        // are left out. Color1=16711680 is 0xFF0000, Color2=255 is 0x0000FF, and
        // ListBgColor=16744576 is the 0xFF8080 set in init.
        QCOMPARE(ReadConfig(), QByteArray("Left=317\r\nTop=114\r\nWidth=586\r\nHeight=459\r\nWindowState=0\r\n"
                                          "PreviewHeight=93\r\nColor0=16777215\r\nColor1=16711680\r\nColor2=255\r\n"
                                          "Color3=0\r\nInsertMode=ASK\r\nReduction=FLOYD_STEINBERG\r\n"
                                          "WinPalette=YES\r\nDefaultDelay=10\r\nListBgColor=16744576\r\n"
                                          "ShowSplash=YES\r\n"));
    }

    void settingsFileRoundTrips()
    {
        WriteConfig(FullFile);
        auto form = std::make_unique<TMainForm>();
        QCOMPARE(form->geometry().topLeft(), QPoint(40, 50));
        QCOMPARE(form->size(), QSize(700, 520));
        QVERIFY(!form->isMaximized());
        QCOMPARE(form->InsertMode, std::string("SCALE"));
        QCOMPARE(form->Reduction, std::string("NETSCAPE"));
        QCOMPARE(form->WinPalette, std::string("NO"));
        QCOMPARE(form->Comment, std::string("made by a test"));
        QCOMPARE(form->DefaultDelay, 25);
        QVERIFY(!form->ShowSplash);
        QCOMPARE(ListBgColor, 32768);
        QCOMPARE(form->ImportMemoryLimit, 64);
        // ImportMemoryLimit is in megabytes: 64 << 20 gives 67108864 bytes, set in the
        // process-wide MemoryBudget when the form is built.
        QCOMPARE(MemoryBudget::Bytes(), uint64_t{64} << 20);
        QCOMPARE(form->ImagesScrollBox->viewport()->palette().color(QPalette::Window), QColor(0, 128, 0));
        QCOMPARE(form->PreviewScrollBox->viewport()->palette().color(QPalette::Window), QColor(255, 0, 0));

        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // The preview height is checked only once the window is laid out.
        QCOMPARE(form->PreviewScrollBox->height(), 110);
        form->close();
        form.reset();
        // Byte for byte the file that was loaded.
        QCOMPARE(ReadConfig(), QByteArray(FullFile));
        // A window made without the line goes back to the default budget.
        WriteConfig("Left=1\r\n");
        TMainForm plain;
        // MemoryBudget is shared by every form, so a form built without the key has to restore the
        // default instead of keeping 64 MB.
        QCOMPARE(MemoryBudget::Bytes(), MemoryBudget::DefaultBytes());
    }

    void badWidthKeepsOnlyLeftAndTop()
    {
        // From the bad Width on, nothing in the file applies: Left and Top are taken, the size
        // stays 586 x 459, WindowState=1 does not maximise, and InsertMode and ShowSplash keep
        // their defaults.
        WriteConfig("Left=10\r\nTop=20\r\nWidth=abc\r\nHeight=300\r\nWindowState=1\r\nPreviewHeight=50\r\n"
                    "InsertMode=SCALE\r\nShowSplash=NO\r\n");
        TMainForm form;
        QCOMPARE(form.geometry().topLeft(), QPoint(10, 20));
        QCOMPARE(form.size(), QSize(586, 459));
        QVERIFY(!form.isMaximized());
        QCOMPARE(form.InsertMode, std::string("ASK"));
        QVERIFY(form.ShowSplash);
    }

    void lowerCaseWordsAreTakenUpperCased()
    {
        // Keys and values are written in lower or mixed case.
        WriteConfig("Left=1\r\nTop=2\r\nWidth=600\r\nHeight=400\r\nWindowState=0\r\nPreviewHeight=93\r\n"
                    "Color0=0\r\nColor1=0\r\nColor2=0\r\nColor3=0\r\ninsertmode=scale\r\nreduction=stucki\r\n"
                    "winpalette=no\r\nDefaultDelay=10\r\nListBgColor=0\r\nShowSplash=No\r\n");
        TMainForm form;
        QCOMPARE(form.InsertMode, std::string("SCALE"));
        QCOMPARE(form.Reduction, std::string("STUCKI"));
        QCOMPARE(form.WinPalette, std::string("NO"));
        QVERIFY(!form.ShowSplash);
    }

    void missingWindowStateOpensMaximised()
    {
        // The file ends after Height; with no WindowState the window opens maximised, writes
        // WindowState=1 back, and keeps the other values.
        WriteConfig("Left=30\r\nTop=40\r\nWidth=600\r\nHeight=400\r\n");
        auto form = std::make_unique<TMainForm>();
        QVERIFY(form->windowState().testFlag(Qt::WindowMaximized));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(form->isMaximized());
        form.reset();
        const QByteArray written = ReadConfig();
        QCOMPARE(Line(written, "WindowState"), QByteArray("WindowState=1"));
        QCOMPARE(Line(written, "Left"), QByteArray("Left=30"));
        QCOMPARE(Line(written, "Width"), QByteArray("Width=600"));
    }

    void maximisedWindowWritesItsNormalBounds()
    {
        auto form = std::make_unique<TMainForm>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Moving and resizing before maximising set the normal bounds; QTRY waits for the window
        // system to apply each change.
        form->move(60, 70);
        form->resize(640, 480);
        QTRY_COMPARE(form->size(), QSize(640, 480));
        form->showMaximized();
        QTRY_VERIFY(form->isMaximized());
        QTRY_VERIFY(form->size() != QSize(640, 480));
        // NormalBounds keeps the rectangle from before maximising, and those are the values
        // written, not the maximised size.
        QCOMPARE(form->NormalBounds, Bounds(60, 70, 640, 480));
        form->close();
        form.reset();
        const QByteArray written = ReadConfig();
        QVERIFY(written.startsWith("Left=60\r\nTop=70\r\nWidth=640\r\nHeight=480\r\nWindowState=1\r\n"));
    }

    void minimisedWindowWritesNormalState()
    {
        auto form = std::make_unique<TMainForm>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->showMinimized();
        QTRY_VERIFY(form->isMinimized());
        // A minimised window is saved as state 0, so it reopens normal.
        form.reset();
        QCOMPARE(Line(ReadConfig(), "WindowState"), QByteArray("WindowState=0"));
    }

    void exitClosesAfterTheSaveQuestion()
    {
        ScriptedDialogs dialogs;
        auto form = std::make_unique<TMainForm>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->DocumentModified = true;
        QSignalSpy closed(form.get(), &TMainForm::FormClosed);
        // The save question is answered No, so the form closes without saving; exactly one box is
        // expected and none unscripted.
        dialogs.AnswerMessage(TModalResult::mrNo);
        form->ExitMenu->trigger();
        QCOMPARE(closed.count(), 1);
        QVERIFY(!form->isVisible());
        QCOMPARE(dialogs.messages.size(), size_t{1});
        QCOMPARE(dialogs.unexpected, 0);
        form.reset();
        // The settings are still written on this path.
        QVERIFY(!ReadConfig().isEmpty());
    }

    void unwritableSettingsFolderIsNoError()
    {
        // A plain file sits where the config folder should be, so writing settings under it has to
        // fail.
        QFile blocker(configDir->filePath("not-a-folder"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The environment variable points the settings folder at that file.
        qputenv("FLIPVANE_CONFIG_DIR", blocker.fileName().toUtf8());
        ScriptedDialogs dialogs;
        {
            TMainForm form;
            form.close();
        }
        // Failing to write the settings raises no message box.
        QVERIFY(dialogs.messages.empty());
    }
};

QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
