// Loads a tree of 100,000 items into the real main window (offscreen) and compares the
// load with a bare fetch of the same item query through the client library.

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
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTreeView>

#include <functional>
#include <vector>

namespace {

// The item query fetched through the client library and nothing else.
double bareFetch(const QString &path)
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
    const QByteArray sql = QByteArray(store::sql::ItemQueryHead) + '\n' + store::sql::ItemQueryAllItems + '\n'
                           + store::sql::ItemQueryTail;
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
    if (rows != bench::TreeItems)
        qFatal("bare fetch read %d rows", rows);
    return elapsed;
}

}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("NOTEPAD.FDB"));
    store::createDatabase(path);
    {
        store::Database db;
        db.open(path);
        bench::fillTree(db);
        db.close();
    }

    // The best of three runs of each, so that neither pays for a cold cache alone.
    double fetch = 1e9;
    for (int i = 0; i < 3; ++i)
        fetch = std::min(fetch, bareFetch(path));

    BenchPrompts prompts;
    DesktopShell shell;
    app.setPrompts(&prompts);
    users::CurrentUser user{QStringLiteral("admin"), QStringLiteral("管理员"), true};
    // What the window remembers between starts stays in this run's folder.
    const QString config = dir.filePath(QStringLiteral("config"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    // Opens the window over the tree and returns the time to its first paint; `before`
    // and `after` run on the window before and after the time is taken.
    auto openWindow = [&](const std::function<void(TfrmMain &)> &after, double *perItem) {
        store::Database db;
        db.open(path);
        double elapsed = 0;
        {
            TfrmMain window(db, prompts, shell, user);
            const qint64 heapWindow = bench::heapInUse();
            QElapsedTimer timer;
            timer.start();
            window.show();
            QApplication::processEvents();
            elapsed = bench::seconds(timer);
            if (window.workspace().index().size() != bench::TreeItems)
                qFatal("the window loaded %d items", window.workspace().index().size());
            if (perItem)
                *perItem = double(bench::heapInUse() - heapWindow) / bench::TreeItems;
            if (after)
                after(window);
        }
        db.close();
        return elapsed;
    };
    double load = 1e9;
    double perItem = 0;
    for (int i = 0; i < 3; ++i) {
        QDir(config).removeRecursively();
        load = std::min(load, openWindow({}, &perItem));
    }
    // A user who left 200 folders open and an item deep down selected.
    openWindow([](TfrmMain &window) {
        auto *view = window.findChild<QTreeView *>(QStringLiteral("TreeView"));
        auto *model = static_cast<DocumentTreeModel *>(view->model());
        const tree::Node *root = window.workspace().tree().root();
        tree::Node *deepest = nullptr;
        for (int row = 0; row < root->childCount() && row < 100; ++row) {
            tree::Node *top = root->child(row);
            view->expand(model->indexOf(top));
            if (top->hasChildren()) {
                view->expand(model->indexOf(top->child(0)));
                deepest = top->child(0);
            }
        }
        if (deepest)
            window.workspace().select(deepest);
    }, nullptr);
    double remembered = 1e9;
    for (int i = 0; i < 3; ++i)
        remembered = std::min(remembered, openWindow({}, nullptr));

    bench::figure(QStringLiteral("bare fetch"), fetch, QStringLiteral("s"));
    bench::figure(QStringLiteral("window load"), load, QStringLiteral("s"));
    bench::figure(QStringLiteral("load / bare fetch"), load / fetch, QStringLiteral("x"));
    bench::figure(QStringLiteral("memory per item"), perItem, QStringLiteral("bytes"));
    bench::figure(QStringLiteral("window load with 200 folders open and a selection remembered"), remembered,
                  QStringLiteral("s"));
    bench::figure(QStringLiteral("remembered / fresh"), remembered / load, QStringLiteral("x"));
    return 0;
}
