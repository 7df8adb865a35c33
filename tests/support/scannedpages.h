#pragma once

#include <QByteArray>
#include <QImage>
#include <QStringList>

// Pages as a scanner gives them: printed Chinese drawn at 300 dpi in grey, as a TIFF of
// several pages or a PDF of pictures without a text layer.
namespace scannedpages {

// A strip of a page holding one line of text, 300 dpi.
QImage page(const QString &line);
// A whole A4 page of lines, 300 dpi, 12-point type.
QImage sheet(const QStringList &lines);
// An uncompressed grey TIFF holding every page, with its resolution.
QByteArray tiff(const QList<QImage> &pages);
// A PDF whose pages are the pictures alone.
QByteArray pdf(const QList<QImage> &pages);

}
