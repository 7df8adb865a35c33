// Loads trees of 100,000 and 1,000,000 items (or the counts given as arguments) into the
// real main window (offscreen) and compares each load with a bare fetch of the same item
// query through the client library: the time until the window is usable (the top levels
// shown, the remembered folders open and the remembered item selected), the time until
// the whole tree is in, the memory per item, the process's peak, the longest the window
// waited while the rest came in, and a title search press.

#include "benchprompts.h"
#include "benchsupport.h"
#include "treedata.h"
#include "store/database.h"
#include "store/query.h"
#include "store/schema.h"
#include "store/statements.h"
#include "ui/application.h"
#include "ui/desktopshell.h"
#include "ui/documenttreemodel.h"
#include "ui/tfrmmain.h"
#include "users/currentuser.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>

#include <functional>
#include <vector>

namespace {

// The item query fetched through the client library and nothing else: in its order, or
// (inOrder false) as the rows lie.
double bareFetch(const QString &path, int items, bool inOrder = true)
{
    using namespace Firebird;
    IMaster *master = fb_get_master_interface();
    IStatus *raw = master->getStatus();
    ThrowStatusWrapper status(raw);
    IUtil *util = master->getUtilInterface();
    IXpbBuilder *dpb = util->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&status, isc_dpb_user_name, "SYSDBA");
    dpb->insertString(&status, isc_dpb_password, "vortalune");
    dpb->insertString(&status, isc_dpb_lc_ctype, "GB_2312");
    dpb->insertString(&status, isc_dpb_config, "Providers=Engine12");
    IProvider *provider = master->getDispatcher();
    IAttachment *attachment = provider->attachDatabase(&status, path.toLocal8Bit().constData(),
                                                       dpb->getBufferLength(&status), dpb->getBuffer(&status));
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};
    ITransaction *transaction = attachment->startTransaction(&status, sizeof tpb, tpb);

    QElapsedTimer timer;
    timer.start();
    const QByteArray sql = QByteArray(store::sql::ItemQueryHead) + '\n' + store::sql::ItemQueryAllItems
                           + (inOrder ? QByteArray("\n") + store::sql::ItemQueryTail : QByteArray());
    IStatement *statement = attachment->prepare(&status, transaction, 0, sql.constData(), 3,
                                                IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata *output = statement->getOutputMetadata(&status);
    std::vector<unsigned char> row(output->getMessageLength(&status));
    IResultSet *cursor = statement->openCursor(&status, transaction, nullptr, nullptr, output, 0);
    int rows = 0;
    while (cursor->fetchNext(&status, row.data()) == IStatus::RESULT_OK)
        ++rows;
    cursor->close(&status);
    const double elapsed = bench::seconds(timer);

    output->release();
    statement->free(&status);
    transaction->commit(&status);
    attachment->detach(&status);
    provider->release();
    dpb->dispose();
    raw->dispose();
    if (rows != items)
        qFatal("bare fetch read %d rows", rows);
    return elapsed;
}

struct Opened
{
    double usable = 0;
    double whole = 0;
    double perItem = 0;
    qint64 longestWait = 0;
    double titlePress = 0;
};

// Opens the window over the tree: the time until it is usable (shown, and the item
// remembered selected) and until the whole tree is in; `after` runs on the whole tree.
Opened openWindow(const QString &path, Prompts &prompts, Shell &shell, users::CurrentUser &user, int items,
                  qint64 remembered, const std::function<void(TfrmMain &)> &after)
{
    store::Database db;
    db.open(path);
    Opened figures;
    {
        const qint64 heapBefore = bench::heapInUse();
        QElapsedTimer timer;
        timer.start();
        TfrmMain window(db, prompts, shell, user);
        window.setBackgroundIndexing(false);
        window.show();
        QApplication::processEvents();
        tree::Workspace &ws = window.workspace();
        auto selectedKey = [&ws] { return ws.selected() ? ws.keyOf(ws.selected()).toLongLong() : 0; };
        while (remembered && selectedKey() != remembered && ws.loading())
            QApplication::processEvents();
        figures.usable = bench::seconds(timer);
        bench::StallWatch stalls;
        while (ws.loading())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        figures.whole = bench::seconds(timer);
        stalls.stop();
        figures.longestWait = stalls.longest();
        if (ws.index().size() != items)
            qFatal("the window loaded %d items", ws.index().size());
        if (remembered && selectedKey() != remembered)
            qFatal("the remembered item was not selected");
        figures.perItem = double(bench::heapInUse() - heapBefore) / items;
        // Titles that no item holds: the first press of a text looks at every title (the
        // presses after it, until a row changes, reuse what it found). The best of five.
        auto *text = window.findChild<QLineEdit *>(QStringLiteral("Edit1"));
        auto *press = window.findChild<QToolButton *>(QStringLiteral("SpeedButton3"));
        double best = 1e9;
        for (int i = 0; i < 5; ++i) {
            text->setText(QStringLiteral("无此标题%1").arg(i));
            QElapsedTimer one;
            one.start();
            press->click();
            best = std::min(best, bench::seconds(one));
        }
        figures.titlePress = best;
        if (after)
            after(window);
    }
    db.close();
    return figures;
}

void measure(int items, Prompts &prompts, Shell &shell)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("NOTEPAD.FDB"));
    // TREELOAD_KEEP names a folder where the filled databases are kept between runs.
    const QString kept = qEnvironmentVariable("TREELOAD_KEEP");
    const QString keptPath = kept.isEmpty() ? QString() : kept + QStringLiteral("/tree-%1.fdb").arg(items);
    if (!keptPath.isEmpty() && QFile::exists(keptPath)) {
        QFile::copy(keptPath, path);
    } else {
        store::createDatabase(path);
        store::Database db;
        db.open(path);
        bench::fillTree(db, items);
        db.close();
        if (!keptPath.isEmpty())
            QFile::copy(path, keptPath);
    }
    // The best of two runs of each, so that neither pays for a cold cache alone.
    double fetch = 1e9;
    double asTheyLie = 1e9;
    for (int i = 0; i < 2; ++i) {
        fetch = std::min(fetch, bareFetch(path, items));
        asTheyLie = std::min(asTheyLie, bareFetch(path, items, false));
    }

    users::CurrentUser user{QStringLiteral("admin"), QStringLiteral("管理员"), true};
    // What the window remembers between starts stays in this run's folder.
    const QString config = dir.filePath(QStringLiteral("config"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    bench::resetPeak();
    Opened fresh;
    fresh.usable = 1e9;
    for (int i = 0; i < 2; ++i) {
        QDir(config).removeRecursively();
        const Opened run = openWindow(path, prompts, shell, user, items, 0, {});
        if (run.whole < fresh.whole || i == 0)
            fresh = run;
    }
    const qint64 peak = bench::peakResident();
    // A user who left 100 folders open and an item on the second level selected.
    qint64 remembered = 0;
    openWindow(path, prompts, shell, user, items, 0, [&remembered](TfrmMain &window) {
        auto *view = window.findChild<QTreeView *>(QStringLiteral("TreeView"));
        auto *model = static_cast<DocumentTreeModel *>(view->model());
        const tree::Node *root = window.workspace().tree().root();
        tree::Node *deepest = nullptr;
        for (int row = 0; row < root->childCount() && row < 50; ++row) {
            tree::Node *top = root->child(row);
            view->expand(model->indexOf(top));
            if (top->hasChildren()) {
                view->expand(model->indexOf(top->child(0)));
                deepest = top->child(0);
            }
        }
        if (deepest) {
            window.workspace().select(deepest);
            remembered = window.workspace().keyOf(deepest).toLongLong();
        }
    });
    const Opened again = openWindow(path, prompts, shell, user, items, remembered, {});

    const QString at = QStringLiteral(" (%1 items)").arg(items);
    bench::figure(QStringLiteral("bare fetch") + at, fetch, QStringLiteral("s"));
    bench::figure(QStringLiteral("bare fetch of the rows as they lie") + at, asTheyLie, QStringLiteral("s"));
    bench::figure(QStringLiteral("usable") + at, fresh.usable, QStringLiteral("s"));
    bench::figure(QStringLiteral("whole tree") + at, fresh.whole, QStringLiteral("s"));
    bench::figure(QStringLiteral("whole tree / bare fetch") + at, fresh.whole / fetch, QStringLiteral("x"));
    bench::figure(QStringLiteral("whole tree per item") + at, fresh.whole / items * 1e6, QStringLiteral("us"));
    bench::figure(QStringLiteral("memory per item") + at, fresh.perItem, QStringLiteral("bytes"));
    bench::figure(QStringLiteral("process peak") + at, double(peak) / (1024 * 1024), QStringLiteral("MB"));
    bench::figure(QStringLiteral("longest wait of the window while the rest came in") + at, double(fresh.longestWait),
                  QStringLiteral("ms"));
    bench::figure(QStringLiteral("first title press of a text (looks at every title)") + at, fresh.titlePress * 1000,
                  QStringLiteral("ms"));
    bench::figure(QStringLiteral("usable with 100 folders open and an item selected") + at, again.usable,
                  QStringLiteral("s"));
    bench::figure(QStringLiteral("whole tree with them") + at, again.whole, QStringLiteral("s"));
}

}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) {
        bool ok = false;
        const int count = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || count < 100)
            qFatal("usage: treeload [ITEMS...] (each at least 100)");
        counts.push_back(count);
    }
    if (counts.empty())
        counts = {100000, 1000000};
    BenchPrompts prompts;
    DesktopShell shell;
    app.setPrompts(&prompts);
    for (const int items : counts)
        measure(items, prompts, shell);
    return 0;
}
