#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>

#include <memory>

namespace content {

// A saved object: "BDOC", the draw aspect (1: drawn as content), the storage's size,
// then the storage, a compound file. Integers are 32-bit little-endian.
constexpr int ContainerHeaderSize = 12;
constexpr quint32 DrawContent = 1;

QByteArray containerHeader(quint32 storageSize, quint32 aspect = DrawContent);

struct ContainerHeader
{
    quint32 aspect = 0;
    quint32 storageSize = 0;
};

// Reads the head of a saved object; throws AppError when the bytes are not one.
ContainerHeader readContainerHeader(QIODevice &device);

// Reads a header held in memory, then a stretch of a file: a saved object put together
// from a storage on disk without holding it in memory.
class ChainDevice : public QIODevice
{
public:
    ChainDevice(const QByteArray &head, const QString &path, qint64 offset, qint64 length);
    bool open(OpenMode mode) override;
    bool isSequential() const override { return true; }
    qint64 size() const override { return m_head.size() + m_length; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_head;
    QFile m_file;
    qint64 m_offset;
    qint64 m_length;
    qint64 m_position = 0;
};

}
