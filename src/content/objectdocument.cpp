#include "content/objectdocument.h"

#include "content/officepreviews.h"
#include "formats/officeconversion.h"
#include "store/fileversion.h"

#include "content/blobfile.h"
#include "content/preview.h"
#include "content/viewfolder.h"
#include "store/apperror.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPdfDocument>

namespace content {

ObjectDocument::ObjectDocument(ViewFolder &folder)
    : m_folder(folder)
    , m_container(folder)
    , m_pdf(new QPdfDocument)
{
}

ObjectDocument::~ObjectDocument()
{
    delete m_pdf;
}

void ObjectDocument::openStored(const BlobFile &blob, const QString &ext)
{
    close();
    if (blob.contentEmpty())
        return;
    std::unique_ptr<QIODevice> device = blob.openFileContent();
    if (device && !device->isSequential()) {
        m_device = std::move(device);
        if (m_office && formats::isOfficeDocument(ext))
            showOffice(blob, ext.toLower());
        else
            showDevice(*m_device, m_name);
        return;
    }
    const QString stream = m_folder.file(QStringLiteral("content.bin"));
    blob.saveContent(stream);
    m_container.loadFromStreamFile(stream, blob.kindCode());
    show(m_container);
}

// A packed object is shown as it is; a plain file (an earlier version of a stored one) as
// a stored file would be.
void ObjectDocument::openFile(const QString &path, const QString &, const Container *object)
{
    if (object) {
        m_preview = {};
        m_pdf->close();
        show(*object);
        return;
    }
    close();
    if (path.isEmpty())
        return;
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("无法读取文件 %1：%2").arg(path, file->errorString()));
    m_device = std::move(file);
    showDevice(*m_device, QFileInfo(path).fileName());
}

void ObjectDocument::close()
{
    m_officeShown = {0, 0};
    m_preview = {};
    m_pdf->close();
    m_payloadFile.reset();
    m_device.reset();
    m_container.clear();
}

bool ObjectDocument::showPdfFile(const QString &path)
{
    m_pdf->load(path);
    if (m_pdf->status() == QPdfDocument::Status::Error || m_pdf->pageCount() < 1) {
        m_pdf->close();
        return false;
    }
    m_preview = {};
    m_preview.path = m_name;
    m_preview.kind = ObjectPreview::Kind::Pdf;
    return true;
}

// An Office document shows as pages: from the cache at once, or as an icon saying that
// the pages are being made while they are converted in the background. A result that
// comes after the user has gone on to another item is kept for later, not shown.
void ObjectDocument::showOffice(const BlobFile &blob, const QString &ext)
{
    const qint64 kindCode = blob.kindCode();
    // The cache outlives the blob it was made from.
    const qint64 blobId = store::fileVersion(blob.fileContentId(), blob.fileContentSize());
    const QString cached = m_office->cached(kindCode, blobId);
    if (!cached.isEmpty() && showPdfFile(cached)) {
        m_officeShown = {kindCode, blobId};
        return;
    }
    showDevice(*m_device, m_name);
    if (!OfficePreviews::available() || m_office->failed(kindCode, blobId)
        || blob.fileContentSize() > OfficePreviews::MaxInputBytes)
        return;
    const QString input = m_office->inputFile(ext);
    blob.saveFileContent(input);
    m_officeShown = {kindCode, blobId};
    m_preview.kind = ObjectPreview::Kind::Converting;
    m_office->request(kindCode, blobId, input, [this, kindCode, blobId](const QString &pdf) {
        if (m_officeShown != std::pair(kindCode, blobId))
            return;
        if (pdf.isEmpty() || !showPdfFile(pdf))
            m_preview.kind = ObjectPreview::Kind::Summary;
        if (m_changed)
            m_changed();
    });
}

void ObjectDocument::showDevice(QIODevice &device, const QString &name)
{
    m_preview = {};
    m_preview.path = name;
    QString note;
    switch (previewKind(device)) {
    case PreviewKind::Image:
        // A packed picture is bound like a stored one, in size and in memory.
        m_preview.image = m_pager.load(&device, QByteArray(), m_bound);
        if (!m_preview.image.isNull()) {
            m_preview.kind = ObjectPreview::Kind::Image;
            return;
        }
        note = m_pager.refusal();
        break;
    case PreviewKind::Text: {
        const TextPreview preview = previewText(device);
        m_preview.text = preview.cut ? preview.text + QStringLiteral("\n……（文件较长，这里只显示开头部分。）")
                                     : preview.text;
        m_preview.kind = ObjectPreview::Kind::Text;
        return;
    }
    case PreviewKind::Pdf:
        device.seek(0);
        m_pdf->load(&device);
        if (m_pdf->status() != QPdfDocument::Status::Error) {
            m_preview.kind = ObjectPreview::Kind::Pdf;
            return;
        }
        break;
    case PreviewKind::Summary:
        break;
    }
    device.seek(0);
    m_preview.kind = ObjectPreview::Kind::Summary;
    m_preview.name = QStringLiteral("文件名：") + QFileInfo(name).fileName();
    // The type's name in the program's language (the desktop's list of types carries it).
    const QMimeType type = QMimeDatabase().mimeTypeForFileNameAndData(name, &device);
    m_preview.type = QStringLiteral("类型：")
                     + (type.isDefault() || type.comment().isEmpty() ? QStringLiteral("未知类型的文件") : type.comment());
    m_preview.size = QStringLiteral("大小：") + sizeText(device.size());
    m_preview.text = note;
}

void ObjectDocument::show(const Container &container)
{
    m_preview = {};
    if (!container.hasObject())
        return;
    const ole::Payload &payload = container.payload();
    if (payload.kind == ole::Payload::Kind::Unknown) {
        m_preview.kind = ObjectPreview::Kind::Unshowable;
        return;
    }
    // The packed file is shown as a stored one is, read from where it was extracted.
    auto file = std::make_unique<QFile>(container.payloadPath());
    if (!file->open(QIODevice::ReadOnly)) {
        m_preview.kind = ObjectPreview::Kind::Unshowable;
        return;
    }
    m_payloadFile = std::move(file);
    showDevice(*m_payloadFile, container.payloadName());
    m_preview.path = container.payloadPath();
}

}
