// Earlier versions of stored files: a replaced file is kept, shown, exported and made
// current again; only the newest few are kept.

#include "content/fileversions.h"
#include "fixturefiles.h"
#include "modalanswer.h"
#include "store/apperror.h"
#include "store/clientdataset.h"
#include "store/query.h"
#include "storedvalues.h"
#include "testmain.h"
#include "tree/workspace.h"
#include "ui/mainactions.h"
#include "ui/tfrmmain.h"
#include "windowfixture.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

namespace {

struct VersionsFixture : WindowFixture
{
    VersionsFixture()
    {
        insertItems(temp, {"1|0|1|1|合同"});
        show();
        select(1);
    }
    // Attaches a text file of that name and text, and saves.
    void store(const QString &name, const QString &text)
    {
        const QString path = temp.folder() + QLatin1Char('/') + name;
        fixtures::writeBytes(path, text.toUtf8());
        prompts.answerFile(path);
        QTest::mouseClick(child<QToolButton>("SpeedButton1"), Qt::LeftButton);
        run(actions().ActPost);
    }
    QString current()
    {
        store::Query query(temp.db());
        query.setSql(QStringLiteral("select FileContent from BlobFile where KindCode=1"));
        query.open();
        return query.next() ? QString::fromUtf8(query.asBlob(QStringLiteral("FILECONTENT"))) : QString();
    }
    QStringList versions()
    {
        QStringList names;
        for (const content::FileVersion &version : content::fileVersions(temp.db(), 1))
            names << version.fileName;
        return names;
    }
};

}

class TestVersions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The first version of a contract, replaced by a second, is kept with its name; made
    // current again, the second is kept in its place; exported, its bytes are on disk.
    void replacedFileIsKeptAndComesBack()
    {
        VersionsFixture f;
        f.store(QStringLiteral("合同一.txt"), QStringLiteral("第一版"));
        QCOMPARE(f.versions(), QStringList());
        f.store(QStringLiteral("合同二.txt"), QStringLiteral("第二版"));
        QCOMPARE(f.current(), QStringLiteral("第二版"));
        QCOMPARE(f.versions(), QStringList{QStringLiteral("合同一.txt")});
        const std::vector<content::FileVersion> kept = content::fileVersions(f.temp.db(), 1);
        QCOMPARE(kept[0].ext, QStringLiteral("txt"));
        QCOMPARE(kept[0].bytes, qint64(QStringLiteral("第一版").toUtf8().size()));
        QCOMPARE(kept[0].storedBy, QStringLiteral("admin"));

        const QString exported = f.temp.folder() + QStringLiteral("/exported.txt");
        QStringList rows;
        whenModal([&](QWidget *dialog) {
            auto *list = childOf<QTreeWidget>(dialog, "lstVersions");
            rows << list->topLevelItem(0)->text(0);
            list->topLevelItem(0)->setSelected(true);
            f.prompts.answerFile(exported);
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnExport"), Qt::LeftButton);
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnCurrent"), Qt::LeftButton);
            rows << list->topLevelItem(0)->text(0);
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnClose"), Qt::LeftButton);
        });
        f.run(f.actions().ActVersions);
        QCOMPARE(rows, (QStringList{QStringLiteral("合同一.txt"), QStringLiteral("合同二.txt")}));
        QCOMPARE(fixtures::readBytes(exported), QStringLiteral("第一版").toUtf8());
        QCOMPARE(f.current(), QStringLiteral("第一版"));
        QCOMPARE(f.versions(), QStringList{QStringLiteral("合同二.txt")});
        QVERIFY(f.items().asText(store::item::FileName).endsWith(QStringLiteral("合同一.txt")));
        QVERIFY(storedColumn(f.temp.db(), 1, QStringLiteral("FileName")).endsWith(QStringLiteral("合同一.txt")));
        QCOMPARE(f.items().state(), store::CachedDataSet::State::Browse);
    }

    // Only the newest versions stay, and the window, opened from the viewer's buttons, says
    // the oldest went.
    void versionsAreBounded()
    {
        VersionsFixture f;
        content::setVersionsKept(f.temp.db(), 2);
        for (int i = 1; i <= 4; ++i)
            f.store(QStringLiteral("v%1.txt").arg(i), QStringLiteral("版本 %1").arg(i));
        QCOMPARE(f.versions(), (QStringList{QStringLiteral("v3.txt"), QStringLiteral("v2.txt")}));
        QString said;
        whenModal([&](QWidget *dialog) {
            said = childOf<QLabel>(dialog, "lblBound")->text();
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnClose"), Qt::LeftButton);
        });
        QTest::mouseClick(f.child<QToolButton>("btnVersions"), Qt::LeftButton);
        QVERIFY2(said.contains(QStringLiteral("最多保留 2 个")) && said.contains(QStringLiteral("最早的版本将被删除")),
                 qPrintable(said));
        QVERIFY_THROWS_EXCEPTION(AppError, content::setVersionsKept(f.temp.db(), 0));
    }
};

HUIJIAN_TEST_MAIN(TestVersions)
#include "tst_versions.moc"
