/*
 * Wraps the Tesseract engine for recognising scanned pages. Helpers flatten pictures to grey,
 * screen out pages unlikely to hold print, and read a picture's resolution. Page and confidence
 * reports go to one process-wide pair of callbacks. A Recogniser is initialised once for
 * Simplified Chinese plus English. Each page() call sets the image, recognises it under a
 * deadline, reads the text and mean confidence, then clears the engine for the next page.
 */
#include "formats/recognition.h"

#include <QPainter>

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>

#include <cmath>

namespace formats {

namespace {

ReadingReport reading;

}

Recogniser::Recogniser()
    : m_api(std::make_unique<tesseract::TessBaseAPI>())
{
    // Init returns 0 on success; when it fails, m_ready stays false and page() returns nothing for
    // every picture.
    m_ready = m_api->Init(nullptr, "chi_sim+eng", tesseract::OEM_LSTM_ONLY) == 0;
    if (m_ready) {
        // Blocks and columns found on the page, as a scanner gives it.
        m_api->SetPageSegMode(tesseract::PSM_AUTO);
        m_api->SetVariable("debug_file", "/dev/null");
    }
}

Recogniser::~Recogniser()
{
    m_api->End();
}

QImage paperOf(const QImage &picture)
{
    // What is transparent (a drawn PDF page, a PNG) is paper: white, not black.
    QImage opaque = picture;
    if (picture.hasAlphaChannel()) {
        opaque = QImage(picture.size(), QImage::Format_RGB32);
        opaque.setDotsPerMeterX(picture.dotsPerMeterX());
        opaque.setDotsPerMeterY(picture.dotsPerMeterY());
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, picture);
    }
    // One byte per pixel, matching the bytes-per-pixel of 1 that page() passes to SetImage.
    return opaque.convertToFormat(QImage::Format_Grayscale8);
}

// One pixel in 16 is looked at.
bool mayHoldPrint(const QImage &grey)
{
    qint64 dark = 0;
    qint64 seen = 0;
    for (int y = 0; y < grey.height(); y += 4) {
        const uchar *line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); x += 4) {
            dark += line[x] < 128 ? 1 : 0;
            ++seen;
        }
    }
    // Print means some dark samples but under 30%: of 1000 samples, 50 dark passes; 400 dark (a
    // photograph) and 0 dark (a blank page) do not.
    return seen > 0 && dark > 0 && dark * 100 < seen * 30;
}

std::optional<PageText> Recogniser::page(const QImage &picture, int dpi)
{
    if (!m_ready || picture.isNull())
        return std::nullopt;
    QImage grey = paperOf(picture);
    const qint64 pixels = qint64(grey.width()) * grey.height();
    if (pixels > MaxPagePixels) {
        const double scale = std::sqrt(double(MaxPagePixels) / double(pixels));
        grey = grey.scaled(int(grey.width() * scale), int(grey.height() * scale), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // The resolution shrinks with the picture; an unknown resolution is taken as AssumedDpi
        // before scaling.
        dpi = dpi > 0 ? int(dpi * scale) : int(AssumedDpi * scale);
    }
    if (!mayHoldPrint(grey))
        return std::nullopt;
    m_api->SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
    m_api->SetSourceResolution(dpi > 0 ? dpi : AssumedDpi);
    tesseract::ETEXT_DESC monitor;
    // The deadline bounds one page's recognition, so a single hard page cannot stall the whole
    // reading.
    monitor.set_deadline_msecs(PageLimitMs);
    m_api->Recognize(&monitor);
    const std::unique_ptr<char[]> text(m_api->GetUTF8Text());
    PageText result{text ? QString::fromUtf8(text.get()).trimmed() : QString(), m_api->MeanTextConf()};
    // Clear drops the image and the results, so the same engine can take the next page.
    m_api->Clear();
    if (result.text.isEmpty())
        return std::nullopt;
    tellRecognised(result.confidence);
    return result;
}

int dpiOf(const QImage &picture)
{
    // Dots per metre times 0.0254 gives dots per inch: 11811 per metre gives 300.
    const int dpi = int(std::lround(picture.dotsPerMeterX() * 0.0254));
    // Pictures that say 72 or 96 say nothing of the paper.
    return dpi >= 100 && dpi <= 1200 ? dpi : 0;
}

void setReadingReport(const ReadingReport &report)
{
    reading = report;
}

void tellPage(int page, int pages)
{
    if (reading.page)
        reading.page(page, pages);
}

void tellRecognised(int confidence)
{
    if (reading.recognised)
        reading.recognised(confidence);
}

}
