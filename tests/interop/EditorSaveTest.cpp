// What the editor saves, read back by giflib (which obeys the first of two graphic control blocks
// or looping extensions, where browsers obey the last): each frame carries one control block and
// the animation one looping extension, holding what the user set.

#include "GiflibPeer.h"

#include "tests/editor/EditorFixtures.h"
#include "tests/support/ui/TestConfigDir.h"

#include "editor/ListBgColor.h"

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>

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

    // Saves through the Save button and reads the file with giflib.
    PeerImage SaveAndReadWithGiflib(TMainForm& form, ScriptedDialogs& dialogs)
    {
        const std::string target = Path("saved.gif");
        dialogs.AnswerFile({target});
        form.SaveButtonClick();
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
