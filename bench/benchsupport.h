#pragma once

#include <QElapsedTimer>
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
