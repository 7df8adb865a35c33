/*
 * Keeps SANE started while any Session object lives, lists the scanners it finds, and turns SANE
 * status codes into messages for the user. A count shared by all sessions, guarded by a mutex,
 * makes the first session to start call sane_init and the last to end call sane_exit.
 */
#include "scanning/sanesession.h"

#include "store/apperror.h"

#include <QMutex>

#include <sane/sane.h>

namespace scanning {

namespace {

// Guards the count below, so that two sessions made or ended on different threads never both start
// SANE or both end it.
QMutex sessionsMutex;
// How many Session objects live now; SANE is started exactly while this is above zero.
int sessions = 0;

}

QString ScannerInfo::label() const
{
    return QStringLiteral("%1 %2 (%3)").arg(vendor, model, QString::fromUtf8(name));
}

Session::Session()
{
    QMutexLocker lock(&sessionsMutex);
    if (sessions == 0) {
        SANE_Int version = 0;
        const SANE_Status status = sane_init(&version, nullptr);
        // When sane_init fails, the constructor throws before the count is raised, so the next
        // session tries to start SANE again.
        if (status != SANE_STATUS_GOOD)
            throw AppError(QStringLiteral("无法使用扫描仪：%1").arg(statusText(status)));
    }
    ++sessions;
}

Session::~Session()
{
    QMutexLocker lock(&sessionsMutex);
    // The count is lowered before the test, so the session that takes it from 1 to 0 is the one
    // that ends SANE.
    if (--sessions == 0)
        sane_exit();
}

std::vector<ScannerInfo> Session::scanners() const
{
    const SANE_Device **devices = nullptr;
    const SANE_Status status = sane_get_devices(&devices, SANE_FALSE);
    if (status != SANE_STATUS_GOOD)
        throw AppError(QStringLiteral("查找扫描仪失败：%1").arg(statusText(status)));
    // The list is SANE's until the next call: copied out.
    std::vector<ScannerInfo> found;
    // SANE ends its list with a null entry; a null list is taken as no scanners.
    for (const SANE_Device **device = devices; device && *device; ++device)
        found.push_back({QByteArray((*device)->name), QString::fromUtf8((*device)->vendor),
                         QString::fromUtf8((*device)->model)});
    return found;
}

QString statusText(int status)
{
    switch (status) {
    case SANE_STATUS_DEVICE_BUSY:
        return QStringLiteral("扫描仪正忙");
    case SANE_STATUS_JAMMED:
        return QStringLiteral("进纸器卡纸");
    case SANE_STATUS_NO_DOCS:
        return QStringLiteral("进纸器中没有纸");
    case SANE_STATUS_COVER_OPEN:
        return QStringLiteral("扫描仪的盖子没有盖好");
    case SANE_STATUS_IO_ERROR:
        return QStringLiteral("与扫描仪通信出错");
    case SANE_STATUS_NO_MEM:
        return QStringLiteral("内存不足");
    case SANE_STATUS_ACCESS_DENIED:
        return QStringLiteral("没有使用该扫描仪的权限");
    case SANE_STATUS_INVAL:
        return QStringLiteral("扫描仪不接受这些设置");
    case SANE_STATUS_UNSUPPORTED:
        return QStringLiteral("扫描仪不支持这项操作");
    // Any other status shows SANE's own text for it in brackets.
    default:
        return QStringLiteral("扫描仪出错（%1）").arg(QString::fromUtf8(sane_strstatus(SANE_Status(status))));
    }
}

}
