// What the editor saves, read back by giflib (which obeys the first of two graphic control blocks
// or looping extensions, where browsers obey the last): each frame carries one control block and
// the animation one looping extension, holding what the user set.

#include "GiflibPeer.h"

#include <gif_lib.h>

#include "tests/editor/EditorFixtures.h"
#include "tests/support/ui/TestConfigDir.h"

#include "editor/ListBgColor.h"

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace fixtures;

namespace {

std::vector<uint8_t> FileBytes(const std::string& name)
{
    QFile file(QString::fromStdString(name));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = file.readAll();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// One frame of a file that giflib writes: its place, local colours, pixels, control block and the
// extensions before it, each a function code and its data sub-blocks.
struct GiflibFrame {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<GifColorType> colors;
    std::vector<GifPixelType> pixels;
    int delay = 0, disposal = 0, transparent = NO_TRANSPARENT_COLOR;
    std::vector<std::pair<int, std::vector<std::string>>> extensions;
};

bool WriteWithGiflib(const std::string& fileName, int width, int height, const std::vector<GiflibFrame>& frames)
{
    int error = 0;
    GifFileType* gif = EGifOpenFileName(fileName.c_str(), false, &error);
    if (gif == nullptr) {
        return false;
    }
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, nullptr) == GIF_OK;
    for (const GiflibFrame& frame : frames) {
        for (const auto& [function, blocks] : frame.extensions) {
            ok = ok && EGifPutExtensionLeader(gif, function) == GIF_OK;
            for (const std::string& block : blocks) {
                ok = ok && EGifPutExtensionBlock(gif, static_cast<int>(block.size()), block.data()) == GIF_OK;
            }
            ok = ok && EGifPutExtensionTrailer(gif) == GIF_OK;
        }
        GraphicsControlBlock control{};
        control.DelayTime = frame.delay;
        control.DisposalMode = frame.disposal;
        control.TransparentColor = frame.transparent;
        GifByteType controlBytes[4];
        EGifGCBToExtension(&control, controlBytes);
        ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, controlBytes) == GIF_OK;
        ColorMapObject* map = GifMakeMapObject(static_cast<int>(frame.colors.size()), frame.colors.data());
        ok = ok && EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, false, map) == GIF_OK;
        GifFreeMapObject(map);
        GifFreeMapObject(gif->Image.ColorMap);
        gif->Image.ColorMap = nullptr;
        std::vector<GifPixelType> pixels = frame.pixels;
        ok = ok && EGifPutLine(gif, pixels.data(), static_cast<int>(pixels.size())) == GIF_OK;
    }
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

// What giflib reads of a file, as text that does not depend on colour indices or on the order of
// a frame's extensions: per frame its place, timing, disposal, the colour of every pixel ("-" for
// a transparent one) and its extensions other than the control block, each with its data.
QStringList GiflibSummary(const std::string& fileName)
{
    int error = 0;
    GifFileType* gif = DGifOpenFileName(fileName.c_str(), &error);
    if (gif == nullptr) {
        return {"giflib cannot open"};
    }
    QStringList summary;
    if (DGifSlurp(gif) != GIF_OK) {
        summary << "giflib cannot read";
    }
    summary << QStringLiteral("screen %1x%2, %3 frames").arg(gif->SWidth).arg(gif->SHeight).arg(gif->ImageCount);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& saved = gif->SavedImages[i];
        const GifImageDesc& desc = saved.ImageDesc;
        GraphicsControlBlock control{};
        DGifSavedExtensionToGCB(gif, i, &control);
        summary << QStringLiteral("frame %1: %2,%3 %4x%5 delay %6 disposal %7")
                       .arg(i).arg(desc.Left).arg(desc.Top).arg(desc.Width).arg(desc.Height)
                       .arg(control.DelayTime).arg(control.DisposalMode);
        const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
        QString colors;
        for (int p = 0; p < desc.Width * desc.Height; ++p) {
            const int index = saved.RasterBits[p];
            if (index == control.TransparentColor) {
                colors += "- ";
            } else {
                const GifColorType& c = map->Colors[index];
                colors += QStringLiteral("%1 ").arg((c.Red << 16) | (c.Green << 8) | c.Blue, 6, 16, QLatin1Char('0'));
            }
        }
        summary << colors;
        QStringList extensions;
        for (int e = 0; e < saved.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = saved.ExtensionBlocks[e];
            const QByteArray bytes(reinterpret_cast<const char*>(block.Bytes), block.ByteCount);
            if (block.Function == CONTINUE_EXT_FUNC_CODE && !extensions.isEmpty()) {
                extensions.last() += QString::fromLatin1(bytes.toHex());
            } else if (block.Function != GRAPHICS_EXT_FUNC_CODE) {
                extensions << QStringLiteral("%1:%2").arg(block.Function, 2, 16).arg(QString::fromLatin1(bytes.toHex()));
            }
        }
        extensions.sort();
        summary << extensions;
    }
    DGifCloseFile(gif, &error);
    return summary;
}

// Replaces the edit's text by typing, as a user does after selecting all of it.
void Type(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

}  // namespace

class EditorSaveTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestConfigDir> dir;

    std::string Path(const char* name) const { return dir->filePath(name).toStdString(); }

    // Saves under a new name through Save as and reads the file with giflib.
    PeerImage SaveAndReadWithGiflib(TMainForm& form, ScriptedDialogs& dialogs)
    {
        const std::string target = Path("saved.gif");
        dialogs.AnswerFile({target});
        form.SaveasMenuClick();
        return GiflibDecode(FileBytes(target));
    }

private slots:
    void init()
    {
        dir = std::make_unique<TestConfigDir>();
        QVERIFY(dir->isValid());
        ListBgColor = 0xFF8080;
    }

    void cleanup() { dir.reset(); }

    void aPictureWithTransparencyKeepsOneControlBlockWithTheDelaySet()
    {
        ScriptedDialogs dialogs;
        TMainForm form;
        form.resize(900, 900);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // A picture whose left half is see-through: its conversion brings a control block of its own.
        QImage picture(16, 8, QImage::Format_ARGB32);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 16; ++x) {
                picture.setPixel(x, y, x < 8 ? qRgba(0, 0, 0, 0) : qRgba(200, 30, 30, 255));
            }
        }
        const std::string file = Path("half-clear.png");
        QVERIFY(picture.save(QString::fromStdString(file)));
        dialogs.AnswerFile({file});
        form.AddAction->trigger();
        QCOMPARE(form.PanelCount(), 1);
        ClickTitle(PanelAt(form, 0));
        Type(form.DelayEdit, "33");

        const PeerImage peer = SaveAndReadWithGiflib(form, dialogs);
        QCOMPARE(QString::fromStdString(peer.Error), QString());
        QCOMPARE(peer.Frames.size(), size_t{1});
        QCOMPARE(peer.Frames[0].ControlBlocks, 1);
        QCOMPARE(peer.Frames[0].Delay, 33);
        QVERIFY(peer.Frames[0].TransparentIndex >= 0);
        QCOMPARE(int(peer.Frames[0].Pixels[0]), peer.Frames[0].TransparentIndex);
        QCOMPARE(dialogs.unexpected, 0);
    }

    // An opened file saved back holds what it held: frames, delays, disposal, transparency, the
    // loop count, the comment and an application extension the editor does not know. Save writes
    // to the opened file without asking for a name.
    void openAndSaveKeepsEverythingTheFileHeld()
    {
        ScriptedDialogs dialogs;
        const std::vector<GifColorType> colors = {{200, 0, 0}, {0, 150, 0}, {0, 0, 250}, {255, 255, 255}};
        const std::string loop = std::string("\x01\x05\x00", 3);
        std::vector<GiflibFrame> frames(3);
        frames[0] = {0, 0, 8, 6, colors, {}, 4, 1, NO_TRANSPARENT_COLOR,
                     {{APPLICATION_EXT_FUNC_CODE, {"NETSCAPE2.0", loop}},
                      {COMMENT_EXT_FUNC_CODE, {"made with giflib, ", "kept by the editor"}},
                      {APPLICATION_EXT_FUNC_CODE, {"FLIPTEST1.0", "private data"}}}};
        frames[1] = {2, 1, 4, 3, colors, {}, 65535, 2, NO_TRANSPARENT_COLOR, {}};
        frames[2] = {0, 0, 8, 6, colors, {}, 0, 3, 1, {}};
        for (GiflibFrame& frame : frames) {
            for (int p = 0; p < frame.width * frame.height; ++p) {
                frame.pixels.push_back(static_cast<GifPixelType>((p * 7 + frame.delay) % 4));
            }
        }
        const std::string file = Path("made-by-giflib.gif");
        QVERIFY(WriteWithGiflib(file, 8, 6, frames));
        const QStringList before = GiflibSummary(file);

        auto form = std::make_unique<TMainForm>();
        Open(*form, dialogs, file);
        QCOMPARE(form->PanelCount(), 3);
        QVERIFY(!form->DocumentModified);
        form->SaveButtonClick();

        QCOMPARE(int(dialogs.fileRequests.size()), 1);  // the Open dialog only
        QCOMPARE(GiflibSummary(file), before);
        QCOMPARE(dialogs.unexpected, 0);
    }

    void theLoopCountSetReplacesTheOpenedOnes()
    {
        ScriptedDialogs dialogs;
        std::vector<FrameRecipe> frames = NumberedFrames(3);
        frames[0].loops = 9;
        frames[2].loops = 5;  // as after the first frame was moved to the end
        auto form = FormWith(dialogs, Path("looping.gif"), frames);
        QCOMPARE(form->PanelCount(), 3);
        form->InfCheck->setChecked(false);
        Type(form->LoopsEdit, "3");

        const PeerImage peer = SaveAndReadWithGiflib(*form, dialogs);
        QCOMPARE(QString::fromStdString(peer.Error), QString());
        QCOMPARE(peer.LoopExtensions, 1);
        QCOMPARE(peer.LoopCount, 3);
        QCOMPARE(peer.Frames.size(), size_t{3});
        for (const PeerFrame& frame : peer.Frames) {
            QCOMPARE(frame.ControlBlocks, 1);
        }
        QCOMPARE(dialogs.unexpected, 0);
    }
};

QTEST_MAIN(EditorSaveTest)
#include "EditorSaveTest.moc"
