#include "content/preview.h"

#include <QFile>
#include <QImageReader>
#include <QLocale>
#include <QStringDecoder>

namespace content {

namespace {

constexpr qint64 SniffBytes = 64 * 1024;

bool validUtf8(const QByteArray &bytes, bool mayBeCut)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QByteArray probe = bytes;
    // A sniffed start may end inside a character; drop up to three trailing bytes of one.
    if (mayBeCut) {
        int i = int(probe.size()) - 1;
        int back = 0;
        while (i >= 0 && back < 3 && (uchar(probe[i]) & 0xC0) == 0x80) {
            --i;
            ++back;
        }
        if (i >= 0 && uchar(probe[i]) >= 0xC0)
            probe.truncate(i);
    }
    (void)decoder.decode(probe);
    return !decoder.hasError();
}

QString decodeText(const QByteArray &bytes, bool mayBeCut)
{
    if (validUtf8(bytes, mayBeCut))
        return QString::fromUtf8(bytes);
    QStringDecoder gb("GB18030");
    if (gb.isValid())
        return gb.decode(bytes);
    return QString::fromUtf8(bytes);
}

bool looksLikeText(const QByteArray &bytes, bool mayBeCut)
{
    if (bytes.contains('\0'))
        return false;
    int control = 0;
    for (const char c : bytes) {
        const uchar u = uchar(c);
        if (u < 0x20 && u != '\n' && u != '\r' && u != '\t' && u != '\f')
            ++control;
    }
    if (control > bytes.size() / 100)
        return false;
    if (validUtf8(bytes, mayBeCut))
        return true;
    QStringDecoder gb("GB18030", QStringDecoder::Flag::Stateless);
    if (!gb.isValid())
        return false;
    (void)gb.decode(bytes);
    return !gb.hasError();
}

}

PreviewKind previewKind(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return PreviewKind::Summary;
    const QByteArray head = file.read(SniffBytes);
    if (head.startsWith("%PDF-"))
        return PreviewKind::Pdf;
    file.close();
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (!head.isEmpty() && reader.canRead())
        return PreviewKind::Image;
    if (!head.isEmpty() && looksLikeText(head, file.size() > SniffBytes))
        return PreviewKind::Text;
    return PreviewKind::Summary;
}

TextPreview previewText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.read(PreviewBytes);
    TextPreview preview{decodeText(bytes, file.size() > PreviewBytes), file.size() > PreviewBytes};
    qsizetype at = -1;
    for (int line = 0; line < PreviewLines; ++line) {
        at = preview.text.indexOf(QLatin1Char('\n'), at + 1);
        if (at < 0)
            break;
    }
    if (at >= 0 && at + 1 < preview.text.size()) {
        preview.text.truncate(at + 1);
        preview.cut = true;
    }
    return preview;
}

QString sizeText(qint64 bytes)
{
    return QLocale::system().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

}
