// The progress window over the editor's long commands (Save, Optimize, Export AVI, Export frames,
// Open): it names the work and the file, and its Cancel ends the command with nothing half done.

#include "tests/editor/EditorFixtures.h"
#include "tests/tools/DialogDriver.h"
#include "tests/support/ui/TestConfigDir.h"

#include "platform/Stream.h"
#include "platform/ui/RunGuarded.h"
#include "tools/OptimizeFormUnit.h"
#include "tools/ProgressFormUnit.h"
#include "tools/TOperationProgress.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace fixtures;

namespace {

enum class TCommand { Save, Optimize, ExportAvi, ExportWebP, ExportFrames, Open, Reverse };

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

// Watches the progress window: records what it showed each time and, when asked, presses Cancel
// as soon as it is first up.
class ProgressWatcher : public QObject {
public:
    ProgressWatcher(TProgressForm& form, bool cancel) : form_(form), cancel_(cancel) { form.installEventFilter(this); }
    ~ProgressWatcher() override { form_.removeEventFilter(this); }
    QStringList stages;
    QStringList subjects;
    QList<bool> modal;
    QList<bool> cancelOffered;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            stages.append(form_.Label1->text());
            subjects.append(form_.FileLabel->text());
            modal.append(form_.isModal());
            cancelOffered.append(!form_.Button1->isHidden());
            if (cancel_ && stages.size() == 1) {
                // After the window's own show handling, which clears an earlier Cancel.
                QTimer::singleShot(0, form_.Button1, [this] { form_.Button1->click(); });
            }
        }
        return false;
    }

private:
    TProgressForm& form_;
    bool cancel_;
};

// Presses Cancel the first time the progress window lets events through after the work reported
// some progress: a press that was waiting while the work ran to its end, as when the user clicks
// just after the last report.
class LateCancel : public QObject {
public:
    explicit LateCancel(TProgressForm& form) : form_(form) { form.Progress->installEventFilter(this); }
    ~LateCancel() override { form_.Progress->removeEventFilter(this); }
    bool pressed = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && form_.Progress->value() > 0 && !pressed) {
            pressed = true;
            form_.Button1->click();
        }
        return false;
    }

private:
    TProgressForm& form_;
};

}  // namespace

Q_DECLARE_METATYPE(TCommand)

class ProgressCommandsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestConfigDir> dir;

    QString Path(const char* name) const { return dir->filePath(name); }

    // Runs the command as the user starts it, answering its dialogs; errors end it as they end a
    // command of the window.
    void Run(TMainForm& form, ScriptedDialogs& dialogs, TCommand command)
    {
        switch (command) {
        case TCommand::Save:
            RunGuarded([&] { form.SaveButtonClick(); });
            break;
        case TCommand::Optimize: {
            TOptimizeForm& dialog = OptimizeDialog(&form);
            RunModal(dialog, [&] { QTest::mouseClick(form.OptimizeButton, Qt::LeftButton); return 0; }, [&] {
                dialog.ColorCheck->setChecked(true);
                dialog.Button1->click();
            });
            break;
        }
        case TCommand::ExportAvi:
            dialogs.AnswerFile({Path("out.avi").toStdString()});
            RunGuarded([&] { form.AviExportMenuClick(); });
            break;
        case TCommand::ExportWebP:
            dialogs.AnswerFile({Path("out.webp").toStdString()});
            form.findChild<QAction*>("ExportWebPMenu")->trigger();
            break;
        case TCommand::ExportFrames:
            form.SelectAllMenuClick();
            dialogs.AnswerFile({Path("frame.png").toStdString()});
            RunGuarded([&] { form.ExportFramesMenuClick(); });
            break;
        case TCommand::Open:
            WriteGif(Path("other.gif").toStdString(), NumberedFrames(5));
            dialogs.AnswerFile({Path("other.gif").toStdString()});
            RunGuarded([&] { form.OpenButtonClick(); });
            break;
        case TCommand::Reverse:
            RunGuarded([&] { form.ReverseMenuClick(); });
            break;
        }
    }

private slots:
    void init()
    {
        dir = std::make_unique<TestConfigDir>();
        QVERIFY(dir->isValid());
        // Every run shows the window, however quick the work on the small test files.
        TOperationProgress::ShowAfterMilliseconds = 0;
    }

    void cleanup()
    {
        TOperationProgress::ShowAfterMilliseconds = 300;
        dir.reset();
    }

    void commands_data()
    {
        QTest::addColumn<TCommand>("command");
        QTest::addColumn<QString>("stage");
        QTest::addColumn<QString>("subject");
        QTest::newRow("Save") << TCommand::Save << "Saving..." << "anim.gif";
        QTest::newRow("Optimize") << TCommand::Optimize << "Optimizing..." << "";
        QTest::newRow("Export AVI") << TCommand::ExportAvi << "Exporting AVI..." << "out.avi";
        QTest::newRow("Export WebP") << TCommand::ExportWebP << "Exporting WebP..." << "out.webp";
        QTest::newRow("Export frames") << TCommand::ExportFrames << "Exporting frames..." << "frame.png";
        QTest::newRow("Open") << TCommand::Open << "Loading..." << "other.gif";
    }

    // The window names the work, is modal while it runs (no other command can change what the
    // work reads), offers Cancel, and is gone when the work is done.
    void commands()
    {
        QFETCH(TCommand, command);
        QFETCH(QString, stage);
        QFETCH(QString, subject);
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, Path("anim.gif").toStdString(), NumberedFrames(3));
        QVERIFY(form);
        form->DocumentFileName = command == TCommand::Save ? Path("anim.gif").toStdString() : std::string();
        form->DocumentModified = false;
        if (command == TCommand::Optimize) {
            dialogs.AnswerMessage(TModalResult::mrOk);  // the sizes
        }
        ProgressWatcher watcher(ProgressWindow(form.get()), false);

        Run(*form, dialogs, command);

        // Open goes on to insert the frames it read, under the window of the insertions.
        QCOMPARE(watcher.stages.size(), command == TCommand::Open ? 2 : 1);
        QCOMPARE(watcher.stages.front(), stage);
        QCOMPARE(watcher.subjects.front(), subject);
        QVERIFY(watcher.modal.front());
        QVERIFY(watcher.cancelOffered.front());
        QVERIFY(!ProgressForm->isVisible());
        QVERIFY(!ProgressForm->isModal());
        QCOMPARE(dialogs.unexpected, 0);
    }

    void cancelLeavesEverythingAsItWas_data()
    {
        QTest::addColumn<TCommand>("command");
        QTest::newRow("Save") << TCommand::Save;
        QTest::newRow("Optimize") << TCommand::Optimize;
        QTest::newRow("Export AVI") << TCommand::ExportAvi;
        QTest::newRow("Export WebP") << TCommand::ExportWebP;
        QTest::newRow("Export frames") << TCommand::ExportFrames;
        QTest::newRow("Open") << TCommand::Open;
    }

    void cancelLeavesEverythingAsItWas()
    {
        QFETCH(TCommand, command);
        ScriptedDialogs dialogs;
        // Two identical frames: the optimiser would shrink them.
        std::vector<FrameRecipe> frames(3);
        auto form = ShownFormWith(dialogs, Path("anim.gif").toStdString(), frames);
        QVERIFY(form);
        form->DocumentFileName = Path("anim.gif").toStdString();
        // Unsaved edits for Save; none for the others (Open would ask about them first).
        const bool modified = command == TCommand::Save;
        form->DocumentModified = modified;
        const QByteArray file = FileBytes(Path("anim.gif"));
        const QByteArray document = DocumentBytes(*form);
        ProgressWatcher watcher(ProgressWindow(form.get()), true);

        Run(*form, dialogs, command);

        QCOMPARE(watcher.stages.size(), 1);
        QVERIFY(!ProgressForm->isVisible());
        QCOMPARE(FileBytes(Path("anim.gif")), file);
        QCOMPARE(DocumentBytes(*form), document);
        QCOMPARE(form->PanelCount(), 3);
        QCOMPARE(form->DocumentModified, modified);
        QVERIFY(!QFile::exists(Path("out.avi")));
        QVERIFY(!QFile::exists(Path("out.webp")));
        QVERIFY(!QFile::exists(Path("frame0.png")));
        // Cancel is no failure: no message follows it.
        QCOMPARE(dialogs.messages.size(), size_t(0));
        QCOMPARE(dialogs.unexpected, 0);
    }

    // Cancel pressed before the result is applied wins, even when the press is still waiting as
    // the work ends.
    void aCancelWaitingAsTheWorkEndsWins_data()
    {
        QTest::addColumn<TCommand>("command");
        QTest::newRow("Save") << TCommand::Save;
        QTest::newRow("Optimize") << TCommand::Optimize;
        QTest::newRow("Reverse") << TCommand::Reverse;
    }

    void aCancelWaitingAsTheWorkEndsWins()
    {
        QFETCH(TCommand, command);
        ScriptedDialogs dialogs;
        std::vector<FrameRecipe> frames(3);
        frames[2].delay = 70;
        auto form = ShownFormWith(dialogs, Path("anim.gif").toStdString(), frames);
        QVERIFY(form);
        form->CommentEdit->setText("unsaved");
        const QByteArray file = FileBytes(Path("anim.gif"));
        const QByteArray document = DocumentBytes(*form);
        LateCancel cancel(ProgressWindow(form.get()));

        Run(*form, dialogs, command);

        QVERIFY(cancel.pressed);
        QCOMPARE(FileBytes(Path("anim.gif")), file);
        QCOMPARE(DocumentBytes(*form), document);
        QVERIFY(form->DocumentModified);
        QCOMPARE(dialogs.messages.size(), size_t(0));
        QCOMPARE(dialogs.unexpected, 0);
    }

    // Insertions share the window: after another command it again says what they do.
    void theInsertionsNameTheirOwnWork()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, Path("anim.gif").toStdString(), NumberedFrames(3));
        QVERIFY(form);
        form->DocumentFileName = Path("anim.gif").toStdString();
        RunGuarded([&] { form->SaveButtonClick(); });

        ProgressWatcher watcher(ProgressWindow(form.get()), false);
        WriteGif(Path("more.gif").toStdString(), NumberedFrames(2));
        form->InsertFiles({Path("more.gif").toStdString()});

        QCOMPARE(form->PanelCount(), 5);
        QCOMPARE(watcher.stages, QStringList({"Loading...", "Importing frames from file"}));
        QCOMPARE(watcher.modal, QList<bool>({true, false}));
    }
};

QTEST_MAIN(ProgressCommandsTest)
#include "ProgressCommandsTest.moc"
