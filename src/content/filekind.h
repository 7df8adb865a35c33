#pragma once

#include <QString>

namespace content {

// How an item's file is shown and stored, decided by its extension alone.
enum class FileKind { Image, Pdf, Other };

// Upper-cases the ASCII letters a-z and nothing else.
QString upperAscii(const QString &text);

// "BMP", "JPG", "JPEG", "TIF", "GIF" are images and "PDF" is a PDF, after upper-casing
// and compared whole, blanks included; everything else, the empty extension too, is other.
FileKind fileKind(const QString &ext);

// Pages turn for "TIF" alone (not "TIFF").
bool turnsPages(const QString &ext);

}
