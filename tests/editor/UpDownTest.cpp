/*
 * Qt tests of the TUpDown arrows: table rows drive Step, which moves Position by the increment,
 * stops at the range ends, and calls OnClick once with the button only when the position moved.
 * Other tests check that SetPosition and SetRange clamp the position and that mouse presses on the
 * upper and lower halves click. They also check that disabled arrows ignore Step, and that
 * EmbedUpDown keeps the arrows at the edit's right edge beside a matching text margin.
 */
#include "editor/TUpDown.h"

#include <QLineEdit>
#include <QTest>

#include <vector>

class UpDownTest : public QObject {
    Q_OBJECT

private slots:
    void clicksMoveThePositionWithinTheRange_data()
    {
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("increment");
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("raised");
        QTest::newRow("up") << 0 << 100 << 1 << 5 << true << 6 << true;
        QTest::newRow("down") << 0 << 100 << 1 << 5 << false << 4 << true;
        QTest::newRow("step of ten") << 0 << 10000 << 10 << 1 << true << 11 << true;
        // At an end of the range the step is refused outright: the position stays and no click is
        // reported.
        QTest::newRow("up at the top does nothing") << 0 << 100 << 1 << 100 << true << 100 << false;
        QTest::newRow("down at the bottom does nothing") << 0 << 100 << 1 << 0 << false << 0 << false;
        // 9995 + 10 gives 10005, clamped to 10000; the position still moved, so OnClick fires.
        QTest::newRow("step stops at the top") << 0 << 10000 << 10 << 9995 << true << 10000 << true;
        QTest::newRow("step stops at the bottom") << 0 << 10000 << 10 << 5 << false << 0 << true;
        // Starting at a negative minimum, stepping down has nowhere to go.
        QTest::newRow("negative range") << -10000 << 10000 << 1 << -10000 << false << -10000 << false;
    }

    void clicksMoveThePositionWithinTheRange()
    {
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(int, increment);
        QFETCH(int, start);
        QFETCH(bool, up);
        QFETCH(int, position);
        QFETCH(bool, raised);
        TUpDown arrows;
        arrows.SetRange(min, max);
        arrows.SetIncrement(increment);
        arrows.SetPosition(start);
        std::vector<TUDBtnType> clicks;
        // Captures the vector by reference; it outlives every call in this test.
        arrows.OnClick = [&](TUDBtnType button) { clicks.push_back(button); };
        // Calls Step directly, with no mouse, so only the range logic is under test.
        arrows.Step(up ? TUDBtnType::btNext : TUDBtnType::btPrev);
        QCOMPARE(arrows.Position(), position);
        QCOMPARE(clicks.size(), size_t{raised ? 1u : 0u});
        if (raised) {
            QVERIFY(clicks[0] == (up ? TUDBtnType::btNext : TUDBtnType::btPrev));
        }
    }

    void positionIsClampedToTheRange()
    {
        TUpDown arrows;
        arrows.SetRange(0, 100);
        arrows.SetPosition(500);
        QCOMPARE(arrows.Position(), 100);
        // Shrinking the range pulls the stored 100 down to the new maximum 5.
        arrows.SetRange(-5, 5);
        QCOMPARE(arrows.Position(), 5);
    }

    void mousePressOnTheHalvesClicks()
    {
        QLineEdit edit;
        edit.resize(80, 24);
        auto* arrows = new TUpDown;
        arrows->SetRange(0, 10);
        arrows->SetPosition(5);
        EmbedUpDown(arrows, &edit);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        std::vector<TUDBtnType> clicks;
        arrows->OnClick = [&](TUDBtnType button) { clicks.push_back(button); };

        // y = 2 falls in the upper half (btNext); height - 2 falls in the lower half (btPrev).
        QTest::mouseClick(arrows, Qt::LeftButton, {}, QPoint(arrows->width() / 2, 2));
        QTest::mouseClick(arrows, Qt::LeftButton, {}, QPoint(arrows->width() / 2, arrows->height() - 2));
        QTest::mouseClick(arrows, Qt::LeftButton, {}, QPoint(arrows->width() / 2, arrows->height() - 2));
        QCOMPARE(clicks.size(), size_t{3});
        QVERIFY(clicks[0] == TUDBtnType::btNext);
        QVERIFY(clicks[1] == TUDBtnType::btPrev);
        // Traced: 5 + 1 - 1 - 1 = 4.
        QCOMPARE(arrows->Position(), 4);
        // The arrows never write into the edit: the window decides what a click means.
        QCOMPARE(edit.text(), QString());
    }

    void disabledArrowsDoNothing()
    {
        TUpDown arrows;
        arrows.SetRange(0, 10);
        arrows.SetPosition(5);
        arrows.setEnabled(false);
        int clicks = 0;
        arrows.OnClick = [&](TUDBtnType) { ++clicks; };
        // With the widget disabled, Step neither moves the position nor calls OnClick.
        arrows.Step(TUDBtnType::btNext);
        QCOMPARE(clicks, 0);
        QCOMPARE(arrows.Position(), 5);
    }

    void embeddingFollowsTheEditsSize()
    {
        QLineEdit edit;
        edit.resize(60, 22);
        auto* arrows = new TUpDown;
        EmbedUpDown(arrows, &edit);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.resize(120, 30);
        // QTRY_VERIFY polls because the arrows follow the edit's new size only after its resize
        // event is handled.
        QTRY_VERIFY(arrows->geometry().right() >= 116);
        QVERIFY(arrows->geometry().right() < 120);
        QVERIFY(arrows->height() > 22);
        // The edit reserves the arrows' width plus 2 pixels on its right for them.
        QCOMPARE(edit.textMargins().right(), arrows->width() + 2);
    }
};

QTEST_MAIN(UpDownTest)
#include "UpDownTest.moc"
