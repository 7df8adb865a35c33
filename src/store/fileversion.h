#pragma once

#include <QtGlobal>

namespace store {

// Which version of a stored file a blob holds: its id with its size, 0 for no file. The
// engine may give a later blob the id of one long gone, while what was kept of the
// earlier one (an index's text, a converted preview) outlives it; with the size both must
// match. A query reads the size with octet_length(), server-side, without opening the
// blob.
inline qint64 fileVersion(qint64 blobId, qint64 size)
{
    if (blobId == 0)
        return 0;
    return blobId ^ qint64(quint64(size) * 0x9E3779B97F4A7C15ULL);
}

}
