// A save killed at any moment leaves the item either as it was or completely saved: the
// item's row never names a file it does not hold.

#include "fixturefiles.h"
#include "store/query.h"
#include "store/statements.h"
#include "tempdatabase.h"
#include "testmain.h"
#include "windowfixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

class TestSaveCrash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedInTheMiddleOfStoringALargeFile();
};

void TestSaveCrash::killedInTheMiddleOfStoringALargeFile()
{
    TempDatabase temp;
    insertItems(temp, {"1|0|1|0|report"});
    temp.db().close();

    // Large enough that storing it takes a while; the bytes do not matter.
    const QString path = temp.folder() + QStringLiteral("/scan.jpg");
    const qint64 size = 320LL << 20;
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        for (qint64 written = 0; written < size; written += chunk.size()) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
            QCOMPARE(file.write(chunk), qint64(chunk.size()));
        }
    }

    QProcess saver;
    saver.start(QStringLiteral(SAVECRASH_HELPER), {temp.path(), QStringLiteral("1"), path});
    QVERIFY(saver.waitForStarted());
    while (!saver.readAllStandardOutput().contains("saving"))
        QVERIFY2(saver.waitForReadyRead(60000), "the helper never started to save");

    // Kill it once the database has grown by a good part of the file: the file is then
    // being written, and nothing of the save has finished.
    const qint64 before = QFileInfo(temp.path()).size();
    QElapsedTimer waited;
    waited.start();
    while (QFileInfo(temp.path()).size() - before < size / 4 && saver.state() == QProcess::Running
           && waited.elapsed() < 120000)
        QTest::qSleep(10);
    QVERIFY2(saver.state() == QProcess::Running, "the save ended before it could be interrupted");
    saver.kill();
    QVERIFY(saver.waitForFinished());

    temp.db().open(temp.path());
    store::Query query(temp.db());
    query.setSql(QStringLiteral("select Title, Ext from Document where KindCode=1"));
    query.open();
    QVERIFY(query.next());
    const QString title = query.asText(QStringLiteral("TITLE"));
    const QString ext = query.asText(QStringLiteral("EXT"));
    query.close();
    query.setSql(QString::fromLatin1(store::sql::SelectFile));
    query.bind(QStringLiteral("KindCode"), 1);
    query.open();
    const bool hasFile = query.next();
    const qint64 stored = hasFile ? query.blobSize(QStringLiteral("FILECONTENT")) : -1;
    query.close();

    const bool asBefore = title == QLatin1String("report") && ext.isEmpty() && !hasFile;
    const bool saved = title == QLatin1String("scan.jpg") && ext == QLatin1String("jpg") && stored == size;
    QVERIFY2(asBefore || saved, qPrintable(QStringLiteral("title %1, ext %2, stored %3 bytes").arg(title, ext).arg(stored)));
}

HUIJIAN_TEST_MAIN(TestSaveCrash)
#include "tst_savecrash.moc"
