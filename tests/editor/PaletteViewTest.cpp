// The swatch grid, the "Palette" group of the main window, editing a colour of the current
// frame's table, the pop-up picker under the transparent-colour box and pick mode.

#include "tests/editor/EditorFixtures.h"
#include "tests/support/ui/TestConfigDir.h"

#include "editor/Cursors.h"
#include "editor/ListBgColor.h"
#include "editor/PaletteUnit.h"
#include "editor/PickPaletteFormUnit.h"
#include "editor/TFlipvaneApplication.h"
#include "gif/TGIFGlobalColorMap.h"
#include "platform/Checkerboard.h"
#include "platform/ui/TImage.h"
#include "platform/ui/TShape.h"
#include "platform/ui/WidgetColors.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

using namespace fixtures;

namespace {

// n distinct colours, each used by at least one pixel of a 16 x 16 frame, so that sorting the
// table by use keeps all of them.
FrameRecipe FrameWithColors(int n)
{
    // Builds colours (i, 255 - i, 7), which are distinct for every i up to 255.
    FrameRecipe recipe;
    recipe.width = 16;
    recipe.height = 16;
    recipe.colors.clear();
    for (int i = 0; i < n; ++i) {
        recipe.colors.push_back(RGBColor(static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7));
    }
    // The 256 pixels cycle through indexes 0 to n - 1, so each colour is used when n is at most
    // 256. For n = 17, pixel (0, 1) gets index 16 and pixel (1, 1) wraps to 0.
    recipe.pixel = [n](int x, int y) { return (y * 16 + x) % n; };
    return recipe;
}

// A green frame over the right half of a 16 x 8 animation: the left half shows what is behind it.
FrameRecipe GreenRightHalf()
{
    FrameRecipe recipe;
    // Only left, width and the table are set here. Every pixel uses index 0, green, and white
    // stays unused, so the table starts with 2 entries.
    recipe.left = 8;
    recipe.width = 8;
    recipe.colors = {0x00FF00, 0xFFFFFF};
    recipe.pixel = [](int, int) { return 0; };
    return recipe;
}

// grab renders the widget into a pixmap, so the tests check what is painted rather than the
// widget's state.
QColor PixelOf(QWidget* widget, QPoint at) { return widget->grab().toImage().pixelColor(at); }

// A frame of the document that uses the document's global table: no table of its own.
TGIFSubImage* AddGlobalFrame(TMainForm& form, int delay)
{
    FrameRecipe recipe;
    recipe.delay = delay;
    // With the colour list emptied, the frame gets no table of its own and shows the document's
    // global table.
    recipe.colors.clear();
    TGIFSubImage* frame = AddFrame(*form.Document, recipe);
    form.AddFramePanel(frame, "global.gif", -1);
    return frame;
}

}  // namespace

class PaletteViewTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestConfigDir> dir;

    std::unique_ptr<TMainForm> ShownFormWith(ScriptedDialogs& dialogs, const std::vector<FrameRecipe>& frames)
    {
        // Each form gets a file name inside the test directory and a fixed 900 x 900 size, so the
        // layouts the tests measure stay the same.
        return fixtures::ShownFormWith(dialogs, dir->filePath("palette.gif").toStdString(), frames, {900, 900});
    }

    std::unique_ptr<TMainForm> FormWithFirstSelected(ScriptedDialogs& dialogs, const std::vector<FrameRecipe>& frames)
    {
        auto form = ShownFormWith(dialogs, frames);
        if (form) {
            // Clicking the title makes frame 0 current. Clearing DocumentModified afterwards means
            // later checks see only changes made by the test step.
            ClickTitle(PanelAt(*form, 0));
            form->DocumentModified = false;
        }
        return form;
    }

    // Can be null before the picker has first been shown, and the tests allow for that.
    static TPickPaletteForm* Picker() { return PickPaletteForm.data(); }

private slots:
    void init()
    {
        dir = std::make_unique<TestConfigDir>();
        QVERIFY(dir->isValid());
        // Reset in every init, so each test starts with the same list background.
        ListBgColor = 0xFF8080;
    }

    void cleanup()
    {
        dir.reset();
    }

    // ---- The swatch grid ----

    void gridSize_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("colors");
        QTest::addColumn<QSize>("size");
        // Width is 2 + 12 x columns and height is 2 + 12 x rows, where rows = ceil(colours /
        // columns). For 16 columns that gives 194 wide. 17 colours take 2 rows, so 26 high. No
        // colours leave only the margin of 2. 10 columns give 122, and the default 8 columns give
        // 98.
        QTest::newRow("16 columns, 256 colours: 16 rows") << 16 << 256 << QSize(194, 194);
        QTest::newRow("16 columns, 17 colours: 2 rows") << 16 << 17 << QSize(194, 26);
        QTest::newRow("16 columns, 16 colours: 1 row") << 16 << 16 << QSize(194, 14);
        QTest::newRow("16 columns, no colours") << 16 << 0 << QSize(194, 2);
        QTest::newRow("10 columns, 11 colours") << 10 << 11 << QSize(122, 26);
        QTest::newRow("8 columns at creation, 1 colour") << 0 << 1 << QSize(98, 14);
    }

    void gridSize()
    {
        QFETCH(int, columns);
        QFETCH(int, colors);
        QFETCH(QSize, size);
        TGifPalette palette;
        // A columns value of 0 leaves the widget's own default in place.
        if (columns > 0) {
            palette.SetColumns(columns);
        }
        for (int i = 0; i < colors; ++i) {
            palette.AppendSwatch(RGBColor(static_cast<uint8_t>(i), 0, 0));
        }
        palette.UpdateSize();
        QCOMPARE(palette.ColorCount(), colors);
        QCOMPARE(palette.size(), size);
    }

    void aFullGridIgnoresFurtherColours()
    {
        TGifPalette palette;
        palette.SetColumns(16);
        // The 257th swatch is dropped. Index 255 still holds (255, 1, 2), the last one accepted,
        // and the grid stays 16 rows high.
        for (int i = 0; i < 257; ++i) {
            palette.AppendSwatch(RGBColor(static_cast<uint8_t>(i), 1, 2));
        }
        QCOMPARE(palette.ColorCount(), 256);
        QCOMPARE(palette.SwatchColor(255), RGBColor(255, 1, 2));
        QCOMPARE(palette.height(), 194);
    }

    void cellsFollowTheGeometry()
    {
        TGifPalette palette;
        palette.SetColumns(16);
        // Cell i sits at column i % 16 and row i / 16. Left = 2 + 12 x column, Top = 2 + 12 x row,
        // and Right and Bottom lie 10 further. Cell 33 is column 1, row 2, so (14, 26, 24, 36).
        QCOMPARE(palette.CellRect(0), Rect(2, 2, 12, 12));
        QCOMPARE(palette.CellRect(1), Rect(14, 2, 24, 12));
        QCOMPARE(palette.CellRect(15), Rect(182, 2, 192, 12));
        QCOMPARE(palette.CellRect(16), Rect(2, 14, 12, 24));
        QCOMPARE(palette.CellRect(33), Rect(14, 26, 24, 36));
    }

    void presses_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("selected");  // -1: nothing selected, no event
        // Edge lines count as inside, so x from Left to Right inclusive hits. Point (30, 20) is
        // column 2, row 1, so swatch 18. Point (60, 20) would be swatch 20, past the last of the
        // 20 swatches (0 to 19). Point (40, 6) is column 3.
        QTest::newRow("inside the first swatch") << QPoint(6, 6) << int(Qt::LeftButton) << 0;
        QTest::newRow("top-left corner") << QPoint(2, 2) << int(Qt::LeftButton) << 0;
        QTest::newRow("right edge line counts") << QPoint(12, 5) << int(Qt::LeftButton) << 0;
        QTest::newRow("bottom edge line counts") << QPoint(5, 12) << int(Qt::LeftButton) << 0;
        QTest::newRow("gap between two swatches") << QPoint(13, 5) << int(Qt::LeftButton) << -1;
        QTest::newRow("gap between two rows") << QPoint(5, 13) << int(Qt::LeftButton) << -1;
        QTest::newRow("left edge of the second swatch") << QPoint(14, 5) << int(Qt::LeftButton) << 1;
        QTest::newRow("outer margin") << QPoint(1, 1) << int(Qt::LeftButton) << -1;
        QTest::newRow("second row") << QPoint(30, 20) << int(Qt::LeftButton) << 18;
        QTest::newRow("after the last swatch") << QPoint(60, 20) << int(Qt::LeftButton) << -1;
        QTest::newRow("right button selects too") << QPoint(40, 6) << int(Qt::RightButton) << 3;
    }

    void presses()
    {
        QFETCH(QPoint, at);
        QFETCH(int, button);
        QFETCH(int, selected);
        TGifPalette palette;
        palette.SetColumns(16);
        for (int i = 0; i < 20; ++i) {
            palette.AppendSwatch(RGBColor(static_cast<uint8_t>(i), 0, 0));
        }
        // Swatch 7 is preselected, so a miss can be told apart from a press that selects swatch 0.
        palette.SetSelectedIndex(7);
        std::vector<int> events;
        // A failed QCOMPARE here returns only from the lambda. The failure is still recorded for
        // the test.
        palette.OnSelect = [&](TGifPalette* sender, int index) {
            QCOMPARE(sender, &palette);
            events.push_back(index);
        };
        palette.show();
        // Mouse events are sent only after the widget has been shown on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&palette));
        QTest::mousePress(&palette, static_cast<Qt::MouseButton>(button), {}, at);
        QTest::mouseRelease(&palette, static_cast<Qt::MouseButton>(button), {}, at);
        if (selected < 0) {
            QCOMPARE(palette.SelectedIndex(), 7);
            QVERIFY(events.empty());
        } else {
            QCOMPARE(palette.SelectedIndex(), selected);
            QCOMPARE(events, std::vector<int>({selected}));
        }
    }

    void painting()
    {
        TGifPalette palette;
        palette.SetColumns(4);
        // The background colour. TColor keeps red in its low byte, so 0x00FF00 paints green,
        // swatch 0 (0x0000FF) paints red, and swatch 1 (0xFF0000) paints blue.
        palette.SetColor(0x00FF00);
        palette.AppendSwatch(0x0000FF);
        palette.AppendSwatch(0xFF0000);
        palette.SetSelectedIndex(1);
        const QImage image = palette.grab().toImage();
        const QColor text = ToQColor(clWindowText);
        QCOMPARE(image.pixelColor(0, 0), QColor(0, 255, 0));              // background
        QCOMPARE(image.pixelColor(6, 6), QColor(255, 0, 0));              // swatch 0 filled
        // A swatch's outline covers Left to Right - 1, so pixel 11 is outline and pixel 12 shows
        // the background.
        QCOMPARE(image.pixelColor(2, 2), text);                           // its outline
        QCOMPARE(image.pixelColor(11, 11), text);                         // outline ends before Right
        QCOMPARE(image.pixelColor(12, 12), QColor(0, 255, 0));            // no second outline on 0
        QCOMPARE(image.pixelColor(18, 6), QColor(0, 0, 255));             // swatch 1 filled
        // The selection outline runs one pixel outside the selected swatch's box, from (Left - 1,
        // Top - 1) to (Right, Bottom). That is (13, 1) to (24, 12) for swatch 1, so (25, 13) is
        // background again.
        QCOMPARE(image.pixelColor(13, 1), text);                          // selection outline
        QCOMPARE(image.pixelColor(24, 12), text);
        QCOMPARE(image.pixelColor(25, 13), QColor(0, 255, 0));
    }

    // ---- The "Palette" group ----

    void theViewShowsTheCurrentFramesColours()
    {
        ScriptedDialogs dialogs;
        auto form = FormWithFirstSelected(dialogs, {FrameWithColors(256), FrameWithColors(17)});
        QVERIFY(form);
        TGifPalette* view = form->FramePaletteView;
        // The view lives inside the scroll box's viewport, which is why scrolling moves it.
        QCOMPARE(view->parentWidget(), form->PaletteScrollBox->viewport());
        QCOMPARE(view->toolTip(), QString("Frame palette"));
        QCOMPARE(view->Columns(), 16);
        QCOMPARE(view->ColorCount(), 256);
        QCOMPARE(view->size(), QSize(194, 194));
        const TGIFColorMap& table = PanelAt(*form, 0)->Frame->ActiveTable();
        for (int i = 0; i < 256; ++i) {
            QCOMPARE(view->SwatchColor(i), table.ColorAt(i));
        }
        // "(local)" appears because the frame has a table of its own.
        QCOMPARE(form->PaletteGroupBox->title(), QString("Palette (local)"));

        // Scrolled down first, so that changing the frame can be seen to reset the scroll position
        // to the top.
        form->PaletteScrollBox->verticalScrollBar()->setValue(50);
        ClickTitle(PanelAt(*form, 1));
        QCOMPARE(view->ColorCount(), 17);
        QCOMPARE(view->size(), QSize(194, 26));
        QCOMPARE(form->PaletteScrollBox->verticalScrollBar()->value(), 0);

        // Two frames selected: no current frame, an empty view.
        ClickTitle(PanelAt(*form, 0), Qt::ControlModifier);
        // With no current frame, the view is only its 2-pixel margin, and the title drops the
        // table kind.
        QCOMPARE(view->ColorCount(), 0);
        QCOMPARE(view->height(), 2);
        QCOMPARE(form->PaletteGroupBox->title(), QString("Palette"));
    }

    void theViewKeepsItsSelectedSwatch()
    {
        ScriptedDialogs dialogs;
        auto form = FormWithFirstSelected(dialogs, {FrameWithColors(20), FrameWithColors(4), FrameWithColors(30)});
        QVERIFY(form);
        TGifPalette* view = form->FramePaletteView;
        // Clicks 3 pixels inside the corner of cell 9.
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->CellRect(9).Left + 3, view->CellRect(9).Top + 3));
        QCOMPARE(view->SelectedIndex(), 9);
        // A frame with fewer colours shows none selected, one with more shows 9 selected again.
        ClickTitle(PanelAt(*form, 1));
        // The index stays 9 even though only 4 colours exist, so it comes back once a frame with
        // more colours is shown.
        QCOMPARE(view->SelectedIndex(), 9);
        QCOMPARE(view->ColorCount(), 4);
        ClickTitle(PanelAt(*form, 2));
        QCOMPARE(view->SelectedIndex(), 9);
        // The pixel at (Left - 1, Top - 1) of cell 9 is the selection outline's corner, which
        // shows that 9 is drawn as selected again.
        QCOMPARE(PixelOf(view, QPoint(view->CellRect(9).Left - 1, view->CellRect(9).Top - 1)), ToQColor(clWindowText));
    }

    void theCaptionNamesTheGlobalTable()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, {});
        QVERIFY(form);
        // The global colours are added before the frame, and the frame has no table of its own, so
        // the view shows these 2.
        form->Document->GlobalTable().AddColor(0x112233);
        form->Document->GlobalTable().AddColor(0x445566);
        AddGlobalFrame(*form, 10);
        ClickTitle(PanelAt(*form, 0));
        QCOMPARE(form->PaletteGroupBox->title(), QString("Palette (global)"));
        QCOMPARE(form->FramePaletteView->ColorCount(), 2);
        QCOMPARE(form->FramePaletteView->SwatchColor(1), TColor(0x445566));
    }

    // ---- Editing a colour ----

    void editingAGlobalColourChangesEveryFrameUsingIt()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, {});
        QVERIFY(form);
        // Four global colours. Entry 2 is 0xFF0000.
        for (TColor color : {TColor(0x0000FF), TColor(0x00FF00), TColor(0xFF0000), TColor(0xFFFFFF)}) {
            form->Document->GlobalTable().AddColor(color);
        }
        TGIFSubImage* first = AddGlobalFrame(*form, 10);
        TGIFSubImage* second = AddGlobalFrame(*form, 20);
        // Frame 1 is made current, and the modified flag is cleared after the click.
        ClickTitle(PanelAt(*form, 1));
        form->DocumentModified = false;

        TGifPalette* view = form->FramePaletteView;
        const QPoint swatch(view->CellRect(2).Left + 4, view->CellRect(2).Top + 4);
        dialogs.AnswerColor(0x123456);
        // The double click asks the dialog for a colour and gets the queued answer. Both frames
        // share the global table, so entry 2 changes for both of them, and frame 1 stays current.
        QTest::mouseDClick(view, Qt::LeftButton, {}, swatch);

        QCOMPARE(dialogs.colorRequests, 1);
        QCOMPARE(form->Document->GlobalTable().ColorAt(2), TColor(0x123456));
        QCOMPARE(first->ActiveTable().ColorAt(2), TColor(0x123456));
        QCOMPARE(second->ActiveTable().ColorAt(2), TColor(0x123456));
        QCOMPARE(view->SwatchColor(2), TColor(0x123456));
        QVERIFY(form->DocumentModified);
        QCOMPARE(form->CurrentFrame, 1);
    }

    void editingALocalColourChangesOnlyThatFrame()
    {
        ScriptedDialogs dialogs;
        auto form = FormWithFirstSelected(dialogs, NumberedFrames(2));
        QVERIFY(form);
        TGifPalette* view = form->FramePaletteView;
        dialogs.AnswerColor(0xABCDEF);
        QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(view->CellRect(1).Left + 4, view->CellRect(1).Top + 4));
        QCOMPARE(PanelAt(*form, 0)->Frame->ActiveTable().ColorAt(1), TColor(0xABCDEF));
        // A negative FindColor means the new colour does not appear in frame 1's table at all.
        QVERIFY(PanelAt(*form, 1)->Frame->ActiveTable().FindColor(0xABCDEF) < 0);
        QCOMPARE(view->SwatchColor(1), TColor(0xABCDEF));
    }

    void editingIsIgnoredOrCancelled_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("dialog cancelled") << "cancel";
        QTest::newRow("double click on a gap") << "gap";
        QTest::newRow("no current frame") << "none";
    }

    void editingIsIgnoredOrCancelled()
    {
        QFETCH(QString, how);
        ScriptedDialogs dialogs;
        auto form = FormWithFirstSelected(dialogs, NumberedFrames(2));
        QVERIFY(form);
        TGifPalette* view = form->FramePaletteView;
        QPoint at(view->CellRect(1).Left + 4, view->CellRect(1).Top + 4);
        if (how == "cancel") {
            // Only the cancel case reaches the dialog. The other two cases must stop before asking
            // it.
            dialogs.CancelColor();
        } else if (how == "gap") {
            // Right + 1 is the gap column after cell 1, and y = 5 lies in the first row.
            at = QPoint(view->CellRect(1).Right + 1, 5);
        } else {
            // Swatch 1 stays selected, so only the missing current frame (two frames selected
            // after the Ctrl-click) can stop the edit.
            view->SetSelectedIndex(1);
            ClickTitle(PanelAt(*form, 1), Qt::ControlModifier);
            form->DocumentModified = false;
        }
        const TColor before = PanelAt(*form, 0)->Frame->ActiveTable().ColorAt(1);
        QTest::mouseDClick(view, Qt::LeftButton, {}, at);
        QCOMPARE(dialogs.colorRequests, how == "cancel" ? 1 : 0);
        QCOMPARE(PanelAt(*form, 0)->Frame->ActiveTable().ColorAt(1), before);
        QVERIFY(!form->DocumentModified);
    }

    // ---- The pop-up picker ----

    void thePickerOpensUnderTheColourBox()
    {
        ScriptedDialogs dialogs;
        auto form = FormWithFirstSelected(dialogs, NumberedFrames(1));
        QVERIFY(form);
        PanelAt(*form, 0)->SetTransparentIndex(3);  // without the flag
        // A right click opens the picker too. The other picker tests use the left button.
        QTest::mouseClick(form->TransparentShape, Qt::RightButton, {}, QPoint(3, 3));
        TPickPaletteForm* picker = Picker();
        QVERIFY(picker != nullptr);
        QVERIFY(picker->isVisible());
        // The picker has a fixed size and no frame. Its 10 columns make the palette 2 + 10 x 12 =
        // 122 wide.
        QCOMPARE(picker->size(), QSize(143, 181));
        QVERIFY(picker->windowFlags().testFlag(Qt::FramelessWindowHint));
        // The picker is placed at the colour box's bottom-left corner, in global coordinates.
        QCOMPARE(picker->pos(), form->TransparentShape->mapToGlobal(QPoint(0, form->TransparentShape->height())));
        TGifPalette* palette = picker->PickerPalette;
        QCOMPARE(palette->Columns(), 10);
        QCOMPARE(palette->width(), 122);
        QCOMPARE(palette->Color(), clWindow);
        QCOMPARE(palette->ColorCount(), 4);
        // The picker preselects the frame's current transparent index, 3.
        QCOMPARE(palette->SelectedIndex(), 3);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(palette->SwatchColor(i), PanelAt(*form, 0)->Frame->ActiveTable().ColorAt(i));
        }

        // Choosing a colour makes it the transparent one without ticking "Transparent".
        QTest::mouseClick(palette, Qt::LeftButton, {}, QPoint(palette->CellRect(2).Left + 3, 5));
        QVERIFY(!picker->isVisible());
        QCOMPARE(PanelAt(*form, 0)->GetTransparentIndex(), 2);
        QVERIFY(!PanelAt(*form, 0)->GetTransparent());
        QVERIFY(!form->TranspCheck->isChecked());
        // The colour box is repainted with the chosen table entry.
        QCOMPARE(form->TransparentShape->BrushColor(), PanelAt(*form, 0)->Frame->ActiveTable().ColorAt(2));
        QVERIFY(form->DocumentModified);
    }

    void thePickerNeedsACurrentFrame()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(2));
        QVERIFY(form);
        QTest::mouseClick(form->TransparentShape, Qt::LeftButton, {}, QPoint(3, 3));
        // The picker may never have been created, so a null pointer counts as not shown.
        QVERIFY(Picker() == nullptr || !Picker()->isVisible());
    }

    void thePickerHidesWhenItLosesActivation()
    {
        ScriptedDialogs dialogs;
        auto form = FormWithFirstSelected(dialogs, NumberedFrames(1));
        QVERIFY(form);
        QTest::mouseClick(form->TransparentShape, Qt::LeftButton, {}, QPoint(3, 3));
        TPickPaletteForm* picker = Picker();
        QVERIFY(picker != nullptr);
        // Activation goes through the window system, so QTRY waits for it. Reactivating the form
        // hides the picker. Nothing was chosen, so the transparent index stays 0.
        QTRY_VERIFY(picker->isActiveWindow());
        form->activateWindow();
        QTRY_VERIFY(!picker->isVisible());
        QCOMPARE(PanelAt(*form, 0)->GetTransparentIndex(), 0);
    }

    void showingAnotherFrameHidesThePicker()
    {
        ScriptedDialogs dialogs;
        auto form = FormWithFirstSelected(dialogs, NumberedFrames(2));
        QVERIFY(form);
        QTest::mouseClick(form->TransparentShape, Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(Picker()->isVisible());
        // Refreshing the frame settings hides an open picker.
        form->ShowFrameSettings();
        QVERIFY(!Picker()->isVisible());
    }

    // ---- Pick mode ----

    void thePickButtonSwitchesPickMode()
    {
        ScriptedDialogs dialogs;
        auto form = FormWithFirstSelected(dialogs, NumberedFrames(2));
        QVERIFY(form);
        QTest::mouseClick(form->PickButton, Qt::LeftButton);
        QVERIFY(form->PickMode);
        QVERIFY(form->PickButton->isChecked());
        // Each of the three areas gets the pick cursor: a bitmap cursor with its hot spot at (17,
        // 15).
        for (QWidget* area : std::initializer_list<QWidget*>{form->PreviewScrollBox, form->PreviewImage,
                                                             form->ImagesScrollBox}) {
            QCOMPARE(area->cursor().shape(), Qt::BitmapCursor);
            QCOMPARE(area->cursor().hotSpot(), QPoint(17, 15));
        }
        for (TImagePanel* panel : form->Panels->Items()) {
            QVERIFY(panel->PickMode());
        }

        QTest::mouseClick(form->PickButton, Qt::LeftButton);
        QVERIFY(!form->PickMode);
        QCOMPARE(form->PreviewImage->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(!PanelAt(*form, 1)->PickMode());
        // WA_SetCursor being clear shows the cursor was unset rather than set to an arrow, so the
        // scroll box takes its parent's cursor again.
        QVERIFY(!form->PreviewScrollBox->testAttribute(Qt::WA_SetCursor));
    }

    void anotherButtonCancelsPickMode_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("preview area") << "preview";
        QTest::newRow("preview picture") << "picture";
        QTest::newRow("empty strip") << "strip";
        QTest::newRow("panel title") << "title";
        QTest::newRow("panel picture") << "panel";
    }

    void anotherButtonCancelsPickMode()
    {
        QFETCH(QString, where);
        ScriptedDialogs dialogs;
        auto form = FormWithFirstSelected(dialogs, NumberedFrames(2));
        QVERIFY(form);
        // An empty image at 20 x 20 gives the preview picture an area to click on.
        form->PreviewImage->SetGraphic(std::make_unique<TGIFImage>());
        form->PreviewImage->resize(20, 20);
        form->PreviewImage->show();
        // As while playing: the still picture of the stopped preview is not over it.
        form->StopImage->hide();
        QTest::mouseClick(form->PickButton, Qt::LeftButton);
        QVERIFY(form->PickMode);
        const TColor before = PanelAt(*form, 0)->GetTransparentColor();
        const int entries = PanelAt(*form, 0)->Frame->ActiveTable().EntryCount();

        QWidget* target = nullptr;
        QPoint at(5, 5);
        if (where == "preview") {
            target = form->PreviewScrollBox->viewport();
            // Taken 5 pixels in from the viewport's bottom-right corner rather than at (5, 5),
            // because the left press below must fall outside the picture.
            at = QPoint(form->PreviewScrollBox->viewport()->width() - 5, form->PreviewScrollBox->viewport()->height() - 5);
        } else if (where == "picture") {
            target = form->PreviewImage;
        } else if (where == "strip") {
            target = form->ImagesScrollBox->viewport();
            at = QPoint(5, form->ImagesScrollBox->viewport()->height() - 5);
        } else if (where == "title") {
            target = PanelAt(*form, 1)->TitleLabel;
        } else {
            target = PanelAt(*form, 1)->PictureImage;
        }
        // A left press outside any picture keeps picking.
        if (where == "preview" || where == "strip") {
            QTest::mousePress(target, Qt::LeftButton, {}, at);
            QTest::mouseRelease(target, Qt::LeftButton, {}, at);
            QVERIFY(form->PickMode);
        }
        // The middle button cancels picking without touching the transparent colour, the table
        // size or the current frame.
        QTest::mousePress(target, Qt::MiddleButton, {}, at);
        QTest::mouseRelease(target, Qt::MiddleButton, {}, at);
        QVERIFY(!form->PickMode);
        QVERIFY(!form->PickButton->isChecked());
        QVERIFY(!PanelAt(*form, 1)->PickMode());
        QCOMPARE(PanelAt(*form, 0)->GetTransparentColor(), before);
        QCOMPARE(PanelAt(*form, 0)->Frame->ActiveTable().EntryCount(), entries);
        QCOMPARE(form->CurrentFrame, 0);
    }

    void pickingOverATransparentPreviewAreaTakesTheBackground()
    {
        ScriptedDialogs dialogs;
        auto form = FormWithFirstSelected(dialogs, {GreenRightHalf()});
        QVERIFY(form);
        form->SelectPreviewColor(2);  // red
        // The preview is given a copy of the document, as while playing, and laid out at 16 x 8.
        auto copy = std::make_unique<TGIFImage>();
        copy->Assign(form->Document.get());
        form->PreviewImage->SetGraphic(std::move(copy));
        form->StopImage->hide();
        form->PreviewImage->show();
        form->LayOutPreview();
        QCOMPARE(form->PreviewImage->size(), QSize(16, 8));

        QTest::mouseClick(form->PickButton, Qt::LeftButton);
        // Point (3, 3) is in the left half, which the frame does not cover, so the pick takes the
        // preview background.
        QTest::mouseClick(form->PreviewImage, Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(!form->PickMode);
        TImagePanel* panel = PanelAt(*form, 0);
        // Red was not in the table: it is added and becomes the transparent colour.
        QCOMPARE(panel->Frame->ActiveTable().EntryCount(), 3);
        QCOMPARE(panel->GetTransparentColor(), TColor(0x0000FF));
        QCOMPARE(panel->GetTransparentIndex(), 2);
        QVERIFY(!panel->GetTransparent());
        QCOMPARE(form->TransparentShape->BrushColor(), TColor(0x0000FF));
        QCOMPARE(form->FramePaletteView->ColorCount(), 3);
        QVERIFY(form->DocumentModified);
    }

    // Stopped, the preview shows its still picture; a pick there takes the colour shown, as on
    // the playing preview.
    void pickingOnTheStoppedPreview_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("color");
        QTest::addColumn<int>("tableSize");
        // At 200 % the point is halved. (14, 6) maps to pixel (7, 3), left of the frame at x = 8,
        // so the background: red is added and the table grows to 3. (18, 6) maps to (9, 3), on the
        // green frame, which is already in the table, so it stays at 2.
        QTest::newRow("over the background") << 100 << QPoint(3, 3) << 0x0000FF << 3;  // the red swatch
        QTest::newRow("over the frame") << 100 << QPoint(12, 3) << 0x00FF00 << 2;
        // The zoom maps the point to the animation's pixel under it.
        QTest::newRow("over the background at 200 %") << 200 << QPoint(14, 6) << 0x0000FF << 3;
        QTest::newRow("over the frame at 200 %") << 200 << QPoint(18, 6) << 0x00FF00 << 2;
    }

    void pickingOnTheStoppedPreview()
    {
        QFETCH(int, zoom);
        QFETCH(QPoint, at);
        QFETCH(int, color);
        QFETCH(int, tableSize);
        ScriptedDialogs dialogs;
        auto form = FormWithFirstSelected(dialogs, {GreenRightHalf()});
        QVERIFY(form);
        form->SelectPreviewColor(2);
        form->SetPreviewZoom(zoom);
        // Starting and then stopping the preview shows the still picture at the chosen zoom.
        form->PreviewButtonClick();
        form->StopButtonClick();
        QVERIFY(form->StopImage->isVisible());
        QCOMPARE(form->StopImage->size(), QSize(16, 8) * zoom / 100);

        QTest::mouseClick(form->PickButton, Qt::LeftButton);
        // Pick mode sets the pick cursor on the still picture. The pick clears it again, as
        // checked at the end.
        QVERIFY(form->StopImage->testAttribute(Qt::WA_SetCursor));
        QCOMPARE(form->StopImage->cursor().shape(), ApplicationCursor(crPick).shape());
        QTest::mouseClick(form->StopImage, Qt::LeftButton, {}, at);
        QVERIFY(!form->PickMode);
        TImagePanel* panel = PanelAt(*form, 0);
        QCOMPARE(panel->GetTransparentColor(), TColor(color));
        QCOMPARE(panel->Frame->ActiveTable().EntryCount(), tableSize);
        QVERIFY(form->DocumentModified);
        QVERIFY(!form->StopImage->testAttribute(Qt::WA_SetCursor));
    }

    void pickingOnTheCheckerboardOfTheStillTakesThePreviewColour_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::newRow("a square of the preview colour") << QPoint(3, 3);
        // CheckerboardCell + 1 lies in the neighbouring square, so both colours of the board are
        // tried.
        QTest::newRow("a square of its partner") << QPoint(CheckerboardCell + 1, 3);
    }

    // The still picture of the stopped preview shows the empty screen as a checkerboard; a pick
    // there takes the preview colour, which is what the screen shows when the animation plays.
    void pickingOnTheCheckerboardOfTheStillTakesThePreviewColour()
    {
        QFETCH(QPoint, at);
        FrameRecipe frame;
        frame.transparent = true;
        frame.transparentIndex = 0;
        // Pixels with x below 12 use index 0, which is the transparent one. The rest use index 1.
        frame.pixel = [](int x, int) { return x < 12 ? 0 : 1; };
        ScriptedDialogs dialogs;
        auto form = FormWithFirstSelected(dialogs, {frame});
        QVERIFY(form);
        form->SelectPreviewColor(2);
        // The still picture is already shown without starting the preview.
        QVERIFY(form->StopImage->isVisible());

        QTest::mouseClick(form->PickButton, Qt::LeftButton);
        QTest::mouseClick(form->StopImage, Qt::LeftButton, {}, at);

        QVERIFY(!form->PickMode);
        QCOMPARE(PanelAt(*form, 0)->GetTransparentColor(), form->PreviewColors[2]);
        QCOMPARE(dialogs.unexpected, 0);
    }

    void pickingOnAnyFramePictureGoesToTheCurrentFrame()
    {
        ScriptedDialogs dialogs;
        auto form = FormWithFirstSelected(dialogs, NumberedFrames(2));
        QVERIFY(form);
        QTest::mouseClick(form->PickButton, Qt::LeftButton);
        TImagePanel* other = PanelAt(*form, 1);
        const QPoint at(4, 3);
        // The expected colour is read from what the other panel actually renders at that point.
        const QRgb shown = other->PictureImage->Bitmap().pixel(at);
        QTest::mouseClick(other->PictureImage, Qt::LeftButton, {}, at);
        QVERIFY(!form->PickMode);
        // The channels are rebuilt into a TColor with RGBColor to match the form's colour type.
        QCOMPARE(PanelAt(*form, 0)->GetTransparentColor(),
                 RGBColor(static_cast<uint8_t>(qRed(shown)), static_cast<uint8_t>(qGreen(shown)),
                          static_cast<uint8_t>(qBlue(shown))));
        // The pick goes to frame 0 and does not make the clicked panel current or selected.
        QCOMPARE(form->CurrentFrame, 0);
        QVERIFY(!other->Selected());
    }

    void pickingWithTwoFramesSelectedChangesNothing()
    {
        ScriptedDialogs dialogs;
        auto form = FormWithFirstSelected(dialogs, NumberedFrames(2));
        QVERIFY(form);
        QTest::mouseClick(form->PickButton, Qt::LeftButton);
        // Panels ignore title clicks while picking; the selection grows as Select All makes it.
        PanelAt(*form, 1)->SetSelected(true);
        form->ShowFrameSettings();
        QCOMPARE(form->CurrentFrame, -1);
        QVERIFY(form->PickMode);
        form->DocumentModified = false;
        // The press picks (the release belongs to the picture's offset dragging).
        QTest::mousePress(PanelAt(*form, 1)->PictureImage, Qt::LeftButton, {}, QPoint(4, 3));
        QVERIFY(!form->PickMode);
        QVERIFY(!form->DocumentModified);
        QTest::mouseRelease(PanelAt(*form, 1)->PictureImage, Qt::LeftButton, {}, QPoint(4, 3));
        for (int i = 0; i < 2; ++i) {
            // Each table keeps its 4 entries and its transparent index 0.
            QCOMPARE(PanelAt(*form, i)->Frame->ActiveTable().EntryCount(), 4);
            QCOMPARE(PanelAt(*form, i)->GetTransparentIndex(), 0);
        }
    }

    void pickingANewColourIntoAFullTableFails()
    {
        ScriptedDialogs dialogs;
        auto form = FormWithFirstSelected(dialogs, {FrameWithColors(256)});
        QVERIFY(form);
        form->PreviewImage->SetGraphic(std::make_unique<TGIFImage>());
        form->PreviewImage->resize(20, 20);
        form->PreviewImage->show();
        // As while playing: the still picture of the stopped preview is not over it.
        form->StopImage->hide();
        // The full 256-entry table has no room for a colour it lacks. The pick reports this in one
        // message, leaves the table at 256 and still leaves pick mode.
        form->PreviewColors[3] = 0x0A0B0C;  // in no table
        form->SelectPreviewColor(3);
        QTest::mouseClick(form->PickButton, Qt::LeftButton);
        dialogs.AnswerMessage(TModalResult::mrOk);
        QTest::mouseClick(form->PreviewImage, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!form->PickMode);
        QCOMPARE(dialogs.messages.size(), size_t(1));
        QCOMPARE(dialogs.messages[0].Caption, std::string("Flipvane"));
        QCOMPARE(PanelAt(*form, 0)->Frame->ActiveTable().EntryCount(), 256);
        QVERIFY(!form->DocumentModified);
    }
};

QTEST_MAIN(PaletteViewTest)
#include "PaletteViewTest.moc"
