// The Qt dialogs behind the editor's file dialogs: a save dialog that is to confirm replacing a
// file asks before it returns the name of one that exists, and one that offers "Fit under" shows
// the row as the request starts it and returns it as the user left it.

#include "platform/ui/QtDialogProvider.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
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

    void fitUnderRowStartsAsAskedAndReturnsTheUsersChoice_data()
    {
        QTest::addColumn<bool>("startTicked");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<QString>("typedSize");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<qulonglong>("bytes");
        QTest::newRow("ticked by the user, half a megabyte") << false << true << "0.5" << true << 500'000ull;
        QTest::newRow("left as it started") << true << true << "8" << true << 8'000'000ull;
        QTest::newRow("unticked keeps the size") << true << false << "25" << false << 25'000'000ull;
    }

    void fitUnderRowStartsAsAskedAndReturnsTheUsersChoice()
    {
        QFETCH(bool, startTicked);
        QFETCH(bool, tick);
        QFETCH(QString, typedSize);
        QFETCH(bool, ticked);
        QFETCH(qulonglong, bytes);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TFileDialogRequest request;
        request.Filter = "GIF Image (*.gif)|*.gif";
        request.DefaultExt = "gif";
        request.InitialDir = dir.path().toStdString();
        request.FitUnder = TFitUnder{startTicked, 8'000'000};

        bool startedAsAsked = false;
        bool answered = false;
        QTimer user;
        user.setInterval(20);
        connect(&user, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || answered) {
                return;
            }
            answered = true;
            auto* check = dialog->findChild<QCheckBox*>("FitUnderCheck");
            auto* box = dialog->findChild<QDoubleSpinBox*>("FitUnderBox");
            if (check == nullptr || box == nullptr) {
                dialog->reject();
                return;
            }
            startedAsAsked = check->isChecked() == startTicked && box->isEnabled() == startTicked &&
                             box->text() == "8 MB";
            check->setChecked(tick);
            box->setValue(box->valueFromText(typedSize));
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText("small.gif");
            QMetaObject::invokeMethod(dialog, &QDialog::accept, Qt::QueuedConnection);
        });
        user.start();
        QtDialogProvider dialogs;
        const TFileDialogResult result = dialogs.SaveFile(request);
        user.stop();

        QVERIFY(result.Accepted);
        QVERIFY(startedAsAsked);
        QCOMPARE(result.FitUnder.Ticked, ticked);
        QCOMPARE(result.FitUnder.Bytes, bytes);
    }
};

QTEST_MAIN(QtDialogProviderTest)
#include "QtDialogProviderTest.moc"
