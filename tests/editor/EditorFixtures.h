#pragma once

// Helpers shared by the main window's tests: small GIF files made with the document model, and
// driving the window's frame strip with the mouse.

#include "editor/MainFormUnit.h"
#include "editor/TImagePanel.h"
#include "editor/TImagePanelList.h"
#include "editor/TPanelPicture.h"
#include "gif/TGIFAppExtNSLoop.h"
#include "gif/TGIFCommentExtension.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFLocalColorMap.h"
#include "gif/TGIFSubImage.h"
#include "tests/support/ui/ScriptedDialogs.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fixtures {

// Colours of test frames by name (TColor keeps blue in its high byte).
constexpr TColor Red = 0x0000FF;
constexpr TColor Green = 0x00FF00;
constexpr TColor Blue = 0xFF0000;
constexpr TColor White = 0xFFFFFF;

// Counts how often a window is shown.
class ShowCounter : public QObject {
public:
    explicit ShowCounter(QWidget* window) { window->installEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            ++shown;
        }
        return false;
    }
};

// One frame of a test animation: its place, its colours (a local table), the pixel at (x, y) and
// its graphic control extension (none when withControl is false).
struct FrameRecipe {
    int left = 0;
    int top = 0;
    int width = 16;
    int height = 8;
    std::vector<TColor> colors = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
    std::function<int(int x, int y)> pixel = [](int x, int) { return x % 4; };
    bool withControl = true;
    int delay = 20;
    int disposal = 0;
    bool transparent = false;
    int transparentIndex = 0;
    std::vector<std::string> comments;  // one comment extension each
    int loops = -1;                     // >= 0: a looping extension with this count
};

inline TGIFSubImage* AddFrame(TGIFImage& image, const FrameRecipe& recipe)
{
    auto* frame = new TGIFSubImage(&image);
    image.FrameList().AppendItem(frame);
    frame->SetFrameBounds(recipe.left, recipe.top, recipe.width, recipe.height);
    for (TColor color : recipe.colors) {
        frame->LocalTable().AddColor(color);
    }
    for (int y = 0; y < recipe.height; ++y) {
        uint8_t* row = frame->WritablePixelRow(y);
        for (int x = 0; x < recipe.width; ++x) {
            row[x] = static_cast<uint8_t>(recipe.pixel(x, y));
        }
    }
    if (recipe.loops >= 0) {
        auto* loop = new TGIFAppExtNSLoop(frame);
        loop->SetLoopCount(recipe.loops);
        frame->ExtensionItems().AppendItem(loop);
    }
    if (recipe.withControl) {
        auto* control = new TGIFGraphicControlExtension(frame);
        control->SetDelayTime(recipe.delay);
        control->SetDisposalMethod(recipe.disposal);
        frame->ExtensionItems().AppendItem(control);
        if (recipe.transparent) {
            control->SetTransparentColorFlag(true);
            control->SetTransparentColorIndex(recipe.transparentIndex);
        }
    }
    for (const std::string& text : recipe.comments) {
        auto* comment = new TGIFCommentExtension(frame);
        comment->CommentLines().push_back(text);
        frame->ExtensionItems().AppendItem(comment);
    }
    return frame;
}

inline void WriteGif(const std::string& fileName, const std::vector<FrameRecipe>& frames)
{
    TGIFImage image;
    for (const FrameRecipe& recipe : frames) {
        AddFrame(image, recipe);
    }
    image.SaveToFile(fileName);
}

// n frames of 16 x 8, frame i with delay 10 * (i + 1) and its own first colour, so that frames
// can be told apart after they are moved around.
inline std::vector<FrameRecipe> NumberedFrames(int n)
{
    std::vector<FrameRecipe> frames;
    for (int i = 0; i < n; ++i) {
        FrameRecipe recipe;
        recipe.delay = 10 * (i + 1);
        recipe.colors = {RGBColor(static_cast<uint8_t>(10 * i), 0, 0), 0x00FF00, 0xFF0000, 0xFFFFFF};
        frames.push_back(recipe);
    }
    return frames;
}

inline std::unique_ptr<TGIFImage> ReadGif(const std::string& fileName)
{
    auto image = std::make_unique<TGIFImage>();
    image->LoadFromFile(fileName);
    return image;
}

// Opens the file through the Open command, answering its dialog.
inline void Open(TMainForm& form, ScriptedDialogs& dialogs, const std::string& fileName)
{
    dialogs.AnswerFile({fileName});
    form.OpenButtonClick();
}

// A window holding the frames of a GIF written from recipes to fileName and opened through Open;
// with no frames the window stays empty.
inline std::unique_ptr<TMainForm> FormWith(ScriptedDialogs& dialogs, const std::string& fileName, const std::vector<FrameRecipe>& frames)
{
    auto form = std::make_unique<TMainForm>();
    if (!frames.empty()) {
        WriteGif(fileName, frames);
        Open(*form, dialogs, fileName);
    }
    return form;
}

// Adds the frames of a GIF written from recipes to fileName as Add frames does: an untitled
// animation with unsaved frames (Open would make the file the animation's own).
inline void AddFrames(TMainForm& form, const std::string& fileName, const std::vector<FrameRecipe>& frames)
{
    WriteGif(fileName, frames);
    form.InsertFiles({fileName});
}

// The same, with the window resized (when a size is given), shown and exposed before the frames
// are opened; nullptr when the window system never exposes it.
inline std::unique_ptr<TMainForm> ShownFormWith(ScriptedDialogs& dialogs, const std::string& fileName,
                                                const std::vector<FrameRecipe>& frames, QSize size = {})
{
    auto form = std::make_unique<TMainForm>();
    if (size.isValid()) {
        form->resize(size);
    }
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get())) {
        return nullptr;
    }
    if (!frames.empty()) {
        WriteGif(fileName, frames);
        Open(*form, dialogs, fileName);
    }
    return form;
}

inline TImagePanel* PanelAt(TMainForm& form, int index) { return form.Panels->PanelAt(index); }

// The delays of the document's frames in document order; they tell the frames apart.
inline std::vector<int> DocumentDelays(TMainForm& form)
{
    std::vector<int> delays;
    for (int i = 0; i < form.Document->FrameList().ItemCount(); ++i) {
        delays.push_back(form.Document->FrameList().FrameAt(i)->ControlExtension()->DelayTime());
    }
    return delays;
}

inline std::vector<int> StripDelays(TMainForm& form)
{
    std::vector<int> delays;
    for (TImagePanel* panel : form.Panels->Items()) {
        delays.push_back(panel->GetDelay());
    }
    return delays;
}

// A left click on a panel's title, with modifiers held.
inline void ClickTitle(TImagePanel* panel, Qt::KeyboardModifiers modifiers = {})
{
    QTest::mouseClick(panel->TitleLabel, Qt::LeftButton, modifiers, QPoint(3, 3));
}

// The point of a panel's own coordinates as the title of another panel (which holds the mouse
// while its button is down) sees it.
inline QPoint InTitleOf(TImagePanel* holder, TImagePanel* panel, QPoint at)
{
    return holder->TitleLabel->mapFromGlobal(panel->mapToGlobal(at));
}

// Drags from the title of source to the point of target, with the left button, and drops there.
inline void DragTitle(TImagePanel* source, TImagePanel* target, QPoint at)
{
    QTest::mousePress(source->TitleLabel, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseMove(source->TitleLabel, QPoint(3, 12));
    QTest::mouseMove(source->TitleLabel, InTitleOf(source, target, at));
    QTest::mouseRelease(source->TitleLabel, Qt::LeftButton, {}, InTitleOf(source, target, at));
}

}  // namespace fixtures
