// A drag of a tree item onto another with the desktop's own pointer (on a display of the
// test's own), its move confirmed in a real message box, and then a click on another item:
// the click selects it, every time.

#include "realprogram.h"
#include "store/schema.h"
#include "tempdatabase.h"
#include "testmain.h"
#include "windowfixture.h"

#include <QGuiApplication>
#include <QHash>
#include <QStyleHints>
#include <QPoint>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Reads the helper's lines as they come: the latest place of each item and the
// selections in order.
struct HelperOutput
{
    QProcess &helper;
    QHash<QString, QPoint> places;
    QStringList selected;
    int confirmed = 0;
    int rounds = 0; // of places told
    int drags = 0;

    void read()
    {
        while (helper.canReadLine()) {
            const QStringList words = QString::fromUtf8(helper.readLine()).trimmed().split(QLatin1Char(' '));
            if (words.value(0) == QLatin1String("pos") && words.size() == 4)
                places[words[1]] = QPoint(words[2].toInt(), words[3].toInt());
            else if (words.value(0) == QLatin1String("selected") && words.size() == 2)
                selected << words[1];
            else if (words.value(0) == QLatin1String("confirmed"))
                ++confirmed;
            else if (words.value(0) == QLatin1String("places"))
                ++rounds;
            else if (words.value(0) == QLatin1String("dragging"))
                ++drags;
        }
    }
    // Waits until the counter has grown past its value now; false after a while.
    bool waitPast(const int &counter)
    {
        const int before = counter;
        for (int i = 0; i < 100 && counter == before; ++i) {
            helper.waitForReadyRead(100);
            read();
        }
        return counter > before;
    }
    // Waits until the last selection is this item; false after a while.
    bool waitSelected(const QString &key)
    {
        for (int i = 0; i < 100; ++i) {
            helper.waitForReadyRead(100);
            read();
            if (!selected.isEmpty() && selected.last() == key)
                return true;
        }
        return false;
    }
};

QStringList at(const QPoint &point)
{
    return {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(point.x()),
            QString::number(point.y())};
}

}

class TestDragClick : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void clickAfterADropSelects();
};

void TestDragClick::clickAfterADropSelects()
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs Xvfb and xdotool (scripts/test installs them)");
    TempDatabase temp;
    insertItems(temp, {"1|0|1|0|Folder", "2|0|1|1|Second", "3|0|1|2|Third", "4|0|1|3|Fourth", "5|0|1|4|Fifth",
                       "6|0|1|5|Last"});
    const QString path = temp.path();
    temp.db().close();

    OwnDisplay display;
    QVERIFY2(display.start(), "Xvfb did not start");
    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display.name);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    helper.setProcessEnvironment(env);
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QStringLiteral(DRAGCLICK_HELPER), {path});
    QVERIFY(helper.waitForStarted());
    HelperOutput out{helper, {}, {}};
    QVERIFY2(out.waitSelected(QStringLiteral("1")), "the window did not come");
    QVERIFY2(out.waitPast(out.rounds), "the places were not told");

    // Four drops in a row, each onto the folder, each followed by a click on the last item.
    for (const QString dragged : {"2", "3", "4", "5"}) {
        QVERIFY2(out.places.contains(dragged), qPrintable(dragged));
        const QPoint from = out.places[dragged];
        const QPoint to = out.places[QStringLiteral("1")];
        display.xdotool(at(from));
        display.xdotool({QStringLiteral("click"), QStringLiteral("1")});
        QVERIFY2(out.waitSelected(dragged), qPrintable(QStringLiteral("no selection of ") + dragged));
        // At a user's pace: the press is not taken for the second click of a double click,
        // and the pointer moves in steps the program sees.
        QTest::qWait(qApp->styleHints()->mouseDoubleClickInterval() + 200);
        const int drags = out.drags;
        display.xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        for (int step = 1; step <= 8; ++step) {
            display.xdotool(at(from + (to - from) * step / 8 + QPoint(0, step < 8 ? 1 : 0)));
            QTest::qWait(50);
        }
        // Released only once the program drags over the tree.
        for (int i = 0; i < 50 && out.drags == drags; ++i) {
            display.xdotool(at(to + QPoint(0, i % 2 == 0 ? 1 : 0)));
            helper.waitForReadyRead(100);
            out.read();
        }
        QVERIFY2(out.drags > drags, qPrintable(QStringLiteral("no drag of ") + dragged));
        display.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        // The move is confirmed; the dragged item stays selected, now below the folder.
        const int before = out.confirmed;
        for (int i = 0; i < 50 && out.confirmed == before; ++i) {
            helper.waitForReadyRead(100);
            out.read();
        }
        QVERIFY2(out.confirmed > before, qPrintable(QStringLiteral("no drop of ") + dragged));
        // The places after the move.
        QVERIFY(out.waitPast(out.rounds));

        display.xdotool(at(out.places[QStringLiteral("6")]));
        display.xdotool({QStringLiteral("click"), QStringLiteral("1")});
        QVERIFY2(out.waitSelected(QStringLiteral("6")), qPrintable(QStringLiteral("the click after dropping ") + dragged
                                                                  + QStringLiteral(" was lost: ")
                                                                  + out.selected.join(QLatin1Char(' '))));
    }
    helper.kill();
    helper.waitForFinished();

    store::Database db;
    db.open(path);
    store::Query moved(db);
    moved.setSql(QStringLiteral("select count(*) from Document where ParentCode='1'"));
    moved.open();
    QVERIFY(moved.next());
    QCOMPARE(store::toInt(moved.value(0)), 4);
}

HUIJIAN_TEST_MAIN(TestDragClick)
#include "tst_dragclick.moc"
