/*
 * Keeps one item's embedded object as files in the view folder. createFromFile wraps a plain file
 * into a new compound-file storage. loadFromStreamFile takes over a saved object the viewer wrote
 * and extracts its packed file. saveToStream hands the storage back behind a fresh header. Both
 * loaders build their files first and call clear only after that succeeds, so a failure leaves the
 * object held before in place. clear, which the destructor also runs, deletes the storage file,
 * and the payload copy only when the container made it.
 */
#include "content/container.h"

#include "content/containerstream.h"
#include "content/fileerrors.h"
#include "content/viewfolder.h"
#include "store/apperror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace content {

namespace {

// Makes a payload's stored name into one path component: slashes become underscores, NULs are
// dropped, and an empty, "." or ".." name becomes "document", so joining it to the open folder
// cannot climb out of that folder.
QString safeName(QString name)
{
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.remove(QChar(0));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("document");
    return name;
}

}

Container::Container(ViewFolder &folder)
    : m_folder(folder)
{
}

Container::~Container()
{
    clear();
}

void Container::clear()
{
    if (!m_storagePath.isEmpty())
        QFile::remove(m_storagePath);
    if (m_ownsPayload && !m_payloadPath.isEmpty()) {
        QFile::remove(m_payloadPath);
        QDir().rmdir(QFileInfo(m_payloadPath).path());
    }
    m_owner = 0;
    m_storagePath.clear();
    m_storageOffset = 0;
    m_storageLength = 0;
    m_payload = {};
    m_payloadPath.clear();
    m_ownsPayload = false;
}

QString Container::payloadName() const
{
    if (!m_payload.name.empty())
        return QString::fromStdString(m_payload.name);
    return QFileInfo(m_payloadPath).fileName();
}

void Container::createFromFile(const QString &path, qint64 owner, qint64 maxBytes)
{
    QFile source(path);
    // The source is opened only to fail early with a read error naming it; writePackage reads the
    // file by its path.
    if (!source.open(QIODevice::ReadOnly))
        throw readError(source);
    source.close();
    const QFileInfo info(path);
    const QString storage = m_folder.uniqueFile(QStringLiteral("object-"), QStringLiteral(".cfb"));
    try {
        // A negative maxBytes becomes UINT64_MAX, meaning no cap on the bytes packed.
        ole::writePackage(QFile::encodeName(path).toStdString(), info.fileName().toStdString(),
                          QFile::encodeName(storage).toStdString(),
                          maxBytes < 0 ? UINT64_MAX : std::uint64_t(maxBytes));
    } catch (const std::runtime_error &error) {
        // The partial storage is removed so that a failed create leaves nothing in the view
        // folder.
        QFile::remove(storage);
        throw AppError(QStringLiteral("无法为文件“%1”创建文档对象：%2").arg(QDir::toNativeSeparators(path),
                                                                             QString::fromUtf8(error.what())));
    }
    clear();
    m_owner = owner;
    m_storagePath = storage;
    m_storageLength = QFileInfo(storage).size();
    m_payload.kind = ole::Payload::Kind::PackedFile;
    m_payload.name = info.fileName().toStdString();
    // The recorded size follows the same cap as the package: a 10 MB file with maxBytes of 4 MB
    // records 4 MB.
    m_payload.size = quint64(maxBytes < 0 ? info.size() : qMin(info.size(), maxBytes));
    // m_ownsPayload stays false here: the payload path is the user's own file, which clear must
    // not remove.
    m_payloadPath = path;
}

void Container::loadFromStreamFile(const QString &streamPath, qint64 owner)
{
    QFile stream(streamPath);
    if (!stream.open(QIODevice::ReadOnly))
        throw readError(stream);
    const ContainerHeader header = readContainerHeader(stream);
    // The length is the header's storageSize cut to what the file holds after the 12-byte header.
    // For example, a header saying 5000 in a 3012-byte file gives 3000, so reading never runs past
    // the end.
    const qint64 length = qMin<qint64>(header.storageSize, stream.size() - ContainerHeaderSize);
    stream.close();

    // The stream file is the viewer's to reuse; the object keeps a copy of its own.
    const QString storage = m_folder.uniqueFile(QStringLiteral("object-"), QStringLiteral(".bin"));
    // Rename moves the file without copying its bytes; copy is tried only when the rename fails.
    if (!QFile::rename(streamPath, storage) && !QFile::copy(streamPath, storage))
        throw AppError(QStringLiteral("无法保存文档对象“%1”。").arg(QDir::toNativeSeparators(storage)));

    const QString extracted = m_folder.uniqueFile(QStringLiteral("payload-"), QString());
    ole::Payload payload;
    try {
        payload = ole::readPackage(QFile::encodeName(storage).toStdString(), ContainerHeaderSize, quint64(length),
                                   QFile::encodeName(extracted).toStdString());
    } catch (const std::runtime_error &error) {
        // Both scratch files are removed. clear has not run yet, so the object held before
        // remains.
        QFile::remove(storage);
        QFile::remove(extracted);
        throw AppError(QString::fromUtf8(error.what()));
    }

    clear();
    m_owner = owner;
    m_storagePath = storage;
    // The storage file still begins with the stream's header, so the object's bytes start at this
    // offset. saveToStream reads from here and puts a new header in front.
    m_storageOffset = ContainerHeaderSize;
    m_storageLength = length;
    m_payload = payload;
    // An Unknown payload keeps the object for saving but has nothing to open, so the extracted
    // file is deleted and the payload path stays empty.
    if (payload.kind == ole::Payload::Kind::Unknown) {
        QFile::remove(extracted);
        return;
    }
    // The packed file keeps its own name, so that its application opens it by type.
    QString name = QString::fromStdString(payload.name);
    // The Office 97 kinds get a name whose extension matches the kind, and a contents stream gets
    // a bare fixed name.
    switch (payload.kind) {
    case ole::Payload::Kind::Word97:
        name = QStringLiteral("document.doc");
        break;
    case ole::Payload::Kind::Excel97:
        name = QStringLiteral("workbook.xls");
        break;
    case ole::Payload::Kind::PowerPoint97:
        name = QStringLiteral("presentation.ppt");
        break;
    case ole::Payload::Kind::ContentsStream:
        name = QStringLiteral("contents");
        break;
    default:
        break;
    }
    const QString openFolder = m_folder.uniqueFile(QStringLiteral("open-"), QString());
    QDir().mkpath(openFolder);
    m_payloadPath = openFolder + QLatin1Char('/') + safeName(name);
    m_ownsPayload = true;
    // If moving the file into its folder fails, the empty folder is removed and the extracted file
    // is used where it lies; m_ownsPayload stays true, so clear still deletes it.
    if (!QFile::rename(extracted, m_payloadPath)) {
        QDir().rmdir(openFolder);
        m_payloadPath = extracted;
    }
}

std::unique_ptr<QIODevice> Container::saveToStream() const
{
    if (!hasObject())
        return nullptr;
    // The header's size field holds 32 bits, so a larger storage cannot be described and is
    // refused.
    if (m_storageLength > qint64(UINT32_MAX))
        throw AppError(QStringLiteral("文档对象太大，无法保存。"));
    // The header and the storage slice are streamed from disk, so the object is never held whole
    // in memory.
    auto device = std::make_unique<ChainDevice>(containerHeader(quint32(m_storageLength)), m_storagePath,
                                                m_storageOffset, m_storageLength);
    if (!device->open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("无法读取文档对象：%1").arg(device->errorString()));
    return device;
}

}
