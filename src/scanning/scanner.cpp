/*
 * Drives one SANE scanner. The constructor opens it by name and applies the wanted settings,
 * choosing among the source and mode names each driver spells its own way. next is then called
 * once per page until it reports End or Cancelled: each call starts a frame, read pulls the bytes
 * in blocks while reporting the percent done, and pictureOf turns them into a QImage stamped with
 * the resolution the scanner actually took. cancel only sets a flag, which next and read check
 * between blocks. Options are looked up by name every time they are used, because setting one can
 * change the others.
 */
#include "scanning/scanner.h"

#include "scanning/sanesession.h"
#include "store/apperror.h"

#include <QStringList>

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <cmath>
#include <cstring>
#include <optional>

namespace scanning {

namespace {

SANE_Handle handleOf(void *handle)
{
    return static_cast<SANE_Handle>(handle);
}

// The message is what failed followed by the status in the user's words, e.g. "无法打开扫描仪：扫描仪正忙".
AppError failure(const QString &what, SANE_Status status)
{
    return AppError(QStringLiteral("%1：%2").arg(what, statusText(status)));
}

// An option of the scanner, found by its name among those it has now (setting one may
// change the others).
struct Option
{
    // A lookup that finds nothing leaves index 0 and a null descriptor; index 0 is SANE's option
    // count and is never a named option.
    SANE_Int index = 0;
    const SANE_Option_Descriptor *descriptor = nullptr;

    bool settable() const
    {
        // setText skips an option that is inactive or read-only, and choicesOf gives no choices
        // for one.
        return descriptor && SANE_OPTION_IS_ACTIVE(descriptor->cap) && SANE_OPTION_IS_SETTABLE(descriptor->cap);
    }
};

Option findOption(SANE_Handle handle, const char *name)
{
    // Walks from index 1 until SANE returns no descriptor, which means it is past the last option.
    for (SANE_Int index = 1;; ++index) {
        const SANE_Option_Descriptor *descriptor = sane_get_option_descriptor(handle, index);
        if (!descriptor)
            return {};
        if (descriptor->name && std::strcmp(descriptor->name, name) == 0)
            return {index, descriptor};
    }
}

QStringList choicesOf(const Option &option)
{
    QStringList choices;
    // Only a settable string option whose values come from a fixed list has choices. Anything else
    // gives an empty list, which apply reads as a scanner offering no such choice.
    if (option.settable() && option.descriptor->type == SANE_TYPE_STRING
        && option.descriptor->constraint_type == SANE_CONSTRAINT_STRING_LIST) {
        // The list ends with a null pointer.
        for (const SANE_String_Const *choice = option.descriptor->constraint.string_list; *choice; ++choice)
            choices << QString::fromUtf8(*choice);
    }
    return choices;
}

// The first choice holding one of the words, in the order of the words.
std::optional<QString> choiceWith(const QStringList &choices, const QStringList &words,
                                  const QStringList &unwanted = {})
{
    // Words form the outer loop, so an earlier word beats a later one wherever the choices stand:
    // with the words ADF and Feeder and the choices "Feeder" and "ADF Front", "ADF Front" is
    // taken.
    for (const QString &word : words) {
        for (const QString &choice : choices) {
            // A choice holding any unwanted word, in any case, is passed over for every word.
            const bool spoilt = std::any_of(unwanted.begin(), unwanted.end(), [&](const QString &bad) {
                return choice.contains(bad, Qt::CaseInsensitive);
            });
            if (!spoilt && choice.contains(word, Qt::CaseInsensitive))
                return choice;
        }
    }
    return std::nullopt;
}

void setText(SANE_Handle handle, const char *name, const QString &value)
{
    const Option option = findOption(handle, name);
    // A missing or unsettable option stays as the driver has it; this is not an error.
    if (!option.settable())
        return;
    QByteArray buffer = value.toUtf8();
    // The driver reads a string option into a buffer of the descriptor's size, so the value is
    // padded with zeros to that size and always keeps at least one zero to end it.
    buffer.resize(std::max<qsizetype>(buffer.size() + 1, option.descriptor->size), '\0');
    const SANE_Status status = sane_control_option(handle, option.index, SANE_ACTION_SET_VALUE, buffer.data(), nullptr);
    if (status != SANE_STATUS_GOOD)
        throw failure(QStringLiteral("扫描仪不接受设置“%1”").arg(value), status);
}

// A number option as the scanner holds it: a whole number or a fixed-point one.
double numberOf(const Option &option, SANE_Word word)
{
    // A fixed-point word holds the value times 65536, so 300 dpi as SANE_TYPE_FIXED is the word
    // 19660800.
    return option.descriptor->type == SANE_TYPE_FIXED ? SANE_UNFIX(word) : double(word);
}

SANE_Word wordOf(const Option &option, double number)
{
    // Whole numbers are rounded to the nearest, so 299.6 becomes 300.
    return option.descriptor->type == SANE_TYPE_FIXED ? SANE_FIX(number) : SANE_Word(std::lround(number));
}

// The value the option allows that is nearest to the one wanted.
double nearestAllowed(const Option &option, double wanted)
{
    const SANE_Option_Descriptor *descriptor = option.descriptor;
    // For a range, the value is clamped to min..max and then snapped to the nearest step counted
    // from min, never above max. With min 50, max 1200, step 25 and 310 wanted: (310-50)/25 = 10.4
    // rounds to 10, giving 300. A step of 0 allows any value.
    if (descriptor->constraint_type == SANE_CONSTRAINT_RANGE) {
        const SANE_Range *range = descriptor->constraint.range;
        const double low = numberOf(option, range->min);
        const double high = numberOf(option, range->max);
        double value = std::clamp(wanted, low, high);
        const double step = numberOf(option, range->quant);
        if (step > 0)
            value = std::min(high, low + std::round((value - low) / step) * step);
        return value;
    }
    if (descriptor->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
        const SANE_Word *list = descriptor->constraint.word_list;
        std::optional<double> best;
        // The first word of a word list is its length and the values follow it. The nearest value
        // wins, and of two equally near the earlier one stays: from 150, 300 and 600, a wanted 400
        // gives 300. An empty list leaves the wanted value.
        for (SANE_Word i = 1; i <= list[0]; ++i) {
            const double value = numberOf(option, list[i]);
            if (!best || std::abs(value - wanted) < std::abs(*best - wanted))
                best = value;
        }
        return best.value_or(wanted);
    }
    // With no constraint, the wanted value goes to the driver as it is.
    return wanted;
}

bool allowsWord(const Option &option, SANE_Word word)
{
    // Only a word list can allow a word; a range or no constraint gives false, so apply then
    // leaves the bit depth as the driver has it.
    if (option.descriptor->constraint_type != SANE_CONSTRAINT_WORD_LIST)
        return false;
    const SANE_Word *list = option.descriptor->constraint.word_list;
    // Searches the values after the length; the word is found when the search stops before the
    // end.
    return std::find(list + 1, list + 1 + list[0], word) != list + 1 + list[0];
}

void setWord(SANE_Handle handle, const Option &option, SANE_Word word)
{
    // The driver may store a nearby value in place of the one set, which is why apply reads the
    // resolution back afterwards.
    const SANE_Status status = sane_control_option(handle, option.index, SANE_ACTION_SET_VALUE, &word, nullptr);
    if (status != SANE_STATUS_GOOD)
        throw failure(QStringLiteral("扫描仪不接受这些设置"), status);
}

// The page's bytes as a picture: grey, colour, or one bit per pixel where a set bit is black.
QImage pictureOf(const QByteArray &data, const SANE_Parameters &parameters)
{
    const int width = parameters.pixels_per_line;
    const int lineBytes = parameters.bytes_per_line;
    // The number of lines comes from the bytes received rather than from parameters.lines, because
    // a hand scanner does not know its length; a partial last line is dropped.
    const int lines = lineBytes > 0 ? int(data.size() / lineBytes) : 0;
    const bool colour = parameters.format == SANE_FRAME_RGB;
    const int depth = parameters.depth;
    if (width <= 0 || lines <= 0)
        throw AppError(QStringLiteral("扫描仪没有送来图像"));
    QImage picture;
    if (depth == 1 && !colour) {
        picture = QImage(width, lines, QImage::Format_Mono);
        // In SANE's one-bit data a set bit is black, so index 0 is white and index 1 is black. The
        // bytes then go in unchanged, most significant bit first, as Format_Mono stores them.
        picture.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    } else {
        picture = QImage(width, lines, colour ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    }
    // A null image means the allocation failed, for a page too large for memory.
    if (picture.isNull())
        throw AppError(QStringLiteral("内存不足，无法接收扫描的页面"));
    // Samples on a line are three per pixel in colour, so 2480 pixels make 7440 samples.
    const int samples = colour ? 3 * width : width;
    for (int y = 0; y < lines; ++y) {
        const auto *from = reinterpret_cast<const uchar *>(data.constData()) + qsizetype(y) * lineBytes;
        uchar *to = picture.scanLine(y);
        // Copies no more than a SANE line holds and no more than a picture line needs, so a driver
        // that pads its lines or sends short ones is read only within each line.
        if (depth == 1)
            std::memcpy(to, from, std::min<int>((width + 7) / 8, lineBytes));
        else if (depth == 8)
            std::memcpy(to, from, std::min(samples, lineBytes));
        else { // 16 bits a sample, in the machine's order: the upper byte is enough for a page
            const auto *wide = reinterpret_cast<const quint16 *>(from);
            // Only as many samples as both lines hold; the upper byte of 0xABCD is 0xAB.
            for (int i = 0; i < samples && 2 * i + 1 < lineBytes; ++i)
                to[i] = uchar(wide[i] >> 8);
        }
    }
    return picture;
}

}

Scanner::Scanner(const QByteArray &name, const ScanSettings &settings)
    : m_source(settings.source)
{
    SANE_Handle handle = nullptr;
    const SANE_Status status = sane_open(name.constData(), &handle);
    if (status != SANE_STATUS_GOOD)
        throw failure(QStringLiteral("无法打开扫描仪"), status);
    // The handle is stored before apply so the option helpers can use it. If apply throws, the
    // destructor never runs, so the scanner is closed here before the error is passed on.
    m_handle = handle;
    try {
        apply(settings);
    } catch (...) {
        sane_close(handle);
        throw;
    }
}

Scanner::~Scanner()
{
    // A frame still running is cancelled before the handle is closed.
    sane_cancel(handleOf(m_handle));
    sane_close(handleOf(m_handle));
}

void Scanner::apply(const ScanSettings &settings)
{
    SANE_Handle handle = handleOf(m_handle);

    const QStringList feeders{QStringLiteral("ADF"), QStringLiteral("Feeder")};
    const QStringList sources = choicesOf(findOption(handle, SANE_NAME_SCAN_SOURCE));
    // For the feeder, the first choice naming ADF or Feeder but not Duplex is taken, and a duplex
    // one only when there is no other; no feeder at all is an error. From "Flatbed", "ADF Duplex"
    // and "ADF Front", "ADF Front" is taken.
    if (settings.source == Source::Feeder) {
        // One side of each sheet: a duplex feeder is taken only when it is all there is.
        std::optional<QString> feeder = choiceWith(sources, feeders, {QStringLiteral("Duplex")});
        if (!feeder)
            feeder = choiceWith(sources, feeders);
        if (!feeder)
            throw AppError(QStringLiteral("这台扫描仪没有自动进纸器，请选择平板"));
        setText(handle, SANE_NAME_SCAN_SOURCE, *feeder);
    } else if (!sources.isEmpty()) {
        std::optional<QString> flatbed = choiceWith(sources, {QStringLiteral("Flatbed"), QStringLiteral("Platen"),
                                                                   QStringLiteral("Document Table"), QStringLiteral("Normal")});
        if (!flatbed)
            flatbed = choiceWith(sources, {QString()}, feeders);
        if (!flatbed)
            throw AppError(QStringLiteral("这台扫描仪没有平板，请选择自动进纸器"));
        setText(handle, SANE_NAME_SCAN_SOURCE, *flatbed);
    }

    const QStringList modes = choicesOf(findOption(handle, SANE_NAME_SCAN_MODE));
    // The standard names first, as they stand; then a driver's own, never one that
    // dithers (a "grey" that is really dots of black).
    const QStringList dithered{QStringLiteral("Diffusion"), QStringLiteral("Halftone"), QStringLiteral("Dither")};
    // An exact match of the standard name, in any case, wins; otherwise the first choice
    // containing one of the words, skipping dithered ones.
    const auto modeFor = [&](const QString &standard, const QStringList &words) -> std::optional<QString> {
        for (const QString &choice : modes) {
            if (choice.compare(standard, Qt::CaseInsensitive) == 0)
                return choice;
        }
        return choiceWith(modes, words, dithered);
    };
    std::optional<QString> mode;
    switch (settings.colour) {
    case Colour::Colour:
        mode = modeFor(QStringLiteral(SANE_VALUE_SCAN_MODE_COLOR),
                       {QStringLiteral(SANE_VALUE_SCAN_MODE_COLOR), QStringLiteral("Colour")});
        break;
    case Colour::Grey:
        mode = modeFor(QStringLiteral(SANE_VALUE_SCAN_MODE_GRAY),
                       {QStringLiteral(SANE_VALUE_SCAN_MODE_GRAY), QStringLiteral("Grey")});
        break;
    case Colour::BlackWhite:
        mode = modeFor(QStringLiteral(SANE_VALUE_SCAN_MODE_LINEART),
                       {QStringLiteral(SANE_VALUE_SCAN_MODE_LINEART), QStringLiteral("Binary"), QStringLiteral("Black")});
        // A scanner with no black and white mode scans in grey, and the grey is thresholded in
        // next.
        if (!mode)
            mode = modeFor(QStringLiteral(SANE_VALUE_SCAN_MODE_GRAY),
                           {QStringLiteral(SANE_VALUE_SCAN_MODE_GRAY), QStringLiteral("Grey")});
        break;
    }
    // When no mode matches, the driver's current mode stays.
    if (mode)
        setText(handle, SANE_NAME_SCAN_MODE, *mode);

    // Eight bits a sample is enough for paper; one bit where black and white is wanted and
    // the scanner has no mode of its own for it. Otherwise the grey is made black and white here.
    const bool blackWhiteMode = settings.colour == Colour::BlackWhite && mode
        && !mode->contains(QStringLiteral(SANE_VALUE_SCAN_MODE_GRAY), Qt::CaseInsensitive)
        && !mode->contains(QStringLiteral("Grey"), Qt::CaseInsensitive);
    // blackWhiteMode is true only when black and white was asked for and the chosen mode is not a
    // grey one. In that mode the depth is left alone; otherwise 1 or 8 bits is set when the
    // depth's word list allows it.
    const Option depth = findOption(handle, SANE_NAME_BIT_DEPTH);
    if (!blackWhiteMode && depth.settable() && depth.descriptor->type == SANE_TYPE_INT) {
        const SANE_Word wanted = settings.colour == Colour::BlackWhite ? 1 : 8;
        if (allowsWord(depth, wanted))
            setWord(handle, depth, wanted);
        // Black and white scanned in a grey mode is thresholded here, unless the depth list offers
        // 1 bit, which pictureOf then receives as a mono picture.
        m_thresholdHere = settings.colour == Colour::BlackWhite && !allowsWord(depth, 1);
    } else {
        // Without a settable whole-number depth, thresholding is done here exactly when black and
        // white was asked for but the mode is grey or no mode was found.
        m_thresholdHere = settings.colour == Colour::BlackWhite && !blackWhiteMode;
    }

    // The wanted dpi is kept until the scanner reports another; next stamps it on each page.
    m_dpi = settings.dpi;
    const Option resolution = findOption(handle, SANE_NAME_SCAN_RESOLUTION);
    if (resolution.settable()
        && (resolution.descriptor->type == SANE_TYPE_INT || resolution.descriptor->type == SANE_TYPE_FIXED)) {
        // The nearest allowed value is set and then read back through a fresh lookup, because the
        // driver may have taken another value. Asking 600 of a list of 300 and 1200 gives 300, and
        // the pages carry 300.
        setWord(handle, resolution, wordOf(resolution, nearestAllowed(resolution, settings.dpi)));
        SANE_Word now = 0;
        if (sane_control_option(handle, findOption(handle, SANE_NAME_SCAN_RESOLUTION).index, SANE_ACTION_GET_VALUE, &now,
                                nullptr)
            == SANE_STATUS_GOOD)
            m_dpi = int(std::lround(numberOf(resolution, now)));
    }
}

// Sets one option by name from text: a string option as it is given, any other as the number
// parsed from the text (text that does not parse gives 0). An unknown name is an error, but
// setText silently skips a string option that is not settable.
void Scanner::setOption(const char *name, const QByteArray &value)
{
    SANE_Handle handle = handleOf(m_handle);
    const Option option = findOption(handle, name);
    if (!option.descriptor)
        throw AppError(QStringLiteral("扫描仪没有设置“%1”").arg(QLatin1String(name)));
    if (option.descriptor->type == SANE_TYPE_STRING)
        setText(handle, name, QString::fromUtf8(value));
    else
        setWord(handle, option, wordOf(option, value.toDouble()));
}

void Scanner::cancel()
{
    // Only the flag: the scanning thread stops the scanner itself at the next block it
    // reads, since not every driver takes a call from a second thread while one waits.
    m_cancelled = true;
}

Scanner::Outcome Scanner::next(QImage &page, const std::function<bool(int percent)> &going)
{
    // A flatbed gives exactly one page per Scanner: the second call ends the run.
    if (m_cancelled)
        return Outcome::Cancelled;
    if (m_source == Source::Flatbed && m_pages > 0)
        return Outcome::End;
    SANE_Handle handle = handleOf(m_handle);
    const SANE_Status status = sane_start(handle);
    if (status == SANE_STATUS_CANCELLED || m_cancelled)
        return Outcome::Cancelled;
    // An empty feeder before the first page is an error; after one or more pages it marks the end
    // of the stack.
    if (status == SANE_STATUS_NO_DOCS && m_pages > 0)
        return Outcome::End;
    if (status != SANE_STATUS_GOOD)
        throw failure(pageFailure(), status);
    bool cancelled = false;
    bool empty = false;
    QImage picture = read(going, cancelled, empty);
    if (cancelled || m_cancelled) {
        // A cancel seen during or after the read stops the frame here, on the scanning thread.
        sane_cancel(handle);
        return Outcome::Cancelled;
    }
    // Some drivers find the feeder empty only when the page is read.
    if (empty)
        return Outcome::End;
    ++m_pages;
    // ThresholdDither turns each pixel black or white by a fixed cut, with no dither dots.
    if (m_thresholdHere)
        picture = picture.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    // Qt stores resolution per metre: 300 dpi / 0.0254 is 11811.
    const int dotsPerMeter = int(std::lround(m_dpi / 0.0254));
    picture.setDotsPerMeterX(dotsPerMeter);
    picture.setDotsPerMeterY(dotsPerMeter);
    page = std::move(picture);
    return Outcome::Page;
}

QString Scanner::pageFailure() const
{
    return QStringLiteral("扫描第 %1 页时出错").arg(m_pages + 1);
}

QImage Scanner::read(const std::function<bool(int percent)> &going, bool &cancelled, bool &empty)
{
    SANE_Handle handle = handleOf(m_handle);
    SANE_Parameters parameters{};
    SANE_Status status = sane_get_parameters(handle, &parameters);
    if (status != SANE_STATUS_GOOD)
        throw failure(pageFailure(), status);
    if (parameters.format != SANE_FRAME_GRAY && parameters.format != SANE_FRAME_RGB)
        throw AppError(QStringLiteral("不支持这台扫描仪的分色扫描方式（请改用灰度或黑白）"));
    // Only single-frame grey or RGB images are read, at 1, 8 or 16 bits per sample; one-bit colour
    // and scanning in several passes are refused.
    const bool known = parameters.format == SANE_FRAME_GRAY || parameters.depth != 1;
    if (!known || !parameters.last_frame || (parameters.depth != 1 && parameters.depth != 8 && parameters.depth != 16))
        throw AppError(QStringLiteral("不支持这台扫描仪送来的图像格式（请改用灰度）"));
    // A scanner that does not know how long its page is (a hand scanner) says lines < 0.
    const qint64 expected = parameters.lines > 0 ? qint64(parameters.bytes_per_line) * parameters.lines : -1;
    // The page is also bounded as the picture it becomes (four bytes a pixel in colour),
    // so that it can be read back when the pages are made one file.
    const qint64 pictureBytes = parameters.lines > 0
        ? qint64(parameters.pixels_per_line) * parameters.lines * (parameters.format == SANE_FRAME_RGB ? 4 : 1)
        : 0;
    // Both bounds are checked before any byte is read. An A4 page at 600 dpi in colour, 4960 by
    // 7016 pixels, counts as about 139 million bytes as a picture. When the length is unknown,
    // only the running bound inside the loop applies.
    if (expected > MaxPageBytes || pictureBytes > MaxPageBytes)
        throw AppError(QStringLiteral("页面太大，请降低分辨率或改用灰度"));
    QByteArray data;
    // Reserved once when the length is known, so the buffer does not grow by repeated copying.
    if (expected > 0)
        data.reserve(expected);
    std::vector<char> chunk(256 * 1024);
    for (;;) {
        SANE_Int length = 0;
        // A call may return fewer bytes than the block holds; only length bytes are appended.
        status = sane_read(handle, reinterpret_cast<SANE_Byte *>(chunk.data()), SANE_Int(chunk.size()), &length);
        if (status == SANE_STATUS_EOF)
            break;
        // A cancel reported by the driver leaves no picture; next then calls sane_cancel.
        if (status == SANE_STATUS_CANCELLED) {
            cancelled = true;
            return {};
        }
        // An empty feeder found only at the read counts as the end, but only before any byte of
        // this page and after at least one page; otherwise it is an error.
        if (status == SANE_STATUS_NO_DOCS && data.isEmpty() && m_pages > 0) {
            empty = true;
            return {};
        }
        if (status != SANE_STATUS_GOOD)
            throw failure(pageFailure(), status);
        // The running total is bounded too, for a scanner whose length was unknown or that sends
        // more than it said.
        if (data.size() + length > MaxPageBytes)
            throw AppError(QStringLiteral("页面太大，请降低分辨率或改用灰度"));
        data.append(chunk.data(), length);
        // The percent is of the expected bytes, capped at 100, so 3 MB of 12 MB gives 25; it stays
        // 0 when the length is unknown. A false from going cancels just as 取消 does.
        const int percent = expected > 0 ? int(std::min<qint64>(100, data.size() * 100 / expected)) : 0;
        if (!going(percent) || m_cancelled) {
            cancelled = true;
            return {};
        }
    }
    return pictureOf(data, parameters);
}

}
