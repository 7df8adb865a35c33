#include "store/blobdevice.h"

#include <ibase.h>

#include <climits>

using namespace Firebird;

namespace store {

namespace {

class BlobDevice : public QIODevice
{
public:
    BlobDevice(IBlob *blob, qint64 size, bool stream)
        : m_blob(blob)
        , m_size(size)
        , m_stream(stream)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    ~BlobDevice() override { letGo(); }

    bool isSequential() const override { return !m_stream; }
    qint64 size() const override { return m_size; }
    void close() override
    {
        letGo();
        QIODevice::close();
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (!m_blob)
            return -1;
        fb::Status status;
        try {
            // Only a blob of at most 2 GiB is read out of order (blobDevice).
            if (m_stream && m_at != pos()) {
                m_blob->seek(&status, 0, int(pos()));
                m_at = pos();
            }
            qint64 total = 0;
            while (total < maxSize) {
                unsigned got = 0;
                const unsigned ask = unsigned(qMin<qint64>(maxSize - total, SegmentSize));
                const int result = m_blob->getSegment(&status, ask, data + total, &got);
                if (result == IStatus::RESULT_NO_DATA)
                    break;
                total += got;
                m_at += got;
            }
            return total;
        } catch (const FbException &) {
            return -1;
        }
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    void letGo() { closeOrRelease(m_blob); }

    IBlob *m_blob;
    qint64 m_size;
    bool m_stream;
    qint64 m_at = 0;
};

}

BlobInfo blobInfo(IBlob *blob)
{
    fb::Status status;
    const unsigned char items[] = {isc_info_blob_total_length, isc_info_blob_type};
    unsigned char answer[64] = {};
    blob->getInfo(&status, sizeof items, items, sizeof answer, answer);
    // Each answer: the item, a 2-byte length, the value (little-endian, of that length).
    BlobInfo info;
    for (const unsigned char *p = answer; p < answer + sizeof answer - 3 && *p != isc_info_end;) {
        const unsigned char item = *p;
        const int length = p[1] | (p[2] << 8);
        qint64 value = 0;
        for (int i = length - 1; i >= 0; --i)
            value = (value << 8) | p[3 + i];
        if (item == isc_info_blob_total_length)
            info.size = value;
        else if (item == isc_info_blob_type)
            info.stream = value == isc_bpb_type_stream;
        p += 3 + length;
    }
    return info;
}

std::unique_ptr<QIODevice> blobDevice(IBlob *blob)
{
    const BlobInfo info = blobInfo(blob);
    // The engine's seek compares the position with the blob's length taken as a signed
    // 32-bit number: in a blob past 2 GiB every seek lands at its end. Such a blob is read
    // front to back, as a segmented one is.
    const bool seekable = info.stream && info.size <= INT_MAX;
    return std::make_unique<BlobDevice>(blob, info.size, seekable);
}

}
