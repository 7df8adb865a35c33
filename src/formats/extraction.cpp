#include "formats/extraction.h"

#include "formats/officeconversion.h"
#include "formats/recognition.h"
#include "formats/textdecoding.h"

#include <QBuffer>
#include <QFile>
#include <QPdfDocument>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLockFile>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace formats {

namespace {

// Text grows only up to the cap; beyond it the rest of a file is not read.
class CappedText
{
public:
    bool add(const QString &part)
    {
        if (full())
            return false;
        m_text += part;
        m_bytes += part.size() * 2;
        return !full();
    }
    bool full() const { return m_bytes >= MaxTextBytes; }
    QString take() { return std::move(m_text); }

private:
    QString m_text;
    qint64 m_bytes = 0;
};

// ---- PDF ----

bool acceptsPdf(const QString &, const QByteArray &head)
{
    return head.startsWith("%PDF-");
}

// A page without a text layer (a scanned one) is recognised from its picture, drawn at
// the resolution scans are made at.
QString recognisedPage(QPdfDocument &document, int page, std::unique_ptr<Recogniser> &recogniser)
{
    const QSizeF points = document.pagePointSize(page);
    double dpi = AssumedDpi;
    const double pixels = points.width() * points.height() * (dpi / 72) * (dpi / 72);
    if (pixels > double(MaxPagePixels))
        dpi *= std::sqrt(double(MaxPagePixels) / pixels);
    const QSize size(int(points.width() * dpi / 72), int(points.height() * dpi / 72));
    if (size.isEmpty())
        return {};
    // A glance at a sixteenth of the pixels tells a photograph from print; the engine is
    // loaded for the first page that may hold print.
    if (!mayHoldPrint(paperOf(document.render(page, size / 4))))
        return {};
    const QImage picture = document.render(page, size);
    // A workstation without the recognition data leaves the file to one that has it, as
    // it does a picture: read here, the scan would be "no text" for the whole office.
    if (!recogniser) {
        recogniser = std::make_unique<Recogniser>();
        if (!recogniser->ready())
            throw ReaderMissing();
    }
    const std::optional<PageText> found = recogniser->page(picture, int(dpi));
    return found ? found->text : QString();
}

std::optional<QString> extractPdf(const QString &path)
{
    QPdfDocument document;
    document.load(path);
    if (document.status() != QPdfDocument::Status::Ready)
        return std::nullopt; // damaged, or locked by a password
    CappedText text;
    std::unique_ptr<Recogniser> recogniser;
    int recognised = 0;
    for (int page = 0; page < document.pageCount(); ++page) {
        QString pageText = document.getAllText(page).text();
        if (pageText.trimmed().isEmpty() && recognised < MaxRecognisedPages) {
            tellPage(page + 1, document.pageCount());
            pageText = recognisedPage(document, page, recogniser);
            ++recognised;
        }
        if (!text.add(pageText + QLatin1Char('\n')))
            break;
    }
    return text.take();
}

// ---- Pictures: scans and photographs of pages ----

bool acceptsPicture(const QString &ext, const QByteArray &head)
{
    static const QStringList known{QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("jpg"),
                                   QStringLiteral("jpeg"), QStringLiteral("png"),  QStringLiteral("bmp"),
                                   QStringLiteral("gif")};
    return known.contains(ext) || head.startsWith("II*\0") || head.startsWith("MM\0*") || head.startsWith("\xFF\xD8\xFF")
        || head.startsWith("\x89PNG") || head.startsWith("GIF8");
}

// Every page of the picture (a TIFF holds many), each read at a bounded size.
std::optional<QString> extractPicture(const QString &path)
{
    QImageReader reader(path);
    if (!reader.canRead())
        return std::nullopt;
    // The engine is loaded for the first page that may hold print.
    std::unique_ptr<Recogniser> recogniser;
    // The whole count is told, so that the status bar can say where the reading stops.
    const int pages = std::max(reader.imageCount(), 1);
    CappedText text;
    bool any = false;
    for (int page = 0; page < MaxRecognisedPages; ++page) {
        tellPage(page + 1, pages);
        const QSize size = reader.size();
        double scale = 1;
        if (size.isValid() && qint64(size.width()) * size.height() > MaxPagePixels) {
            scale = std::sqrt(double(MaxPagePixels) / (double(size.width()) * size.height()));
            reader.setScaledSize(QSize(int(size.width() * scale), int(size.height() * scale)));
        } else {
            reader.setScaledSize(QSize());
        }
        const QImage picture = reader.read();
        if (!picture.isNull() && mayHoldPrint(paperOf(picture))) {
            if (!recogniser) {
                recogniser = std::make_unique<Recogniser>();
                if (!recogniser->ready())
                    throw ReaderMissing();
            }
            const int dpi = dpiOf(picture);
            if (const std::optional<PageText> found = recogniser->page(picture, scale < 1 && dpi > 0 ? int(dpi * scale) : dpi)) {
                any = true;
                if (!text.add(found->text + QLatin1Char('\n')))
                    break;
            }
        }
        if (!reader.jumpToNextImage())
            break;
    }
    if (!any)
        return std::nullopt;
    return text.take();
}

// ---- Office XML (.docx, .xlsx, .pptx) ----

bool acceptsOfficeXml(const QString &ext, const QByteArray &head)
{
    static const QStringList known{QStringLiteral("docx"), QStringLiteral("xlsx"), QStringLiteral("pptx")};
    return head.startsWith("PK\x03\x04") && known.contains(ext);
}

struct ZipCloser
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};

// One member of the archive, read up to what is left of the reading budget.
std::optional<QByteArray> readMember(zip_t *archive, zip_uint64_t index, qint64 &budget)
{
    zip_file_t *file = zip_fopen_index(archive, index, 0);
    if (!file)
        return std::nullopt;
    QByteArray bytes;
    char chunk[65536];
    for (;;) {
        const zip_int64_t got = zip_fread(file, chunk, sizeof chunk);
        if (got < 0) {
            zip_fclose(file);
            return std::nullopt;
        }
        if (got == 0)
            break;
        const qint64 take = std::min<qint64>(got, budget);
        bytes.append(chunk, take);
        budget -= take;
        if (budget <= 0)
            break;
    }
    zip_fclose(file);
    return bytes;
}

// The text of the elements named `textElement` in a part, a line break after each of
// the elements named `breakAfter` (paragraphs, cells).
void addXmlText(const QByteArray &xml, const QStringList &textElements, const QStringList &breakAfter, CappedText &text)
{
    QXmlStreamReader reader(xml);
    bool inText = false;
    while (!reader.atEnd() && !text.full()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            inText = textElements.contains(reader.qualifiedName());
            break;
        case QXmlStreamReader::EndElement:
            inText = false;
            if (breakAfter.contains(reader.qualifiedName()))
                text.add(QStringLiteral("\n"));
            break;
        case QXmlStreamReader::Characters:
            if (inText)
                text.add(reader.text().toString());
            break;
        default:
            break;
        }
    }
}

std::optional<QString> extractOfficeXml(const QString &path)
{
    int error = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error));
    if (!archive)
        return std::nullopt;
    CappedText text;
    qint64 budget = MaxReadBytes;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    bool any = false;
    for (zip_int64_t i = 0; i < count && budget > 0 && !text.full(); ++i) {
        const QString name = QString::fromUtf8(zip_get_name(archive.get(), zip_uint64_t(i), 0));
        QStringList textElements;
        QStringList breaks;
        if (name == QLatin1String("word/document.xml") || name.startsWith(QLatin1String("word/header"))
            || name.startsWith(QLatin1String("word/footer"))) {
            textElements = {QStringLiteral("w:t")};
            breaks = {QStringLiteral("w:p")};
        } else if (name == QLatin1String("xl/sharedStrings.xml")
                   || (name.startsWith(QLatin1String("xl/worksheets/")) && name.endsWith(QLatin1String(".xml")))) {
            textElements = {QStringLiteral("t"), QStringLiteral("v")};
            breaks = {QStringLiteral("si"), QStringLiteral("c")};
        } else if (name.startsWith(QLatin1String("ppt/slides/slide")) && name.endsWith(QLatin1String(".xml"))) {
            textElements = {QStringLiteral("a:t")};
            breaks = {QStringLiteral("a:p")};
        } else {
            continue;
        }
        const std::optional<QByteArray> xml = readMember(archive.get(), zip_uint64_t(i), budget);
        if (!xml)
            return std::nullopt;
        addXmlText(*xml, textElements, breaks, text);
        any = true;
    }
    if (!any)
        return std::nullopt;
    return text.take();
}

// ---- Other Office documents, through LibreOffice's PDF ----

bool acceptsOffice(const QString &ext, const QByteArray &)
{
    return isOfficeDocument(ext) && !officeProgram().isEmpty();
}

std::optional<QString> extractOffice(const QString &path)
{
    // Beside the file, in the folder its reader removes whatever becomes of this process.
    const QString out = QFileInfo(path).absolutePath() + QStringLiteral("/converted");
    QDir().mkpath(out);
    // One conversion at a time for the index of all this user's programs: it reads in
    // the background and must leave the machine to the user.
    std::unique_ptr<OfficeProfile> profile = OfficeProfile::take(QStringLiteral("index"), 1, officeTimeLimitMs());
    if (!profile)
        throw ReaderBusy();
    const std::optional<QString> pdf = convertOffice(path, out, QStringLiteral("pdf"), profile->path());
    profile.reset();
    if (!pdf)
        return std::nullopt;
    return extractPdf(*pdf);
}

// ---- Text files ----

bool acceptsText(const QString &, const QByteArray &head)
{
    return looksLikeText(head);
}

std::optional<QString> extractText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(MaxReadBytes);
    return decodeText(bytes, file.size() > bytes.size());
}

}

const std::vector<Extractor> &extractors()
{
    static const std::vector<Extractor> all{
        {"pdf", acceptsPdf, extractPdf, true},
        {"officexml", acceptsOfficeXml, extractOfficeXml, true},
        {"office", acceptsOffice, extractOffice, true},
        {"picture", acceptsPicture, extractPicture, true},
        {"text", acceptsText, extractText, false},
    };
    return all;
}

const Extractor *extractorFor(const QString &ext, const QByteArray &head)
{
    for (const Extractor &extractor : extractors()) {
        if (extractor.accepts(ext, head))
            return &extractor;
    }
    return nullptr;
}

const Extractor *extractorNamed(const QString &name)
{
    for (const Extractor &extractor : extractors()) {
        if (name == QLatin1String(extractor.name))
            return &extractor;
    }
    return nullptr;
}

}
