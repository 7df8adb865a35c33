#pragma once

#include "scanning/sanesession.h"

#include <QByteArray>
#include <QImage>

#include <atomic>
#include <functional>

namespace scanning {

enum class Source { Flatbed, Feeder };
enum class Colour { Colour, Grey, BlackWhite };

// How pages are scanned: one from the flatbed, or all that the feeder holds; the
// resolution in dots per inch.
struct ScanSettings
{
    Source source = Source::Flatbed;
    Colour colour = Colour::Grey;
    int dpi = 300;
};

// A page as big as this in raw bytes, or as the picture it becomes (four bytes a pixel in
// colour), is refused: an A4 page at 600 dpi in colour is 140 MB as a picture.
constexpr qint64 MaxPageBytes = 256LL * 1024 * 1024;

// One scanner, opened with the settings applied as near as it allows them: its own
// names for sources and modes are matched, its resolution is the nearest it offers. A
// scanner that cannot do what was asked (no feeder, no flatbed) is refused here.
class Scanner
{
public:
    Scanner(const QByteArray &name, const ScanSettings &settings);
    // Ends a scan still running and closes the scanner.
    ~Scanner();
    Scanner(const Scanner &) = delete;
    Scanner &operator=(const Scanner &) = delete;

    // The resolution the scanner was set to.
    int dpi() const { return m_dpi; }

    enum class Outcome { Page, End, Cancelled };
    // Scans the next page: its picture at the resolution it was scanned at, black and
    // white as one bit per pixel. End: the feeder is empty, or the flatbed's page is done.
    // `going` hears how much of the page is in, in percent (0 while a scanner does not say
    // how long its page is); false stops the scan. A scanner's failure is thrown, in words.
    Outcome next(QImage &page, const std::function<bool(int percent)> &going);
    // Stops a scan running on another thread: the scanning thread stops the scanner at
    // the next block it reads.
    void cancel();

    // Sets one of the scanner's options by its name, a word or a number; for the tests,
    // which make the test scanner fail half-way.
    void setOption(const char *name, const QByteArray &value);

private:
    void apply(const ScanSettings &settings);
    QImage read(const std::function<bool(int percent)> &going, bool &cancelled, bool &empty);
    // What a failure of the page at hand is called: "扫描第 n 页时出错".
    QString pageFailure() const;

    Session m_session; // SANE stays up while the scanner is open
    void *m_handle = nullptr;
    Source m_source = Source::Flatbed;
    bool m_thresholdHere = false; // black and white asked of a scanner that gives grey
    int m_dpi = 0;
    int m_pages = 0;
    std::atomic<bool> m_cancelled{false};
};

}
