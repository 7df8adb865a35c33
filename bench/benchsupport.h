#pragma once

#include <QElapsedTimer>
#include <QFileInfo>
#include <QString>
#include <QTextStream>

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

inline void resetPeak()
{
    // Plain stdio: the file must not be opened for truncation.
    if (FILE *refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

}
