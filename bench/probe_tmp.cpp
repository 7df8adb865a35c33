/*
 * Times reading the whole item table of a large database straight through the Firebird client
 * interface, ordered by Layer,SortID and unordered. main builds a million-item database with
 * fillTree when the file is missing, then runs each query through fetch, which attaches, prepares,
 * reads every row and prints the row count with the seconds to the first and the last row. With
 * any argument it then adds an index on LAYER and SORTID and repeats the ordered query, plus one
 * limited to LAYER <= 2.
 */
#include "benchsupport.h"
#include "treedata.h"
#include "store/database.h"
#include "store/schema.h"
#include "store/statements.h"
#include "store/query.h"
#include <firebird/Interface.h>
#include <ibase.h>
#include <QCoreApplication>
#include <QFile>
#include <cstdio>
static void fetch(const QString &path, const char *sqlText)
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
    // BUFFERS in the environment sets the page cache, in pages, for this attachment only.
    if (getenv("BUFFERS")) dpb->insertInt(&status, isc_dpb_num_buffers, atoi(getenv("BUFFERS")));
    IProvider *provider = master->getDispatcher();
    IAttachment *attachment = provider->attachDatabase(&status, path.toLocal8Bit().constData(), dpb->getBufferLength(&status), dpb->getBuffer(&status));
    // Read committed with record versions and no wait, so a lock conflict fails at once instead of
    // waiting.
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};
    ITransaction *transaction = attachment->startTransaction(&status, sizeof tpb, tpb);
    // The timer starts after the attach and the transaction, so both figures cover prepare, open
    // and fetch only.
    QElapsedTimer timer; timer.start();
    IStatement *statement = attachment->prepare(&status, transaction, 0, sqlText, 3, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata *output = statement->getOutputMetadata(&status);
    std::vector<unsigned char> row(output->getMessageLength(&status));
    IResultSet *cursor = statement->openCursor(&status, transaction, nullptr, nullptr, output, 0);
    int rows = 0; double first = 0;
    // Rows are only counted; with ORDER BY and no usable index the server sorts before the first
    // row comes, which the first figure shows.
    while (cursor->fetchNext(&status, row.data()) == IStatus::RESULT_OK) { if (!rows) first = bench::seconds(timer); ++rows; }
    printf("%s: rows %d first %.3f total %.3f\n", sqlText, rows, first, bench::seconds(timer));
    cursor->close(&status); output->release(); statement->free(&status); transaction->commit(&status); attachment->detach(&status);
}
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString path = QStringLiteral("/tmp/tl/million.fdb");
    if (!QFile::exists(path)) {
        store::createDatabase(path);
        store::Database db; db.open(path);
        QElapsedTimer t; t.start();
        bench::fillTree(db, 1000000);
        printf("fill %.1f s\n", bench::seconds(t));
        db.close();
    }
    // The ordered query runs twice and the unordered one twice, so the second run of each shows it
    // with the pages already cached.
    for (int i = 0; i < 2; ++i) fetch(path, "select A.* from DOCUMENT as A ORDER BY Layer,SortID");
    fetch(path, "select A.* from DOCUMENT as A");
    fetch(path, "select A.* from DOCUMENT as A");
    if (argc > 1) {
        store::Database db; db.open(path);
        { store::Query q(db); q.setSql(QStringLiteral("create index IX_DOCUMENT_LAYER on DOCUMENT (LAYER, SORTID)")); q.execute(); }
        db.commitRetaining(); db.close();
        for (int i = 0; i < 2; ++i) fetch(path, "select A.* from DOCUMENT as A ORDER BY Layer,SortID");
        fetch(path, "select A.* from DOCUMENT as A where LAYER <= 2 ORDER BY Layer,SortID");
    }
}
