// Stores and then shows a file of about 200 MB of each kind (image, PDF, other) through
// the real main window (offscreen). Saving is compared with cp, showing with decoding the
// same file directly with Qt; memory is the peak above the idle program.

#include "benchwindow.h"
#include "benchsupport.h"
#include "store/clientdataset.h"
#include "store/database.h"
#include "store/query.h"
#include "store/schema.h"
#include "ui/application.h"
#include "ui/desktopshell.h"
#include "ui/mainactions.h"
#include "ui/tfrmmain.h"
#include "users/currentuser.h"

#include <QAction>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// The size the generated files aim at: 200 × 1 MB, which is also the exact length of the other
// kind's file.
constexpr qint64 Target = 200LL * 1024 * 1024;

// Fills every scanline with random 32-bit words from a fixed seed, so each run generates the same
// pixels.
QImage noise(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y)
        random.fillRange(reinterpret_cast<quint32 *>(image.scanLine(y)), width);
    return image;
}

// A BMP of about 200 MB: 24-bit pixels, stored as they are.
QString makeImage(const QString &folder)
{
    const QString path = folder + QStringLiteral("/big.bmp");
    // 8192 × 8192 pixels at 3 bytes is 201,326,592 bytes (192 MB); each row of 24,576 bytes is
    // already a multiple of 4, so BMP adds no row padding.
    const int side = 8192;
    if (!noise(side, side, 1).convertToFormat(QImage::Format_RGB888).save(path, "BMP"))
        qFatal("cannot write the image");
    return path;
}

// A PDF of about 200 MB: pages of noise, which the writer keeps as JPEG of about 13 MB each.
QString makePdf(const QString &folder)
{
    const QString path = folder + QStringLiteral("/big.pdf");
    QPdfWriter writer(path);
    // At 300 dpi the 2400 × 3000 rectangle is 8 × 10 inches of the page; the 3200 × 4000 noise
    // image is scaled into it, and 15 pages of about 13 MB come to about 195 MB.
    writer.setResolution(300);
    QPainter painter(&writer);
    for (int page = 0; page < 15; ++page) {
        if (page > 0)
            writer.newPage();
        painter.drawImage(QRect(0, 0, 2400, 3000), noise(3200, 4000, quint32(page + 10)));
    }
    painter.end();
    return path;
}

QString makeOther(const QString &folder)
{
    const QString path = folder + QStringLiteral("/big.dat");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    QRandomGenerator random(3);
    // 200 chunks of 1 MB, each refilled with 262,144 random words, so the file is exactly Target
    // bytes of data that does not compress.
    for (qint64 written = 0; written < Target; written += chunk.size()) {
        random.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
        file.write(chunk);
    }
    return path;
}

// Times a plain cp into folder/copy, with no sync, then deletes the copy so the following cp and
// sync writes a new file.
double copyWithCp(const QString &from, const QString &folder)
{
    QElapsedTimer timer;
    timer.start();
    QProcess::execute(QStringLiteral("cp"), {from, folder + QStringLiteral("/copy")});
    const double elapsed = bench::seconds(timer);
    QFile::remove(folder + QStringLiteral("/copy"));
    return elapsed;
}

double decodeDirectly(const QString &path, const QString &kind)
{
    QElapsedTimer timer;
    timer.start();
    if (kind == QLatin1String("image")) {
        // The limit is counted in megabytes; 4096 leaves ample room for the 8192 × 8192 image,
        // whose pixels at 4 bytes each would already be 256 MB.
        QImageReader::setAllocationLimit(4096);
        QImageReader reader(path);
        if (reader.read().isNull())
            qFatal("Qt cannot decode the image");
    } else if (kind == QLatin1String("pdf")) {
        QPdfDocument document;
        // Only loading is timed, not rendering a page; a page count below 1 means the load failed.
        document.load(path);
        if (document.pageCount() < 1)
            qFatal("Qt cannot load the PDF");
    } else {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QByteArray chunk(1 << 16, Qt::Uninitialized);
        // The other kind has no decoder, so its baseline is reading the file through in 64 KB
        // pieces until read returns 0 at the end or -1 on error.
        while (file.read(chunk.data(), chunk.size()) > 0) {
        }
    }
    return bench::seconds(timer);
}

}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    QTemporaryDir dir;
    const QString folder = dir.path();
    const QString dbPath = folder + QStringLiteral("/NOTEPAD.FDB");
    store::createDatabase(dbPath);
    {
        store::Database db;
        db.open(dbPath);
        store::Query insert(db);
        // Four top-level items with keys 1 to 4: key 1 gets no file and serves as the neutral
        // selection, keys 2 to 4 receive the image, PDF and other file.
        for (int key = 1; key <= 4; ++key) {
            insert.setSql(QStringLiteral("insert into Document (KindCode, ParentCode, Layer, SortID, Title, Property) "
                                         "values (%1, '0', 1, %1, 'item %1', 0)")
                              .arg(key));
            insert.execute();
        }
        db.commitRetaining();
        db.close();
    }

    store::Database db;
    db.open(dbPath);
    BenchWindow bench(app, db);
    TfrmMain &window = bench.window;
    BenchPrompts &prompts = bench.prompts;
    // Looks the item up by its key as a string in the workspace index and selects it.
    auto select = [&window](int key) { window.workspace().select(window.workspace().index().find(QString::number(key))); };

    const struct { const char *kind; QString (*make)(const QString &); int key; } cases[] = {
        {"image", makeImage, 2},
        {"pdf", makePdf, 3},
        {"other", makeOther, 4},
    };
    // An argument names the one kind to measure (for tracing a single save).
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    for (const auto &c : cases) {
        const QString kind = QLatin1String(c.kind);
        if (!only.isEmpty() && only != kind)
            continue;
        // Each kind is generated, copied, decoded, stored and shown in turn, and its source file
        // is removed at the end of its pass.
        const QString path = c.make(folder);
        const qint64 size = QFileInfo(path).size();
        const double megabytes = double(size) / (1024 * 1024);
        const double cp = copyWithCp(path, folder);
        const double cpSync = bench::copyAndSync(path, folder + QStringLiteral("/copy"));
        const double direct = decodeDirectly(path, kind);

        // Selecting first and letting events run means the idle reading below already includes
        // whatever showing the empty item costs.
        select(c.key);
        QApplication::processEvents();
        const qint64 idle = bench::resident();
        // Resetting the high-water mark makes VmHWM count from here, so attachPeak is the extra
        // resident memory of the attach alone.
        bench::resetPeak();
        QElapsedTimer timer;
        timer.start();
        // BenchPrompts::openFile answers with nextFile, so a file dialog raised by the click
        // receives this path.
        prompts.nextFile = path;
        const qint64 attachBefore = bench::bytesWritten();
        const qint64 attachCharsBefore = bench::bytesPassedToWrite();
        window.findChild<QToolButton *>(QStringLiteral("SpeedButton1"))->click();
        const double attach = bench::seconds(timer);
        const qint64 attachWritten = bench::bytesWritten() - attachBefore;
        const qint64 attachChars = bench::bytesPassedToWrite() - attachCharsBefore;
        const qint64 attachPeak = bench::peakResident() - idle;
        // The save's peak is measured from the memory left after the attach, not from idle, so
        // memory the attach kept is not counted twice.
        const qint64 beforeSave = bench::resident();
        bench::resetPeak();
        const qint64 writtenBefore = bench::bytesWritten();
        const qint64 charsBefore = bench::bytesPassedToWrite();
        const qint64 databaseBefore = QFileInfo(dbPath).size();
        timer.restart();
        window.mainActions().ActPost->trigger();
        const double save = bench::seconds(timer);
        const qint64 savePeak = bench::peakResident() - beforeSave;
        // Attaching made nothing the save had to write again: the bytes of both count.
        const qint64 written = bench::bytesWritten() - writtenBefore + attachWritten;
        const qint64 chars = bench::bytesPassedToWrite() - charsBefore + attachChars;
        // What the save must store: the file, and for the other kind its object too (about
        // as large), as the database grew by.
        const qint64 growth = QFileInfo(dbPath).size() - databaseBefore;
        // qMax takes the larger: for the other kind, storing an object about as large as the file,
        // growth near 400 MB wins over 200 MB; if the database grew by less than the file, the
        // file size is used.
        const qint64 stored = qMax(size, growth);
        // The floor writes the stored bytes as 16 KB synchronous writes, e.g. 200 MB makes 12,800
        // of them.
        const double floor = bench::engineFloor(folder, stored);

        // Moving to item 1 first makes the timed select a change from item 1 onto the item holding
        // the stored file.
        select(1);
        QApplication::processEvents();
        const qint64 idleShow = bench::resident();
        bench::resetPeak();
        timer.restart();
        select(c.key);
        const double show = bench::seconds(timer);
        const qint64 showPeak = bench::peakResident() - idleShow;
        QFile::remove(path);

        // Labels the figures with the kind and the file size rounded to whole megabytes, e.g.
        // image (192 MB).
        const QString name = kind + QStringLiteral(" (%1 MB)").arg(megabytes, 0, 'f', 0);
        bench::figure(name + QStringLiteral(" attach"), attach, QStringLiteral("s"));
        bench::figure(name + QStringLiteral(" save"), save, QStringLiteral("s"));
        // Ratios above 1 mean the program is slower than the baseline; a save of 6 s against a cp
        // of 2 s prints 3.000 x.
        bench::figure(name + QStringLiteral(" save / cp"), save / cp, QStringLiteral("x"));
        bench::figure(name + QStringLiteral(" cp and sync"), cpSync, QStringLiteral("s"));
        bench::figure(name + QStringLiteral(" save / (cp and sync)"), save / cpSync, QStringLiteral("x"));
        bench::figure(name + QStringLiteral(" engine floor for the bytes stored"), floor, QStringLiteral("s"));
        bench::figure(name + QStringLiteral(" save / engine floor"), save / floor, QStringLiteral("x"));
        // Growth per byte near 1 means the file went in once; near 2 fits the other kind's extra
        // object.
        bench::figure(name + QStringLiteral(" database growth per byte of the file"), double(growth) / double(size),
                      QStringLiteral("x"));
        bench::figure(name + QStringLiteral(" bytes written per byte stored (attach and save, write_bytes)"),
                      double(written) / double(size), QStringLiteral("x"));
        bench::figure(name + QStringLiteral(" bytes written per byte stored (attach and save, wchar)"),
                      double(chars) / double(size), QStringLiteral("x"));
        bench::figure(name + QStringLiteral(" show"), show, QStringLiteral("s"));
        bench::figure(name + QStringLiteral(" show / Qt decode"), show / direct, QStringLiteral("x"));
        bench::figure(name + QStringLiteral(" attach peak memory"), double(attachPeak) / (1024 * 1024), QStringLiteral("MB"));
        bench::figure(name + QStringLiteral(" save peak memory"), double(savePeak) / (1024 * 1024), QStringLiteral("MB"));
        bench::figure(name + QStringLiteral(" show peak memory"), double(showPeak) / (1024 * 1024), QStringLiteral("MB"));
    }
    return 0;
}
