/*
 * Writes and reads the 12-byte head of a saved object. ChainDevice joins such a head, held in
 * memory, to a slice of a file as one read-only sequential device.
 */
#include "content/containerstream.h"

#include "store/apperror.h"

#include <QtEndian>

namespace content {

namespace {
const char Signature[4] = {'B', 'D', 'O', 'C'};
}

QByteArray containerHeader(quint32 storageSize, quint32 aspect)
{
    // Bytes 0–3 hold the signature, 4–7 the aspect and 8–11 the storage size. With storageSize
    // 3000 and aspect 1, the last eight bytes are 01 00 00 00 B8 0B 00 00.
    QByteArray head(Signature, 4);
    char number[4];
    qToLittleEndian(aspect, number);
    head.append(number, 4);
    qToLittleEndian(storageSize, number);
    head.append(number, 4);
    return head;
}

ContainerHeader readContainerHeader(QIODevice &device)
{
    const QByteArray head = device.read(ContainerHeaderSize);
    // A short read or a wrong signature throws. The aspect is decoded but never checked.
    if (head.size() < ContainerHeaderSize || !head.startsWith(QByteArray(Signature, 4)))
        throw AppError(QStringLiteral("文档对象数据无效：不是以“BDOC”开头的对象数据。"));
    return {qFromLittleEndian<quint32>(head.constData() + 4), qFromLittleEndian<quint32>(head.constData() + 8)};
}

ChainDevice::ChainDevice(const QByteArray &head, const QString &path, qint64 offset, qint64 length)
    : m_head(head)
    , m_file(path)
    , m_offset(offset)
    , m_length(length)
{
}

bool ChainDevice::open(OpenMode mode)
{
    // Only ReadOnly is accepted, and the file is positioned at the slice's offset so that file
    // reads start there.
    if (mode != ReadOnly || !m_file.open(QIODevice::ReadOnly) || !m_file.seek(m_offset)) {
        setErrorString(m_file.errorString());
        return false;
    }
    m_position = 0;
    return QIODevice::open(mode);
}

qint64 ChainDevice::bytesAvailable() const
{
    // Counts what is left of the head and the slice, plus anything QIODevice has buffered.
    return size() - m_position + QIODevice::bytesAvailable();
}

qint64 ChainDevice::readData(char *data, qint64 maxSize)
{
    qint64 done = 0;
    // m_position counts across both parts. With a 12-byte head and position 8, a 100-byte read
    // takes 4 head bytes and then up to 96 from the file.
    if (m_position < m_head.size()) {
        done = qMin(maxSize, m_head.size() - m_position);
        memcpy(data, m_head.constData() + m_position, size_t(done));
        m_position += done;
    }
    const qint64 left = qMin(maxSize - done, size() - m_position);
    if (left > 0) {
        // A short file read just returns fewer bytes; only a negative result is an error.
        const qint64 got = m_file.read(data + done, left);
        if (got < 0) {
            setErrorString(m_file.errorString());
            return -1;
        }
        done += got;
        m_position += got;
    }
    return done;
}

}
