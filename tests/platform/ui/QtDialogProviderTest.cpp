// The Qt dialogs behind the editor's file dialogs: a save dialog that is to confirm replacing a
// file asks before it returns the name of one that exists.

#include "platform/ui/QtDialogProvider.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class QtDialogProviderTest : public QObject {
    Q_OBJECT


private slots:
    void initTestCase() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }

    void saveDialogAsksBeforeReplacing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("asked");
        QTest::newRow("an existing file") << "old.gif" << true << true;
        QTest::newRow("an existing file typed without its extension") << "old" << true << true;
        QTest::newRow("a new file") << "new.gif" << true << false;
        QTest::newRow("no confirmation wanted") << "old.gif" << false << false;
    }

    void saveDialogAsksBeforeReplacing()
    {
        QFETCH(QString, typed);
        QFETCH(bool, confirm);
        QFETCH(bool, asked);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile old(dir.filePath("old.gif"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();

        TFileDialogRequest request;
        request.Filter = "GIF Image (*.gif)|*.gif|All files(*.*)|*.*";
        request.DefaultExt = "gif";
        request.InitialDir = dir.path().toStdString();
        request.OverwritePrompt = confirm;

        // Acts as the user: types the name into the name box and presses Enter, then answers Yes
        // to any question. A dialog still open after ten seconds is cancelled, so that a failure
        // cannot hang the test. Keys are pressed after the timer's slot has returned: a question
        // asked from inside the slot would hold the timer up. The name goes into the box itself:
        // QFileDialog::selectFile leaves the box alone while it has the focus, which it gets once
        // the dialog shows, so a name "selected" a moment after that was never typed.
        QString question;
        bool nameTyped = false;
        int ticks = 0;
        QTimer user;
        user.setInterval(20);
        connect(&user, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal); box != nullptr && question.isEmpty()) {
                question = box->text();
                QMetaObject::invokeMethod(box->button(QMessageBox::Yes), &QPushButton::click, Qt::QueuedConnection);
            } else if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog != nullptr && !nameTyped) {
                auto* nameBox = dialog->findChild<QLineEdit*>("fileNameEdit");
                QVERIFY(nameBox != nullptr);
                nameTyped = true;
                nameBox->setText(typed);
                QMetaObject::invokeMethod(
                    nameBox, [nameBox] { QTest::keyClick(nameBox, Qt::Key_Return); }, Qt::QueuedConnection);
            } else if (++ticks > 500 && modal != nullptr) {
                qobject_cast<QDialog*>(modal)->reject();
            }
        });
        user.start();
        QtDialogProvider dialogs;
        const TFileDialogResult result = dialogs.SaveFile(request);
        user.stop();

        QVERIFY(result.Accepted);
        const QString expected = dir.filePath(typed.endsWith(".gif") ? typed : typed + ".gif");
        QCOMPARE(result.Files, std::vector<std::string>{expected.toStdString()});
        QCOMPARE(!question.isEmpty(), asked);
        if (asked) {
            QVERIFY2(question.contains("old.gif"), qPrintable(question));
        }
    }
};

QTEST_MAIN(QtDialogProviderTest)
#include "QtDialogProviderTest.moc"
