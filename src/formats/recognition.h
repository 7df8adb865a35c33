#pragma once

#include <QImage>
#include <QString>

#include <memory>
#include <optional>

namespace tesseract {
class TessBaseAPI;
}

namespace formats {

// Pages recognised of one file at most; a longer scan keeps the text of its first pages.
constexpr int MaxRecognisedPages = 500;
// A page is recognised for this long at most; what was read by then is kept.
constexpr int PageLimitMs = 60000;
// The resolution a picture is taken to have when it does not say.
constexpr int AssumedDpi = 300;
// A page larger than this is scaled down first (an A4 page at 600 dpi is 35 million).
constexpr qint64 MaxPagePixels = 40LL * 1000 * 1000;

// What was recognised on a page: its text and how sure the engine is (0 to 100).
struct PageText
{
    QString text;
    int confidence = 0;
};

// Reads printed Simplified Chinese and English on pictures of pages. The engine is
// loaded once and runs on one thread (its own threads only slow it down when several
// readers run at once: the reader's process sets OMP_THREAD_LIMIT).
class Recogniser
{
public:
    Recogniser();
    ~Recogniser();
    Recogniser(const Recogniser &) = delete;
    Recogniser &operator=(const Recogniser &) = delete;

    // Whether the engine and its languages are installed.
    bool ready() const { return m_ready; }
    // The text on a page picture of the given resolution (dots per inch; 0 when it is not
    // known); nothing when none is found.
    std::optional<PageText> page(const QImage &picture, int dpi);

private:
    std::unique_ptr<tesseract::TessBaseAPI> m_api;
    bool m_ready = false;
};

// A picture as grey paper: what is transparent is white.
QImage paperOf(const QImage &picture);
// Whether a grey picture may be a page of print: print is dark on light paper and covers
// a small part of it, and a picture dark over much of its surface (a photograph, a dark
// slide, noise) would take the engine its whole limit for nothing.
bool mayHoldPrint(const QImage &grey);

// The resolution a picture says it has, or 0.
int dpiOf(const QImage &picture);

// Told of each page as the reading of a file goes on, and of the confidence of each
// page whose text was recognised (the reader's process writes both for the program);
// nothing by default.
struct ReadingReport
{
    void (*page)(int page, int pages) = nullptr;
    void (*recognised)(int confidence) = nullptr;
};
void setReadingReport(const ReadingReport &report);
void tellPage(int page, int pages);
void tellRecognised(int confidence);

}
