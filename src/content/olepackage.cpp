// Compound files through libgsf. This is the one file that includes libgsf (and so GLib): it must
// include no Qt header.

#include "content/olepackage.h"

#include <gsf/gsf-infile-impl.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-proxy.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>

#include <iconv.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace content::ole {

namespace {

constexpr std::size_t ChunkSize = 64 * 1024;

// The names and paths of a packed file, and its Unicode tail, are read from at most this many
// bytes: a damaged length can never make the reader allocate more.
constexpr std::size_t TextLimit = 64 * 1024;

// A compound file is at least its 512-byte header.
constexpr std::uint64_t MinimumCompoundSize = 512;

// {0003000C-0000-0000-C000-000000000046}, the Package class, as stored (first three fields
// little-endian).
constexpr guint8 PackageClassId[16] = {0x0c, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00,
                                       0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

constexpr char CompObjName[] = "\x01" "CompObj";
constexpr char NativeName[] = "\x01" "Ole10Native";
constexpr std::uint32_t EmbeddedFile = 3;
constexpr std::uint32_t CompObjUnicodeMarker = 0x71B239F4;

struct GObjectUnref {
    void operator()(void *object) const { g_object_unref(object); }
};
template <typename T>
using GRef = std::unique_ptr<T, GObjectUnref>;

class GErrorHolder
{
public:
    GErrorHolder() = default;
    GErrorHolder(const GErrorHolder &) = delete;
    GErrorHolder &operator=(const GErrorHolder &) = delete;
    ~GErrorHolder()
    {
        if (m_error)
            g_error_free(m_error);
    }

    GError **out() { return &m_error; }
    std::string message() const { return m_error && m_error->message ? m_error->message : "未知错误"; }

private:
    GError *m_error = nullptr;
};

std::string systemError(int code)
{
    return std::strerror(code);
}

// ---- Bytes and texts -------------------------------------------------------------------------

void putU16(std::string &out, std::uint16_t value)
{
    out += char(value & 0xff);
    out += char(value >> 8);
}

void putU32(std::string &out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out += char((value >> shift) & 0xff);
}

// Reads little-endian fields from bytes; every read fails rather than run past the end.
class Cursor
{
public:
    explicit Cursor(std::string_view bytes)
        : m_bytes(bytes)
    {
    }

    std::size_t position() const { return m_position; }

    std::optional<std::uint32_t> u32()
    {
        const auto bytes = take(4);
        if (!bytes)
            return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | std::uint8_t((*bytes)[i]);
        return value;
    }

    std::optional<std::string_view> take(std::uint64_t count)
    {
        if (count > m_bytes.size() - m_position)
            return std::nullopt;
        const auto bytes = m_bytes.substr(m_position, std::size_t(count));
        m_position += std::size_t(count);
        return bytes;
    }

    // A NUL-terminated string, without its NUL.
    std::optional<std::string_view> cString()
    {
        const auto end = m_bytes.find('\0', m_position);
        if (end == std::string_view::npos)
            return std::nullopt;
        const auto text = m_bytes.substr(m_position, end - m_position);
        m_position = end + 1;
        return text;
    }

private:
    std::string_view m_bytes;
    std::size_t m_position = 0;
};

// Converts text with iconv. A sequence that `from` does not hold or `to` cannot express becomes
// `replacement` (already in `to`), skipping `badUnit` input bytes. nullopt only when iconv lacks
// one of the encodings; `clean` tells whether nothing had to be replaced.
std::optional<std::string> convert(std::string_view text, const char *to, const char *from,
                                   std::string_view replacement, std::size_t badUnit, bool *clean = nullptr)
{
    iconv_t converter = iconv_open(to, from);
    if (converter == iconv_t(-1))
        return std::nullopt;
    if (clean)
        *clean = true;

    std::string out;
    char buffer[1024];
    char *in = const_cast<char *>(text.data());
    std::size_t inLeft = text.size();
    while (inLeft > 0) {
        char *outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t result = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, std::size_t(outPtr - buffer));
        if (result != std::size_t(-1) || errno == E2BIG)
            continue;
        // EILSEQ, or EINVAL for a sequence cut short by the end of the text.
        out += replacement;
        if (clean)
            *clean = false;
        const std::size_t skip = std::min(badUnit, inLeft);
        in += skip;
        inLeft -= skip;
    }
    char *outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    iconv(converter, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, std::size_t(outPtr - buffer));
    iconv_close(converter);
    return out;
}

// The ANSI texts of a packed file are GB18030, which holds every character; a byte sequence that
// is not UTF-8 becomes '?'.
std::string toAnsi(std::string_view utf8)
{
    auto ansi = convert(utf8, "GB18030", "UTF-8", "?", 1);
    if (!ansi)
        throw std::runtime_error("系统缺少 GB18030 字符集转换，无法写入文件名。");
    return *ansi;
}

std::string toUtf16(std::string_view utf8)
{
    auto utf16 = convert(utf8, "UTF-16LE", "UTF-8", std::string_view("?\0", 2), 1);
    if (!utf16)
        throw std::runtime_error("系统缺少 UTF-16 字符集转换，无法写入文件名。");
    return *utf16;
}

std::string fromAnsi(std::string_view ansi)
{
    return convert(ansi, "UTF-8", "GB18030", "?", 1).value_or(std::string());
}

// The text of UTF-16LE bytes when it is a sane name: well formed, trailing NULs dropped, no
// control characters, not empty.
std::optional<std::string> saneUtf16(std::string_view utf16)
{
    bool clean = false;
    auto text = convert(utf16, "UTF-8", "UTF-16LE", "?", 2, &clean);
    if (!text || !clean)
        return std::nullopt;
    while (!text->empty() && text->back() == '\0')
        text->pop_back();
    const bool control = std::any_of(text->begin(), text->end(), [](char c) { return std::uint8_t(c) < 0x20; });
    if (text->empty() || control)
        return std::nullopt;
    return text;
}

// The last component of a Windows or POSIX path: a packed name is used as a file name.
std::string baseName(const std::string &path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string lengthPrefixedAnsi(std::string_view text)
{
    std::string out;
    putU32(out, std::uint32_t(text.size() + 1));
    out += text;
    out += '\0';
    return out;
}

// \x01CompObj: header (version 0x0A03, the Package class), user type "OLE Package", no
// clipboard format, program id "Package", then the Unicode marker and three empty Unicode
// strings. Nothing here reads it back; other programs look at it to name the object.
std::string compObjStream()
{
    std::string out;
    putU16(out, 1);
    putU16(out, 0xFFFE);
    putU32(out, 0x00000A03);
    putU32(out, 0xFFFFFFFF);
    out.append(reinterpret_cast<const char *>(PackageClassId), sizeof PackageClassId);
    out += lengthPrefixedAnsi("OLE Package");
    putU32(out, 0);
    out += lengthPrefixedAnsi("Package");
    putU32(out, CompObjUnicodeMarker);
    putU32(out, 0);
    putU32(out, 0);
    putU32(out, 0);
    return out;
}

// ---- Writing ----------------------------------------------------------------------------------

// A compound file being written. libgsf writes to a temporary file beside the target and renames
// it on a clean close; anything short of commit() marks the sink failed, so that the temporary
// file is deleted and the target left as it was.
class CompoundWriter
{
public:
    explicit CompoundWriter(const std::string &path)
        : m_path(path)
    {
        GErrorHolder error;
        m_sink.reset(gsf_output_stdio_new(path.c_str(), error.out()));
        if (!m_sink)
            throw std::runtime_error("无法写入文件“" + path + "”：" + error.message());
        m_storage.reset(gsf_outfile_msole_new(m_sink.get()));
        if (!m_storage) {
            abort();
            throw std::runtime_error("无法写入文件“" + path + "”");
        }
    }

    CompoundWriter(const CompoundWriter &) = delete;
    CompoundWriter &operator=(const CompoundWriter &) = delete;

    ~CompoundWriter()
    {
        if (!m_committed)
            abort();
    }

    void setPackageClass()
    {
        if (!gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(m_storage.get()), PackageClassId))
            fail();
    }

    void beginStream(const char *name)
    {
        m_stream.reset(gsf_outfile_new_child(m_storage.get(), name, FALSE));
        if (!m_stream)
            fail();
    }

    void write(const void *data, std::size_t size)
    {
        if (size > 0 && !gsf_output_write(m_stream.get(), size, static_cast<const guint8 *>(data)))
            fail();
    }

    void write(std::string_view bytes) { write(bytes.data(), bytes.size()); }

    void endStream()
    {
        const bool closed = gsf_output_close(m_stream.get());
        m_stream.reset();
        if (!closed)
            fail();
    }

    void commit()
    {
        if (!gsf_output_close(GSF_OUTPUT(m_storage.get())))
            fail();
        m_storage.reset();
        if (!gsf_output_is_closed(m_sink.get()) && !gsf_output_close(m_sink.get()))
            fail();
        m_committed = true;
    }

private:
    void abort()
    {
        gsf_output_set_error(m_sink.get(), 0, "aborted");
        if (m_stream && !gsf_output_is_closed(m_stream.get()))
            gsf_output_close(m_stream.get());
        m_stream.reset();
        if (m_storage && !gsf_output_is_closed(GSF_OUTPUT(m_storage.get())))
            gsf_output_close(GSF_OUTPUT(m_storage.get()));
        m_storage.reset();
        if (!gsf_output_is_closed(m_sink.get()))
            gsf_output_close(m_sink.get());
    }

    [[noreturn]] void fail()
    {
        const GError *error = m_sink ? gsf_output_error(m_sink.get()) : nullptr;
        if (!error && m_stream)
            error = gsf_output_error(m_stream.get());
        const std::string reason = error && error->message ? error->message : "写入失败";
        throw std::runtime_error("无法写入文件“" + m_path + "”：" + reason);
    }

    std::string m_path;
    GRef<GsfOutput> m_sink;
    GRef<GsfOutfile> m_storage;
    GRef<GsfOutput> m_stream;
    bool m_committed = false;
};

struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// ---- Reading ----------------------------------------------------------------------------------

// The file a payload is copied to. Anything short of commit() deletes it.
class ExtractFile
{
public:
    explicit ExtractFile(const std::string &path)
        : m_path(path)
        , m_file(std::fopen(path.c_str(), "wb"))
    {
        if (!m_file)
            throw std::runtime_error("无法写入文件“" + path + "”：" + systemError(errno));
    }

    ExtractFile(const ExtractFile &) = delete;
    ExtractFile &operator=(const ExtractFile &) = delete;

    ~ExtractFile()
    {
        if (m_file) {
            m_file.reset();
            std::remove(m_path.c_str());
        }
    }

    void write(const void *data, std::size_t size)
    {
        if (std::fwrite(data, 1, size, m_file.get()) != size)
            fail(errno);
        m_size += size;
    }

    std::uint64_t commit()
    {
        const bool flushed = std::fflush(m_file.get()) == 0;
        const int code = errno;
        const bool closed = std::fclose(m_file.release()) == 0;
        if (!flushed || !closed) {
            std::remove(m_path.c_str());
            throw std::runtime_error("无法写入文件“" + m_path + "”：" + systemError(flushed ? errno : code));
        }
        return m_size;
    }

private:
    [[noreturn]] void fail(int code)
    {
        throw std::runtime_error("无法写入文件“" + m_path + "”：" + systemError(code));
    }

    std::string m_path;
    FileHandle m_file;
    std::uint64_t m_size = 0;
};

// Copies `count` bytes from the input's position on; false when the input cannot give them.
bool copyInput(GsfInput *input, std::uint64_t count, ExtractFile &out)
{
    std::unique_ptr<guint8[]> buffer(new guint8[ChunkSize]);
    while (count > 0) {
        const std::size_t chunk = std::size_t(std::min<std::uint64_t>(count, ChunkSize));
        if (!gsf_input_read(input, chunk, buffer.get()))
            return false;
        out.write(buffer.get(), chunk);
        count -= chunk;
    }
    return true;
}

// Copies the whole of an input to extractPath; nullopt when the input falls short.
std::optional<std::uint64_t> extractWhole(GsfInput *input, const std::string &extractPath)
{
    if (gsf_input_seek(input, 0, G_SEEK_SET))
        return std::nullopt;
    ExtractFile out(extractPath);
    if (!copyInput(input, std::uint64_t(gsf_input_size(input)), out))
        return std::nullopt;
    return out.commit();
}

bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return g_ascii_tolower(x) == g_ascii_tolower(y);
           });
}

// The stream of the root storage with this name (compared as compound files do, ignoring case).
GRef<GsfInput> findStream(GsfInfile *storage, std::string_view name)
{
    const int count = gsf_infile_num_children(storage);
    for (int i = 0; i < count; ++i) {
        const char *childName = gsf_infile_name_by_index(storage, i);
        if (!childName || !sameName(childName, name))
            continue;
        // gsf_infile_child_by_index() logs a damaged child as a warning outside libgsf's log
        // domains; the class's own function hands the error back instead.
        GErrorHolder error;
        GRef<GsfInput> child(GSF_INFILE_CLASS(G_OBJECT_GET_CLASS(storage))->child_by_index(storage, i, error.out()));
        // Storages have children (zero or more); streams answer -1.
        if (child && GSF_IS_INFILE(child.get()) && gsf_infile_num_children(GSF_INFILE(child.get())) >= 0)
            continue;
        if (child)
            return child;
    }
    return nullptr;
}

// Texts of the Unicode tail that follows the packed bytes.
struct UnicodeTail {
    std::optional<std::string> label;
    std::optional<std::string> path;
};

UnicodeTail readUnicodeTail(GsfInput *stream, std::uint64_t tailStart)
{
    UnicodeTail tail;
    const std::uint64_t streamSize = std::uint64_t(gsf_input_size(stream));
    if (tailStart >= streamSize)
        return tail;
    std::string bytes(std::size_t(std::min<std::uint64_t>(streamSize - tailStart, TextLimit)), '\0');
    if (gsf_input_seek(stream, gsf_off_t(tailStart), G_SEEK_SET)
        || !gsf_input_read(stream, bytes.size(), reinterpret_cast<guint8 *>(bytes.data())))
        return tail;

    Cursor cursor(bytes);
    auto utf16 = [&cursor]() -> std::optional<std::string_view> {
        const auto count = cursor.u32();
        return count ? cursor.take(2 * std::uint64_t(*count)) : std::nullopt;
    };
    if (!utf16())  // the temporary path, unused
        return tail;
    if (const auto label = utf16())
        tail.label = saneUtf16(*label);
    else
        return tail;
    if (const auto path = utf16())
        tail.path = saneUtf16(*path);
    return tail;
}

// \x01Ole10Native:
//   u32 size of what follows | u16 2 | label\0 | original path\0 | u32 3 (embedded)
//   | u32 n + temporary path (n bytes, NUL included) | u32 size + the file's bytes
//   | Unicode tail: u32 count + UTF-16LE, for the temporary path, the label, the original path
// ANSI texts are GB18030. Every length is checked against the stream before anything is copied.
std::optional<Payload> readPackedFile(GsfInput *stream, const std::string &extractPath)
{
    const std::uint64_t streamSize = std::uint64_t(gsf_input_size(stream));
    if (streamSize < 4)
        return std::nullopt;
    std::string head(std::size_t(std::min<std::uint64_t>(streamSize, TextLimit)), '\0');
    if (!gsf_input_read(stream, head.size(), reinterpret_cast<guint8 *>(head.data())))
        return std::nullopt;

    Cursor cursor(head);
    // The leading size covers the rest of the stream (writePackage counts the Unicode tail in).
    // It is only held to what the stream holds: the fields below are checked one by one.
    const auto total = cursor.u32();
    if (!total || *total > streamSize - 4)
        return std::nullopt;
    cursor.take(2);  // a flags word (2); nothing below depends on it
    const auto label = cursor.cString();
    const auto path = cursor.cString();
    const auto type = cursor.u32();
    if (!label || !path || type != EmbeddedFile)
        return std::nullopt;
    const auto tempLength = cursor.u32();
    if (!tempLength || !cursor.take(*tempLength))
        return std::nullopt;
    const auto dataSize = cursor.u32();
    if (!dataSize)
        return std::nullopt;
    const std::uint64_t dataStart = cursor.position();
    if (dataStart > streamSize || *dataSize > streamSize - dataStart)
        return std::nullopt;

    const UnicodeTail tail = readUnicodeTail(stream, dataStart + *dataSize);
    std::string name;
    if (tail.label)
        name = baseName(*tail.label);
    if (name.empty())
        name = baseName(fromAnsi(*label));
    if (name.empty() && tail.path)
        name = baseName(*tail.path);
    if (name.empty())
        name = baseName(fromAnsi(*path));

    if (gsf_input_seek(stream, gsf_off_t(dataStart), G_SEEK_SET))
        return std::nullopt;
    ExtractFile out(extractPath);
    if (!copyInput(stream, *dataSize, out))
        return std::nullopt;
    Payload payload;
    payload.kind = Payload::Kind::PackedFile;
    payload.name = name;
    payload.size = out.commit();
    return payload;
}

// libgsf also reports damaged input on the GLib log (as warnings and failed assertions) before it
// returns its error. Damaged rows are expected here and come back as Unknown: drop those messages.
void quietLibgsf()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const auto levels = GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE);
        for (const char *domain : {"libgsf", "libgsf:msole"})
            g_log_set_handler(domain, levels, [](const gchar *, GLogLevelFlags, const gchar *, gpointer) {}, nullptr);
    });
}

Payload unknown(const std::string &extractPath)
{
    std::error_code error;
    if (!std::filesystem::is_directory(extractPath, error))
        std::filesystem::remove(extractPath, error);
    return Payload();
}

// Streams that make a storage a whole Office 97 document; the first one found decides.
struct StreamKind {
    std::string_view name;
    Payload::Kind kind;
};
constexpr StreamKind WholeDocumentStreams[] = {
    {"WordDocument", Payload::Kind::Word97},
    {"Workbook", Payload::Kind::Excel97},
    {"Book", Payload::Kind::Excel97},
    {"PowerPoint Document", Payload::Kind::PowerPoint97},
};

}  // namespace

void writePackage(const std::string &sourcePath, const std::string &displayName, const std::string &compoundPath,
                  std::uint64_t maxBytes)
{
    FileHandle source(std::fopen(sourcePath.c_str(), "rb"));
    struct stat info {};
    if (!source || fstat(fileno(source.get()), &info) != 0)
        throw std::runtime_error("无法读取文件“" + sourcePath + "”：" + systemError(errno));
    if (!S_ISREG(info.st_mode))
        throw std::runtime_error("无法读取文件“" + sourcePath + "”：不是普通文件");
    const std::uint64_t dataSize = std::min(std::uint64_t(info.st_size), maxBytes);

    // The packager's own fields: the name serves as label, original path and temporary path,
    // so that no folder of this computer is written into the document.
    const std::string ansi = toAnsi(displayName);
    const std::string utf16 = toUtf16(displayName);
    std::string tail;
    for (int i = 0; i < 3; ++i) {
        putU32(tail, std::uint32_t(utf16.size() / 2));
        tail += utf16;
    }
    const std::uint64_t headSize = 2 + (ansi.size() + 1) * 2 + 4 + 4 + (ansi.size() + 1) + 4;
    const std::uint64_t total = headSize + dataSize + tail.size();
    if (total > std::numeric_limits<std::uint32_t>::max())
        throw std::runtime_error("文件“" + sourcePath + "”太大，无法作为对象保存（不能超过 4 GB）。");

    std::string head;
    putU32(head, std::uint32_t(total));
    putU16(head, 2);
    head += ansi;
    head += '\0';
    head += ansi;
    head += '\0';
    putU32(head, EmbeddedFile);
    putU32(head, std::uint32_t(ansi.size() + 1));
    head += ansi;
    head += '\0';
    putU32(head, std::uint32_t(dataSize));

    CompoundWriter writer(compoundPath);
    writer.setPackageClass();
    writer.beginStream(CompObjName);
    writer.write(compObjStream());
    writer.endStream();

    writer.beginStream(NativeName);
    writer.write(head);
    std::unique_ptr<char[]> buffer(new char[ChunkSize]);
    std::uint64_t left = dataSize;
    while (left > 0) {
        const std::size_t chunk = std::size_t(std::min<std::uint64_t>(left, ChunkSize));
        if (std::fread(buffer.get(), 1, chunk, source.get()) != chunk) {
            const std::string reason = std::ferror(source.get()) ? systemError(errno) : "文件在保存时变短了";
            throw std::runtime_error("读取文件“" + sourcePath + "”时出错：" + reason);
        }
        writer.write(buffer.get(), chunk);
        left -= chunk;
    }
    writer.write(tail);
    writer.endStream();
    writer.commit();
}

Payload readPackage(const std::string &path, std::uint64_t offset, std::uint64_t length, const std::string &extractPath)
{
    if (length < MinimumCompoundSize)
        return unknown(extractPath);
    quietLibgsf();

    GErrorHolder openError;
    GRef<GsfInput> file(gsf_input_stdio_new(path.c_str(), openError.out()));
    if (!file)
        return unknown(extractPath);
    // libgsf complains aloud about a section outside its source: check first.
    const std::uint64_t fileSize = std::uint64_t(gsf_input_size(file.get()));
    if (offset > fileSize || length > fileSize - offset)
        return unknown(extractPath);
    GRef<GsfInput> section(gsf_input_proxy_new_section(file.get(), gsf_off_t(offset), gsf_off_t(length)));
    if (!section)
        return unknown(extractPath);

    GErrorHolder parseError;
    GRef<GsfInfile> storage(gsf_infile_msole_new(section.get(), parseError.out()));
    if (!storage)
        return unknown(extractPath);

    if (GRef<GsfInput> native = findStream(storage.get(), NativeName)) {
        if (auto payload = readPackedFile(native.get(), extractPath))
            return *payload;
    }
    if (GRef<GsfInput> contents = findStream(storage.get(), "CONTENTS")) {
        if (const auto size = extractWhole(contents.get(), extractPath)) {
            Payload payload;
            payload.kind = Payload::Kind::ContentsStream;
            payload.size = *size;
            return payload;
        }
    }
    for (const StreamKind &document : WholeDocumentStreams) {
        if (!findStream(storage.get(), document.name))
            continue;
        // The document is the compound file itself; read it through the section, not the parser.
        storage.reset();
        if (const auto size = extractWhole(section.get(), extractPath)) {
            Payload payload;
            payload.kind = document.kind;
            payload.size = *size;
            return payload;
        }
        break;
    }
    return unknown(extractPath);
}

}  // namespace content::ole
