#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

// Small files of each kind, made by the tests themselves.
namespace fixtures {

void writeBytes(const QString &path, const QByteArray &bytes);
QByteArray readBytes(const QString &path);

// A 32 x 24 picture of one colour.
void writeImage(const QString &path, const QColor &colour, const char *format = "JPG");

// An uncompressed grayscale TIFF whose page i is filled with grey level levels[i].
void writeMultiPageTiff(const QString &path, const QList<int> &levels);
// The pages as an uncompressed grayscale TIFF saying its resolution (Qt writes one page only).
QByteArray multiPageTiff(const QList<QImage> &pages, int dpi);

// A PNG, JPEG or TIF file whose header claims a size its few bytes do not hold.
QByteArray pictureClaimingSize(const char *format, int width, int height);

// A one-page PDF showing a line of text.
void writePdf(const QString &path, const QString &text);

}
