// "Fit under ... MB" in the Save as and Export dialogs: the file written is never larger than the
// limit and reads back; when nothing fits the user is told the smallest the search made and the
// file stays as it was; Cancel during the search writes nothing. The animation in the window is
// not changed by any of it.

#include "tests/editor/EditorFixtures.h"
#include "tests/support/ui/TestConfigDir.h"

#include "imaging/Animation.h"
#include "imaging/AnimationFileExport.h"
#include "imaging/AnimationFileFit.h"
#include "platform/VideoFileReader.h"
#include "platform/WebPAnimationReader.h"
#include "platform/ui/RunGuarded.h"
#include "tools/ProgressFormUnit.h"
#include "tools/TOperationProgress.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <memory>

using namespace fixtures;

namespace {

enum class TCommand { SaveAs, ExportWebP, ExportMp4 };
enum class TOutcome { Fits, NothingFits, Cancelled };

QByteArray FileBytes(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray DocumentBytes(TMainForm& form)
{
    TMemoryStream stream;
    form.Document->SaveToStream(stream);
    return QByteArray(reinterpret_cast<const char*>(stream.Memory()), static_cast<qsizetype>(stream.Size()));
}

// Ten 160 × 120 frames of 256 shades in a pattern that moves: every format codes them at a size
// the search has to work on, and each of its steps (quality, frame rate) makes them smaller.
std::vector<FrameRecipe> ShadedFrames()
{
    std::vector<FrameRecipe> frames;
    for (int i = 0; i < 10; ++i) {
        FrameRecipe recipe;
        recipe.width = 160;
        recipe.height = 120;
        recipe.delay = 10;
        recipe.colors.clear();
        for (int shade = 0; shade < 256; ++shade) {
            recipe.colors.push_back(RGBColor(static_cast<uint8_t>(shade), static_cast<uint8_t>(255 - shade), 128));
        }
        recipe.pixel = [i](int x, int y) { return (x * x + 3 * y * y + 7 * i * x + 11 * i) % 256; };
        frames.push_back(recipe);
    }
    return frames;
}

// The pictures a player finds in the file, by the reader of its format.
int PicturesIn(const QString& name)
{
    if (name.endsWith(".gif")) {
        return ReadGif(name.toStdString())->FrameList().ItemCount();
    }
    if (name.endsWith(".webp")) {
        const QByteArray bytes = FileBytes(name);
        return TWebPAnimationReader(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()))
            .FrameCount();
    }
    TAviFile file(name.toStdString());
    TAviFrameGetter frames = file.GetVideoStream().GetFrameOpen();
    int count = 0;
    for (TTimedPicture picture; frames.NextPicture(picture);) {
        ++count;
    }
    return count;
}

// The WebP `flipvane-cli export --max-size` makes of the window's animation: the editor's export
// searches from the same settings and so makes the same file.
QByteArray CommandLineWebP(TMainForm& form, uint64_t limit)
{
    AnimationFileOptions options;
    options.Format = TAnimationFileFormat::WebP;
    options.PlayCount = PlayCountOf(*form.Document);
    options.Quality = DefaultLossyQuality(options.Format);
    const AnimationFileFit fit = FitAnimationFile(Animation::FromDocument(*form.Document), options, limit, false);
    return QByteArray(reinterpret_cast<const char*>(fit.Bytes.data()), static_cast<qsizetype>(fit.Bytes.size()));
}

// Presses Cancel once the search has told its first try on the progress window.
class CancelInTheSearch : public QObject {
public:
    explicit CancelInTheSearch(TProgressForm& form) : form_(form) { form.DetailLabel->installEventFilter(this); }
    ~CancelInTheSearch() override { form_.DetailLabel->removeEventFilter(this); }
    QString toldWhenPressed;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show && toldWhenPressed.isEmpty()) {
            toldWhenPressed = form_.DetailLabel->text();
            QTimer::singleShot(0, form_.Button1, [this] { form_.Button1->click(); });
        }
        return false;
    }

private:
    TProgressForm& form_;
};

}  // namespace

Q_DECLARE_METATYPE(TCommand)
Q_DECLARE_METATYPE(TOutcome)

class FitUnderCommandsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestConfigDir> dir;

    QString Path(const QString& name) const { return dir->filePath(name); }

    // Runs the command as the user does, the dialog answered with name and the "Fit under" row.
    static void Run(TMainForm& form, ScriptedDialogs& dialogs, TCommand command, const QString& name,
                    const TFitUnder& fit)
    {
        dialogs.AnswerFile({name.toStdString()}, fit);
        switch (command) {
        case TCommand::SaveAs:
            RunGuarded([&] { form.SaveasMenuClick(); });
            break;
        case TCommand::ExportWebP:
            form.findChild<QAction*>("ExportWebPMenu")->trigger();
            break;
        case TCommand::ExportMp4:
            form.findChild<QAction*>("ExportMp4Menu")->trigger();
            break;
        }
    }

private slots:
    void init()
    {
        dir = std::make_unique<TestConfigDir>();
        QVERIFY(dir->isValid());
        // The window shows however quick the work: Cancel can be pressed in it.
        TOperationProgress::ShowAfterMilliseconds = 0;
    }

    void cleanup()
    {
        TOperationProgress::ShowAfterMilliseconds = 300;
        dir.reset();
    }

    void aLimitIsKeptOrRefusedAndTheAnimationStaysAsItWas_data()
    {
        QTest::addColumn<TCommand>("command");
        QTest::addColumn<QString>("file");
        QTest::addColumn<double>("share");  // of the file made without a limit
        QTest::addColumn<TOutcome>("outcome");
        const struct {
            const char* Name;
            TCommand Command;
            const char* File;
        } commands[] = {
            {"Save as", TCommand::SaveAs, "small.gif"},
            {"Export WebP", TCommand::ExportWebP, "small.webp"},
            {"Export MP4", TCommand::ExportMp4, "small.mp4"},
        };
        // Where a search's first lossy quality decides which file it ends with (from 55 it ends
        // with another than from the command line's 90).
        QTest::addRow("Export WebP, the command line's file") << TCommand::ExportWebP << "small.webp" << 0.8 << TOutcome::Fits;
        for (const auto& c : commands) {
            QTest::addRow("%s, made to fit", c.Name) << c.Command << c.File << 0.6 << TOutcome::Fits;
            QTest::addRow("%s, nothing fits", c.Name) << c.Command << c.File << 0.001 << TOutcome::NothingFits;
            QTest::addRow("%s, cancelled", c.Name) << c.Command << c.File << 0.6 << TOutcome::Cancelled;
        }
    }

    void aLimitIsKeptOrRefusedAndTheAnimationStaysAsItWas()
    {
        QFETCH(TCommand, command);
        QFETCH(QString, file);
        QFETCH(double, share);
        QFETCH(TOutcome, outcome);
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, Path("anim.gif").toStdString(), ShadedFrames());
        QVERIFY(form);
        const QString plain = Path("plain" + file.mid(file.indexOf('.')));
        Run(*form, dialogs, command, plain, TFitUnder{});
        const auto limit = static_cast<uint64_t>(share * static_cast<double>(QFile(plain).size()));
        QVERIFY(limit > 0);
        const QByteArray old("a file that only a complete one that fits may replace");
        QFile existing(Path(file));
        QVERIFY(existing.open(QIODevice::WriteOnly) && existing.write(old) == old.size());
        existing.close();
        const QByteArray document = DocumentBytes(*form);
        const std::string name = form->DocumentFileName;
        const bool modified = form->DocumentModified;
        std::unique_ptr<CancelInTheSearch> cancel;
        if (outcome == TOutcome::Cancelled) {
            cancel = std::make_unique<CancelInTheSearch>(ProgressWindow(form.get()));
        } else if (outcome == TOutcome::NothingFits) {
            dialogs.AnswerMessage(TModalResult::mrOk);
        }

        Run(*form, dialogs, command, Path(file), TFitUnder{true, limit});

        const QByteArray written = FileBytes(Path(file));
        switch (outcome) {
        case TOutcome::Fits:
            QVERIFY2(static_cast<uint64_t>(written.size()) <= limit, qPrintable(QString::number(written.size())));
            QVERIFY(PicturesIn(Path(file)) > 0);
            QVERIFY(dialogs.messages.empty());
            if (command == TCommand::ExportWebP) {
                QCOMPARE(written, CommandLineWebP(*form, limit));
            }
            break;
        case TOutcome::NothingFits:
            QCOMPARE(written, old);
            QCOMPARE(dialogs.messages.size(), size_t{1});
            QCOMPARE(dialogs.messages[0].Type, TMsgDlgType::mtError);
            QVERIFY2(QString::fromStdString(dialogs.messages[0].Text).startsWith("Cannot fit under "),
                     dialogs.messages[0].Text.c_str());
            QVERIFY(QString::fromStdString(dialogs.messages[0].Text).contains(": the smallest is "));
            break;
        case TOutcome::Cancelled:
            QVERIFY2(!cancel->toldWhenPressed.isEmpty(), "the search told no try");
            QCOMPARE(written, old);
            QVERIFY(dialogs.messages.empty());
            break;
        }
        // The written file is a copy made for the limit: the animation keeps its frames, its name
        // and its state.
        QCOMPARE(DocumentBytes(*form), document);
        QCOMPARE(form->DocumentFileName, name);
        QCOMPARE(form->DocumentModified, modified);
        QVERIFY(!ProgressForm->isVisible());
        QCOMPARE(dialogs.unexpected, 0);
    }

    // A smaller copy is no save of the animation: written over the animation's own file it leaves
    // the animation unsaved (that file no longer holds it), and written when New asked to save an
    // untitled animation first it keeps New from dropping the animation.
    void aSmallerCopyLeavesTheAnimationUnsaved()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, Path("anim.gif").toStdString(), ShadedFrames());
        QVERIFY(form);
        QVERIFY(!form->DocumentModified);
        const auto half = static_cast<uint64_t>(QFile(Path("anim.gif")).size() / 2);

        Run(*form, dialogs, TCommand::SaveAs, Path("anim.gif"), TFitUnder{true, half});

        QVERIFY(static_cast<uint64_t>(QFile(Path("anim.gif")).size()) <= half);
        QCOMPARE(form->DocumentFileName, Path("anim.gif").toStdString());
        QVERIFY(form->DocumentModified);
        RunGuarded([&] { form->ReverseMenuClick(); });
        form->UndoActionExecute();
        QVERIFY2(form->DocumentModified, "Undo came back to a state the file no longer holds");

        // Untitled, the save New asks for goes through the dialog.
        form->DocumentFileName.clear();
        dialogs.AnswerMessage(TModalResult::mrYes);
        dialogs.AnswerFile({Path("copy.gif").toStdString()}, TFitUnder{true, half});
        RunGuarded([&] { form->NewButtonClick(); });

        QVERIFY(QFile::exists(Path("copy.gif")));
        QCOMPARE(form->PanelCount(), 10);
        QVERIFY(form->DocumentModified);
        QCOMPARE(dialogs.unexpected, 0);
    }

    // Ticked, a file that is small enough as it is makes an ordinary Save as: the same bytes as
    // without the limit, and the animation takes the name. The dialogs start from the last choice.
    void aFileThatFitsAsItIsIsAnOrdinarySaveAndTheChoiceIsKept()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, Path("anim.gif").toStdString(), NumberedFrames(3));
        QVERIFY(form);
        Run(*form, dialogs, TCommand::SaveAs, Path("plain.gif"), TFitUnder{});
        QVERIFY(dialogs.fileRequests.back().FitUnder.has_value());
        QVERIFY(!dialogs.fileRequests.back().FitUnder->Ticked);
        const TFitUnder roomy{true, 500'000};
        form->DocumentModified = true;

        Run(*form, dialogs, TCommand::SaveAs, Path("fits.gif"), roomy);

        QCOMPARE(FileBytes(Path("fits.gif")), FileBytes(Path("plain.gif")));
        QCOMPARE(form->DocumentFileName, Path("fits.gif").toStdString());
        QVERIFY(!form->DocumentModified);
        dialogs.AnswerFile({Path("out.webp").toStdString()});
        form->findChild<QAction*>("ExportWebPMenu")->trigger();
        QVERIFY(dialogs.fileRequests.back().FitUnder == roomy);
        QCOMPARE(dialogs.unexpected, 0);
    }
};

QTEST_MAIN(FitUnderCommandsTest)
#include "FitUnderCommandsTest.moc"
