#include "scanning/pagesfile.h"

#include "store/apperror.h"

#include <QFile>
#include <QImageReader>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace scanning {

namespace {

// The PDF's own unit: the pictures are placed at the resolution they were scanned at.
constexpr int WriterDpi = 1200;

QPageSize pageSizeOf(const ScannedPage &page)
{
    const double dpi = page.dpi > 0 ? page.dpi : 300;
    return QPageSize(QSizeF(page.size.width() * 72.0 / dpi, page.size.height() * 72.0 / dpi), QPageSize::Point,
                     QString(), QPageSize::ExactMatch);
}

}

void writePdf(const std::vector<ScannedPage> &pages, const QString &path)
{
    if (pages.empty())
        throw AppError(QStringLiteral("没有扫描的页面"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw AppError(QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
    const auto failed = [&](const QString &why) {
        file.close();
        file.remove();
        return AppError(why);
    };
    {
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("汇笺电子文档管理系统"));
        writer.setResolution(WriterDpi);
        writer.setPageMargins(QMarginsF());
        writer.setPageSize(pageSizeOf(pages.front()));
        QPainter painter;
        if (!painter.begin(&writer))
            throw failed(QStringLiteral("无法写入文件 %1").arg(path));
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const ScannedPage &page = pages[i];
            if (i > 0) {
                writer.setPageSize(pageSizeOf(page));
                if (!writer.newPage()) {
                    painter.end();
                    throw failed(QStringLiteral("无法写入文件 %1").arg(path));
                }
            }
            QImageReader reader(page.path);
            QImage picture = reader.read();
            if (picture.isNull()) {
                painter.end();
                throw failed(QStringLiteral("无法读取扫描的第 %1 页：%2").arg(i + 1).arg(reader.errorString()));
            }
            // The writer keeps a picture at one bit per pixel only when its colours are
            // black then white; any other table makes it a full-colour JPEG.
            if (picture.format() == QImage::Format_Mono || picture.format() == QImage::Format_MonoLSB) {
                picture = picture.convertToFormat(QImage::Format_Mono);
                if (picture.color(0) != qRgb(0, 0, 0)) {
                    picture.invertPixels();
                    picture.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
                }
            }
            const double dpi = page.dpi > 0 ? page.dpi : 300;
            painter.drawImage(QRectF(0, 0, picture.width() * WriterDpi / dpi, picture.height() * WriterDpi / dpi),
                              picture);
        }
        painter.end();
    }
    // The writer says nothing of a write that failed (a full disk): the file does.
    if (file.error() != QFileDevice::NoError || !file.flush())
        throw failed(QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
    file.close();
}

}
