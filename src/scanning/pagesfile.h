#pragma once

#include "scanning/scanrun.h"

#include <QString>

#include <vector>

namespace scanning {

// Writes the pages as one PDF, a page of the paper's own size for each, the pictures as
// they were scanned (a grey or colour page compressed, a black and white one at one bit
// per pixel). A PDF rather than a TIFF: every workstation's viewer shows its pages, any
// reader outside opens it, and the index reads the text of its pages like any scanned
// PDF. Pages are read one at a time. A failure is thrown and leaves no file.
void writePdf(const std::vector<ScannedPage> &pages, const QString &path);

}
