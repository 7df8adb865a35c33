// Text recognition of scanned pages: PAGES pages (default 20) of printed Chinese office
// text drawn at 300 dpi, recognised one after another on one engine thread. Prints the
// seconds per page, the share of characters recognised right (an edit distance against
// the text drawn, blanks aside), and, with the same pages stored as one scanned PDF and
// read by the background indexer, the longest stall of the event loop meanwhile.
//
// Usage: ocr [PAGES]

#include "benchsupport.h"
#include "scannedpages.h"
#include "formats/recognition.h"
#include "fulltext/backgroundindexer.h"
#include "store/database.h"
#include "store/query.h"
#include "store/schema.h"
#include "ui/application.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <vector>

#include <cstdlib>
#include <unistd.h>

namespace {

// Sentences of the kind an office files; each page takes lines of them in turn.
const char *const Sentences[] = {
    "关于做好年度安全生产检查工作的通知",
    "各部门、各单位：为切实加强安全生产管理，",
    "经研究决定，于本月下旬开展一次全面检查。",
    "检查范围包括办公场所、仓库、车辆和消防设施。",
    "请各部门负责人高度重视，认真组织自查自纠，",
    "对发现的问题建立台账，明确整改责任和期限。",
    "会议定于三月十五日上午九点在三楼会议室召开，",
    "请参会人员提前十分钟到场，并携带相关材料。",
    "财务处应于月底前完成上半年经费支出的汇总，",
    "并将预算执行情况报送办公室备案。",
    "合同文本须经法律顾问审核后方可签署，",
    "涉及金额较大的项目应当提交领导班子集体讨论。",
    "档案室负责文件的收发、登记、归档和借阅管理，",
    "借阅档案须填写申请表，并在规定期限内归还。",
    "人事处将组织新入职员工参加岗前培训，",
    "培训内容包括规章制度、业务流程和职业道德。",
    "各单位要加强值班值守，确保通讯畅通，",
    "遇有突发情况应及时报告，不得迟报、漏报。",
    "本通知自印发之日起施行，由办公室负责解释。",
    "特此通知。二〇二六年三月一日",
};
constexpr int LinesPerPage = 30;

QStringList linesOf(int page)
{
    QStringList lines;
    const int count = int(std::size(Sentences));
    for (int i = 0; i < LinesPerPage; ++i)
        lines << QString::fromUtf8(Sentences[(page * 7 + i) % count]);
    return lines;
}

QString withoutBlanks(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (!c.isSpace())
            out += c;
    }
    return out;
}

// Characters recognised right: one minus the edit distance over the length drawn.
double accuracy(const QString &drawn, const QString &read)
{
    const QString a = withoutBlanks(drawn);
    const QString b = withoutBlanks(read);
    std::vector<int> previous(size_t(b.size()) + 1);
    std::vector<int> current(size_t(b.size()) + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        previous[size_t(j)] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int change = previous[size_t(j - 1)] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[size_t(j)] = std::min({change, previous[size_t(j)] + 1, current[size_t(j - 1)] + 1});
        }
        std::swap(previous, current);
    }
    return 1.0 - double(previous[size_t(b.size())]) / double(std::max<qsizetype>(1, a.size()));
}

}

int main(int argc, char **argv)
{
    // One engine thread, as the program's reader runs it: the engine's thread library
    // reads the limit when it is loaded, before main, so the benchmark starts again with it.
    if (qgetenv("OMP_THREAD_LIMIT") != "1") {
        ::setenv("OMP_THREAD_LIMIT", "1", 1);
        ::execv("/proc/self/exe", argv);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20;
    QList<QImage> pages;
    for (int page = 0; page < count; ++page)
        pages << scannedpages::sheet(linesOf(page));

    formats::Recogniser recogniser;
    if (!recogniser.ready())
        qFatal("the recognition engine or its languages are not installed");
    double correct = 0;
    QElapsedTimer timer;
    timer.start();
    for (int page = 0; page < count; ++page) {
        const std::optional<formats::PageText> read = recogniser.page(pages[page], 300);
        correct += accuracy(linesOf(page).join(QString()), read ? read->text : QString());
    }
    const double perPage = bench::seconds(timer) / count;

    // The same pages as one scanned PDF, read by the background indexer.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("SCANS.FDB"));
    store::createDatabase(path);
    {
        store::Database db;
        db.open(path);
        store::Query insert(db);
        insert.setSql(QStringLiteral("insert into Document (KindCode, ParentCode, Layer, SortID, Title, Ext, Property) "
                                     "values (1, '0', 1, 1, 'scan', 'pdf', 0)"));
        insert.execute();
        insert.setSql(QStringLiteral("insert into BlobFile (KindCode, FileContent) values (1, :F)"));
        insert.bindBlob(QStringLiteral("F"), scannedpages::pdf(pages));
        insert.execute();
        db.commitRetaining();
        db.close();
    }
    bench::StallWatch stalls;
    timer.restart();
    QEventLoop loop;
    fulltext::BackgroundIndexer indexer(path);
    QObject::connect(&indexer, &fulltext::BackgroundIndexer::progress, [&](int done, int total) {
        if (total > 0 && done == total)
            loop.quit();
    });
    loop.exec();
    const double indexing = bench::seconds(timer);

    bench::figure(QStringLiteral("pages"), count, QString());
    bench::figure(QStringLiteral("seconds per page, one thread"), perPage, QStringLiteral("s"));
    bench::figure(QStringLiteral("characters recognised right"), 100 * correct / count, QStringLiteral("%"));
    bench::figure(QStringLiteral("scanned PDF read by the indexer"), indexing, QStringLiteral("s"));
    bench::figure(QStringLiteral("longest event-loop stall while recognising"), double(stalls.longest()), QStringLiteral("ms"));
    return 0;
}
