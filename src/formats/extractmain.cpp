// Reads the text of one file for the program's full-text index, in a process of its own
// so that a damaged or hostile file can only end this process. Arguments: the reader's
// name and the file. Writes the text as UTF-8 to standard output and "page N PAGES" to
// standard error for each page it recognises, then "recognised CONFIDENCE" for each
// page whose text it recognised; exits 0 with text, 3 without, 4 when it
// cannot read now (the file is read later), 5 when what it needs is not installed here.

#include "formats/extraction.h"
#include "formats/recognition.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const formats::Extractor *extractor = formats::extractorNamed(QString::fromLocal8Bit(argv[1]));
    if (!extractor)
        return 2;
    // Each page is told to the program, which waits as long as pages come, with the
    // confidence of each whose text was recognised.
    formats::setReadingReport({[](int page, int pages) {
                                   std::fprintf(stderr, "page %d %d\n", page, pages);
                                   std::fflush(stderr);
                               },
                               [](int confidence) {
                                   std::fprintf(stderr, "recognised %d\n", confidence);
                                   std::fflush(stderr);
                               }});
    std::optional<QString> text;
    try {
        text = extractor->extract(QString::fromLocal8Bit(argv[2]));
    } catch (const formats::ReaderBusy &) {
        return formats::ReaderBusyExitCode;
    } catch (const formats::ReaderMissing &) {
        return formats::ReaderMissingExitCode;
    }
    if (!text)
        return 3;
    const QByteArray bytes = text->toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
    return 0;
}
