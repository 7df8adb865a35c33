#pragma once

#include <QElapsedTimer>
#include <QFileInfo>
#include <QString>
#include <QTextStream>
#include <QTimer>

#include <algorithm>

#include <malloc.h>

// Helpers shared by the benchmarks: wall time, heap in use, and the closing figures.
namespace bench {

inline double seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// Bytes of the heap in use right now.
inline qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
}

// The longest the event loop went without turning, looked at every 5 ms from
// construction until stop().
class StallWatch
{
public:
    StallWatch()
    {
        m_since.start();
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_since.elapsed());
            m_since.restart();
        });
        m_tick.start(5);
    }
    void stop() { m_tick.stop(); }
    qint64 longest() const { return m_longest; }

private:
    QTimer m_tick;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

inline void figure(const QString &name, double value, const QString &unit)
{
    QTextStream(stdout) << name << ": " << QString::number(value, 'f', 3) << ' ' << unit << Qt::endl;
}

}

#include <QFile>

#include <cstdio>

namespace bench {

// A size from /proc/self/status ("VmRSS", "VmHWM") in bytes.
inline qint64 statusBytes(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

// Resident memory now, and its peak since the last reset.
inline qint64 resident()
{
    return statusBytes("VmRSS");
}

inline qint64 peakResident()
{
    return statusBytes("VmHWM");
}

// Bytes this process has caused to be written to storage so far (/proc/self/io).
// The process's own write counters: "write_bytes" is what it dirtied in the page cache
// (the kernel counts a whole large folio for a write into it, so scattered page writes
// into a file read before count several times); "wchar" is what it passed to write calls.
inline qint64 ioCounter(const QByteArray &name)
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().toLongLong();
    }
    return 0;
}

inline qint64 bytesWritten()
{
    return ioCounter("write_bytes");
}

inline qint64 bytesPassedToWrite()
{
    return ioCounter("wchar");
}

inline void resetPeak()
{
    // Plain stdio: the file must not be opened for truncation.
    if (FILE *refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

}

#include <QElapsedTimer>
#include <QProcess>

#include <fcntl.h>
#include <unistd.h>

namespace bench {

// The engine's own floor for so many bytes: what its forced writes cost on this disk, as
// 16 KB writes opened with O_DSYNC into a file in the folder (then removed).
inline double engineFloor(const QString &folder, qint64 bytes)
{
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/engine-floor.tmp"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_DSYNC, 0600);
    if (fd < 0)
        qFatal("cannot measure the engine floor");
    QByteArray page(16384, 'f');
    QElapsedTimer timer;
    timer.start();
    for (qint64 done = 0; done < bytes; done += page.size()) {
        if (::write(fd, page.constData(), size_t(page.size())) != page.size())
            qFatal("cannot measure the engine floor");
    }
    const double elapsed = seconds(timer);
    ::close(fd);
    ::unlink(path.constData());
    return elapsed;
}

// cp of a file or folder followed by sync: the disk's own pace for the same bytes.
inline double copyAndSync(const QString &from, const QString &to)
{
    QProcess::execute(QStringLiteral("sync"), {});
    QElapsedTimer timer;
    timer.start();
    QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cp -r \"$0\" \"$1\" && sync"), from, to});
    const double elapsed = seconds(timer);
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), to});
    return elapsed;
}

}
