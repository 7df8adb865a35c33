#pragma once

#include <QByteArray>
#include <QStringList>

// Office documents as Word and Excel write them: whole packages (content types, links,
// parts) that the converter opens and the readers read.
namespace officefiles {

// One paragraph per entry, each split into two runs (Word splits a paragraph anywhere,
// also inside a word); a picture, when given, rides along as a stored part.
QByteArray docx(const QStringList &paragraphs, const QByteArray &picture = {});
// One sheet with a cell per entry in its first column, the texts kept as shared strings.
QByteArray xlsx(const QStringList &cells);

}
