/*
 * Checks what happens to an exception that escapes a command. When it is thrown while an object
 * handles an event, it ends in one error box with a fixed caption and the text ending in a full
 * stop. An EAbort shows no box at all. RunGuarded must show the error the same way and let the
 * code after it run. main builds the application object before the tests run, so events sent to
 * objects pass through its notify.
 */
#include "editor/TFlipvaneApplication.h"

#include "platform/Exceptions.h"
#include "tests/support/ui/ScriptedDialogs.h"

#include <QAction>
#include <QEvent>
#include <QTest>

#include <stdexcept>

namespace {

// An object whose handling of one event type fails the way a command can.
class Throwing : public QObject {
public:
    // Called from event() for each User event; every test row sets it to throw.
    std::function<void()> fail;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User) {
            // The exception leaves event() here, so it can only be caught where the application
            // delivers the event.
            fail();
            return true;
        }
        return QObject::event(e);
    }
};

}  // namespace

class ApplicationErrorTest : public QObject {
    Q_OBJECT

private slots:
    void escapingErrorsEndInTheErrorBox_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        // A missing full stop is added, as in rows 0 and 2, and an existing one is not doubled, as
        // in row 1. Row 3 throws EAbort, which shows nothing.
        QTest::newRow("command error") << 0 << "There's no frames in the animation.";
        QTest::newRow("message ending in a full stop") << 1 << "Failed.";
        QTest::newRow("library error") << 2 << "bad thing happened.";
        QTest::newRow("silent abort") << 3 << "";
    }

    void escapingErrorsEndInTheErrorBox()
    {
        QFETCH(int, kind);
        QFETCH(QString, shown);
        ScriptedDialogs dialogs;
        // The box is answered with OK, so showing it does not wait for a user.
        dialogs.AnswerMessage(TModalResult::mrOk);
        Throwing target;
        target.fail = [kind] {
            switch (kind) {
            case 0: throw Exception("There's no frames in the animation");
            case 1: throw Exception("Failed.");
            case 2: throw std::runtime_error("bad thing happened");
            default: throw EAbort();
            }
        };
        QEvent event(QEvent::User);
        // sendEvent goes through the application's notify, where the exception from event() comes
        // out.
        QCoreApplication::sendEvent(&target, &event);

        if (shown.isEmpty()) {
            QVERIFY(dialogs.messages.empty());
            return;
        }
        QCOMPARE(dialogs.messages.size(), size_t{1});
        QCOMPARE(QString::fromStdString(dialogs.messages[0].Caption), QString("Flipvane"));
        QCOMPARE(QString::fromStdString(dialogs.messages[0].Text), shown);
        QVERIFY(dialogs.messages[0].Type == TMsgDlgType::mtError);
        QCOMPARE(dialogs.messages[0].Buttons, TMsgDlgButtons{mbOK});
    }

    void guardedCommandsShowTheirErrorAndGoOn()
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(TModalResult::mrOk);
        bool after = false;
        // The message gets its full stop, and the line after RunGuarded still runs.
        RunGuarded([] { throw Exception("Failed to open AVI file"); });
        after = true;
        QVERIFY(after);
        QCOMPARE(dialogs.messages.size(), size_t{1});
        QCOMPARE(QString::fromStdString(dialogs.messages[0].Text), QString("Failed to open AVI file."));
    }
};

int main(int argc, char** argv)
{
    TFlipvaneApplication application(argc, argv);
    ApplicationErrorTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ApplicationErrorTest.moc"
