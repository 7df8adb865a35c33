#pragma once

// Internal to the database layer: stored blobs as devices.

#include "store/fbapi.h"

#include <QIODevice>

#include <memory>

namespace store {

// A blob segment holds at most this many bytes.
constexpr unsigned SegmentSize = 65535;

// Closes a cursor or blob and forgets it; when closing fails (the connection is gone)
// the handle is released all the same.
template<typename Handle>
void closeOrRelease(Handle *&handle)
{
    if (!handle)
        return;
    fb::Status status;
    try {
        handle->close(&status);
    } catch (const Firebird::FbException &) {
        handle->release();
    }
    handle = nullptr;
}

// What the engine tells of an open blob.
struct BlobInfo
{
    qint64 size = 0;
    bool stream = false; // else segmented
};
BlobInfo blobInfo(Firebird::IBlob *blob);

// Takes an open blob over: read from any position when it is a stream blob (as this
// program writes them) of at most 2 GiB, front to back when it is larger or a segmented
// one (as older programs wrote them).
std::unique_ptr<QIODevice> blobDevice(Firebird::IBlob *blob);

}
