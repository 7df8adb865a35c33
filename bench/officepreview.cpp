// Selecting a stored .docx of ten pages in the real main window (offscreen): the time
// until its first page is shown, the first time (converted by LibreOffice) and the
// second (from the cache), and the event loop's longest stall meanwhile.

#include "benchsupport.h"
#include "benchwindow.h"
#include "content/container.h"
#include "content/documentviewer.h"
#include "content/filestore.h"
#include "content/viewfolder.h"
#include "store/query.h"
#include "store/schema.h"
#include "ui/viewerpanel.h"

#include <QEventLoop>
#include <QPdfDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// A .docx of ten pages of Chinese text, made by LibreOffice from a text file.
QString makeDocument(const QString &folder, const QString &profile)
{
    // Ten pages of forty numbered lines, each page closed by a form feed (U+000C) so that the
    // conversion breaks the text into ten pages; main stops the run if the PDF shown has fewer.
    QString text;
    for (int page = 0; page < 10; ++page) {
        for (int line = 0; line < 40; ++line)
            text += QStringLiteral("第%1页第%2行：会议纪要、合同条款、预算表格与工作总结。\n").arg(page + 1).arg(line + 1);
        text += QChar(0x0C);
    }
    const QString source = folder + QStringLiteral("/ten.txt");
    QFile file(source);
    file.open(QIODevice::WriteOnly);
    file.write(text.toUtf8());
    file.close();
    // LibreOffice runs headless with a profile of its own under the temporary folder and reads the
    // text as UTF-8 with LF line ends; success is judged only by whether ten.docx appears beside
    // the source.
    QProcess::execute(QStringLiteral("soffice"),
                      {QStringLiteral("--headless"), QStringLiteral("-env:UserInstallation=file://") + profile,
                       QStringLiteral("--infilter=Text (encoded):UTF8,LF,,"), QStringLiteral("--convert-to"),
                       QStringLiteral("docx"), QStringLiteral("--outdir"), folder, source});
    const QString made = folder + QStringLiteral("/ten.docx");
    if (!QFileInfo::exists(made))
        qFatal("LibreOffice made no document");
    return made;
}

}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    QTemporaryDir dir;
    // Setting the cache home inside the temporary folder before anything runs means the first
    // selection finds no converted pages and the second finds the ones the first left, all removed
    // with the folder.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cache"))));
    const QString document = makeDocument(dir.path(), dir.filePath(QStringLiteral("maker")));
    const QString path = dir.filePath(QStringLiteral("NOTEPAD.FDB"));
    store::createDatabase(path);
    store::Database db;
    db.open(path);
    {
        store::Query insert(db);
        // Key 1 is the .docx and key 2 a text item; selecting 2 before 1 makes every timed
        // selection a change of item.
        for (int key = 1; key <= 2; ++key) {
            insert.setSql(QStringLiteral("insert into Document (KindCode, ParentCode, Layer, SortID, Title, Ext, Property) "
                                         "values (%1, '0', 1, %1, 'item %1', '%2', 0)")
                              .arg(key)
                              .arg(key == 1 ? QStringLiteral("docx") : QStringLiteral("txt")));
            insert.execute();
        }
        // The document is loaded into a Container, and the stream it saves is what storeContent
        // writes as item 1's file.
        content::ViewFolder view;
        content::Container object(view);
        object.createFromFile(document, 1, -1);
        const std::unique_ptr<QIODevice> saved = object.saveToStream();
        content::storeContent(db, 1, document, saved.get(), -1);
        db.commitRetaining();
    }

    BenchWindow bench(app, db);
    TfrmMain &window = bench.window;
    auto select = [&window](int key) { window.workspace().select(window.workspace().index().find(QString::number(key))); };
    const content::ObjectDocument &object = window.viewer().documents().object();

    // A 5 ms timer measures each gap between ticks; a gap of 305 ms means the loop could not run
    // timers for about 300 ms, and longestStall keeps the largest gap.
    QElapsedTimer sinceTick;
    qint64 longestStall = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestStall = std::max(longestStall, sinceTick.elapsed());
        sinceTick.restart();
    });
    auto timeToFirstPage = [&]() {
        select(2);
        QApplication::processEvents();
        sinceTick.start();
        tick.start(5);
        QElapsedTimer timer;
        timer.start();
        select(1);
        // Waits in nested 5 ms event loops so the conversion's events and the tick timer keep
        // running; a summary preview means no pages will come, so that and 120 s both end the run.
        while (object.preview().kind != content::ObjectPreview::Kind::Pdf) {
            if (timer.elapsed() > 120000 || object.preview().kind == content::ObjectPreview::Kind::Summary)
                qFatal("no pages were shown");
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
        // The first page drawn.
        QApplication::processEvents();
        const double elapsed = bench::seconds(timer);
        tick.stop();
        // Fewer than ten pages would mean the form feeds did not become page breaks, and the time
        // would not be that of a ten-page document.
        if (object.pdf()->pageCount() < 10)
            qFatal("the document has %d pages", object.pdf()->pageCount());
        return elapsed;
    };
    const double first = timeToFirstPage();
    // The first run's stall is kept and the maximum reset, so the cached figure holds only its own
    // gaps; sinceTick restarts inside the next call.
    const qint64 firstStall = longestStall;
    longestStall = 0;
    const double cached = timeToFirstPage();

    bench::figure(QStringLiteral("ten-page docx, first page shown, converted"), first, QStringLiteral("s"));
    bench::figure(QStringLiteral("longest event-loop stall meanwhile"), double(firstStall), QStringLiteral("ms"));
    bench::figure(QStringLiteral("ten-page docx, first page shown, from the cache"), cached, QStringLiteral("s"));
    bench::figure(QStringLiteral("longest event-loop stall meanwhile (cached)"), double(longestStall), QStringLiteral("ms"));
    return 0;
}
