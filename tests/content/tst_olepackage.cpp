// Embedded objects as compound files: the package layout written and read back from inside a
// larger file, the storages other programs write, and damaged rows, which must give Unknown.

#include "compoundfile.h"
#include "content/olepackage.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <optional>
#include <stdexcept>

using content::ole::Payload;
using Kind = content::ole::Payload::Kind;

Q_DECLARE_METATYPE(content::ole::Payload::Kind)

namespace {

// Converts the path with QFile's own file-name encoding and returns it as the std::string the
// package functions take, so a path with Chinese characters reaches them in the form QFile would
// open.
std::string local(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

// Returns an empty array when the file cannot be opened, so a missing extract file compares equal
// to an empty one; the exists-or-empty checks in otherStorages and damaged rely on that.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// On failure QVERIFY2 and QCOMPARE return from this helper only; the calling test goes on, but
// QTest has already recorded it as failed.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A fixed seed gives the same bytes on every run. For example, chineseName and
// chineseNameInsideRow both use seed 1 and pack identical 300-byte data. A size of 0 gives an
// empty array.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

// Little-endian, low byte first: 0x1234 gives the bytes 34 12.
QByteArray le16(quint16 value)
{
    return QByteArray(1, char(value & 0xff)) + char(value >> 8);
}

// Built from two 16-bit halves, low half first: 0x01020304 gives 04 03 02 01.
QByteArray le32(quint32 value)
{
    return le16(quint16(value & 0xffff)) + le16(quint16(value >> 16));
}

// A 32-bit count of UTF-16 code units, then the units. QString::size counts units, so a character
// outside the Basic Multilingual Plane counts as 2 and writes both surrogates.
QByteArray utf16Field(const QString &text)
{
    QByteArray bytes = le32(quint32(text.size()));
    for (QChar c : text)
        bytes += le16(c.unicode());
    return bytes;
}

// The Unicode tail of a packed stream: temporary path, label, original path.
QByteArray unicodeTail(const QString &temp, const QString &label, const QString &path)
{
    return utf16Field(temp) + utf16Field(label) + utf16Field(path);
}

// A \x01Ole10Native stream as the packager lays it out; the size fields can be made to lie.
class Native
{
public:
    // Each setter replaces only its own field and returns *this, so a row is built in one chain
    // such as Native().label(x).tail(y).bytes().
    Native &label(const QByteArray &bytes) { m_label = bytes; return *this; }
    Native &path(const QByteArray &bytes) { m_path = bytes; return *this; }
    Native &type(quint32 value) { m_type = value; return *this; }
    Native &tempPath(const QByteArray &bytes) { m_tempPath = bytes; return *this; }
    Native &data(const QByteArray &bytes) { m_data = bytes; return *this; }
    Native &tail(const QByteArray &bytes) { m_tail = bytes; return *this; }
    Native &totalDelta(qint64 delta) { m_totalDelta = delta; return *this; }
    Native &dataSize(quint32 size) { m_dataSize = size; return *this; }
    Native &tempLength(quint32 length) { m_tempLength = length; return *this; }

    // Trace with the defaults: 2-byte marker, "a.txt" and NUL (6), path (6), type (4), temp length
    // (4), temp path and NUL (6), data size (4), "hello" (5) and an empty tail. The body is 37
    // bytes, so the stream starts with le32(37).
    QByteArray bytes() const
    {
        QByteArray body = le16(2) + m_label + '\0' + m_path + '\0' + le32(m_type);
        // The temp-path length counts the path plus its NUL (6 for "a.txt") unless tempLength sets
        // a value that need not match.
        body += le32(m_tempLength.value_or(quint32(m_tempPath.size() + 1))) + m_tempPath + '\0';
        // The data size is the real data length (5 for "hello") unless dataSize forces another
        // value.
        body += le32(m_dataSize.value_or(quint32(m_data.size()))) + m_data + m_tail;
        // The leading total counts the body but not itself. totalDelta shifts it, so totalDelta(1)
        // writes 38 before a 37-byte body.
        return le32(quint32(body.size() + m_totalDelta)) + body;
    }

private:
    // The defaults make a well-formed embedded a.txt holding "hello", which nameFromNative expects
    // every row to extract.
    QByteArray m_label = "a.txt";
    QByteArray m_path = "a.txt";
    // The default type; damaged's linkedNotEmbedded row changes it to 1 and expects Unknown.
    quint32 m_type = 3;
    QByteArray m_tempPath = "a.txt";
    QByteArray m_data = "hello";
    QByteArray m_tail;
    qint64 m_totalDelta = 0;
    // Left unset, the field is derived from the real bytes; once set, the given value is written
    // whatever follows.
    std::optional<quint32> m_dataSize;
    std::optional<quint32> m_tempLength;
};

// {0003000C-0000-0000-C000-000000000046} as stored.
const QByteArray PackageClassId = QByteArray::fromHex("0c00030000000000c000000000000046");

}  // namespace

// Every test writes into the one temporary directory under fixed names such as row.bin and
// extract.bin. Each test therefore rewrites a file before it reads it.
class TestOlePackage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void packageLayout();
    void nameFromNative_data();
    void nameFromNative();
    void otherStorages_data();
    void otherStorages();
    void damaged_data();
    void damaged();
    void writeFailure_data();
    void writeFailure();
    void extractFailure();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // A compound file of the given streams, as another program might have written it.
    QByteArray storage(const std::vector<std::pair<std::string, std::string>> &streams) const;
    // Writes the data to package-source, then has writePackage build package.cfb from it and
    // returns those bytes. Each call overwrites both files.
    QByteArray package(const QString &name, const QByteArray &data) const;

    // Created when the test object is constructed; initTestCase checks that the directory exists
    // before any test uses it.
    QTemporaryDir m_dir;
};

// Every call overwrites storage.cfb, so callers keep the returned bytes rather than the file.
// damaged_data builds several compound files in a row this way.
QByteArray TestOlePackage::storage(const std::vector<std::pair<std::string, std::string>> &streams) const
{
    const QString compound = path(QStringLiteral("storage.cfb"));
    fixtures::writeStorage(local(compound), streams);
    return readAll(compound);
}

QByteArray TestOlePackage::package(const QString &name, const QByteArray &data) const
{
    const QString source = path(QStringLiteral("package-source"));
    const QString compound = path(QStringLiteral("package.cfb"));
    writeAll(source, data);
    content::ole::writePackage(local(source), name.toStdString(), local(compound));
    return readAll(compound);
}

void TestOlePackage::initTestCase()
{
    // A failure here stops the run before any test writes into a directory that does not exist.
    QVERIFY(m_dir.isValid());
}

void TestOlePackage::roundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    // The random bytes put before and after the compound file make readPackage work from an offset
    // inside a larger file.
    QTest::addColumn<int>("junkBefore");
    QTest::addColumn<int>("junkAfter");

    const QString chinese = QStringLiteral("报告（终稿）.docx");
    QTest::newRow("chineseName") << chinese << randomBytes(300, 1) << 0 << 0;
    QTest::newRow("chineseNameInsideRow") << chinese << randomBytes(300, 1) << 12 << 37;
    // A zero-byte file at offset 12 must still read as PackedFile, with size 0 and an empty
    // extract.
    QTest::newRow("emptyFile") << QStringLiteral("空.txt") << QByteArray() << 12 << 0;
    // Beyond the mini stream's 4 KiB, and more than one 64 KiB chunk, not a multiple of either.
    QTest::newRow("regularSectors") << QStringLiteral("data.zip") << randomBytes(150001, 2) << 12 << 5;
    // Outside the Basic Multilingual Plane: four GB18030 bytes, a surrogate pair in UTF-16.
    QTest::newRow("supplementaryCharacter") << QStringLiteral("𠮷野家.txt") << QByteArray("x") << 0 << 0;
}

void TestOlePackage::roundTrip()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    QFETCH(int, junkBefore);
    QFETCH(int, junkAfter);

    const QByteArray compound = package(name, data);
    const QString row = path(QStringLiteral("row.bin"));
    // Seeds 3 and 4 differ from the seeds of the data, so the junk does not repeat the payload
    // bytes.
    writeAll(row, randomBytes(junkBefore, 3) + compound + randomBytes(junkAfter, 4));
    const QString extract = path(QStringLiteral("extract.bin"));

    // The offset skips the leading junk and the length covers the compound file alone, so the
    // trailing junk lies outside the section.
    const Payload payload = content::ole::readPackage(local(row), quint64(junkBefore), quint64(compound.size()),
                                                      local(extract));

    QCOMPARE(payload.kind, Kind::PackedFile);
    QCOMPARE(QString::fromStdString(payload.name), name);
    QCOMPARE(payload.size, quint64(data.size()));
    QCOMPARE(readAll(extract), data);
}

// Other programs read what is written: the packed stream byte for byte (libgsf stores a stream
// in one run, so it shows whole in the file), the CompObj header and the root's class.
void TestOlePackage::packageLayout()
{
    const QByteArray data = "payload bytes";
    const QByteArray compound = package(QStringLiteral("报告.txt"), data);

    // The same ANSI bytes fill the label, path and temp path, while the Unicode tail holds the
    // QString name three times.
    const QByteArray ansi = QByteArray::fromHex("b1a8b8e6") + ".txt";
    const QString name = QStringLiteral("报告.txt");
    const QByteArray expected =
        Native().label(ansi).path(ansi).tempPath(ansi).data(data).tail(unicodeTail(name, name, name)).bytes();
    // Only checks that the stream appears as one contiguous run somewhere in the file, not where.
    QVERIFY(compound.contains(expected));

    // Compared as one byte run: a header, the class id, then length-prefixed strings whose lengths
    // include the closing NUL (12 for the 11 characters of "OLE Package", 8 for "Package").
    const QByteArray compObj = QByteArray::fromHex("0100feff030a0000ffffffff") + PackageClassId
        + le32(12) + QByteArray("OLE Package", 12) + le32(0) + le32(8) + QByteArray("Package", 8)
        + le32(0x71B239F4) + le32(0) + le32(0) + le32(0);
    QVERIFY(compound.contains(compObj));

    // Directory entry names are stored as UTF-16LE, so the 10 characters take 20 bytes; finding
    // them locates the root entry.
    const QByteArray rootName = QByteArray("R\0o\0o\0t\0 \0E\0n\0t\0r\0y\0", 20);
    const qsizetype root = compound.indexOf(rootName);
    QVERIFY(root >= 0);
    // The class id is the 16 bytes 0x50 from the start of the entry's name, where a compound-file
    // directory entry keeps it.
    QCOMPARE(compound.mid(root + 0x50, 16).toHex(), PackageClassId.toHex());
}

void TestOlePackage::nameFromNative_data()
{
    QTest::addColumn<QByteArray>("native");
    QTest::addColumn<QString>("name");

    const QByteArray gbReport = QByteArray::fromHex("b1a8b8e6") + ".txt";  // 报告.txt
    const QString report = QStringLiteral("报告.txt");

    QTest::newRow("ansiOnly") << Native().label(gbReport).bytes() << report;
    QTest::newRow("unicodePreferred")
        << Native().label("old.txt").tail(unicodeTail(report, report, report)).bytes() << report;
    // The temp field is well formed, but the label's count claims 0x7fffffff units with only 2
    // bytes after it, so the name must come from the ANSI label.
    QTest::newRow("unicodeCountPastEnd")
        << Native().label(gbReport).tail(utf16Field(QStringLiteral("t")) + le32(0x7fffffff) + "ab").bytes()
        << report;
    // One high surrogate with no partner is not valid UTF-16, so again the ANSI label must win.
    QTest::newRow("unicodeLoneSurrogate")
        << Native().label(gbReport).tail(utf16Field(QStringLiteral("t")) + le32(1) + le16(0xd800)).bytes()
        << report;
    // Empty Unicode strings give no name, so the ANSI label is used.
    QTest::newRow("unicodeEmptyLabel")
        << Native().label(gbReport).tail(unicodeTail(QString(), QString(), QString())).bytes() << report;
    // Only the part after the last backslash is kept as the name.
    QTest::newRow("folderInLabel") << Native().label("C:\\Docs\\" + gbReport).bytes() << report;
    // With an empty label the path supplies the name, with its folder removed as well.
    QTest::newRow("emptyLabelTakesPath") << Native().label("").path("C:\\Docs\\" + gbReport).bytes() << report;
}

void TestOlePackage::nameFromNative()
{
    QFETCH(QByteArray, native);
    QFETCH(QString, name);

    // The stream name starts with byte 0x01, as in a real package.
    const QByteArray compound = storage({{"\x01Ole10Native", native.toStdString()}});
    const QString row = path(QStringLiteral("row.bin"));
    writeAll(row, compound);
    const QString extract = path(QStringLiteral("extract.bin"));

    const Payload payload = content::ole::readPackage(local(row), 0, quint64(compound.size()), local(extract));

    QCOMPARE(payload.kind, Kind::PackedFile);
    QCOMPARE(QString::fromStdString(payload.name), name);
    QCOMPARE(readAll(extract), QByteArray("hello"));
}

void TestOlePackage::otherStorages_data()
{
    // The loop in otherStorages takes the entries in pairs and ignores an odd last entry.
    QTest::addColumn<QByteArrayList>("streams");  // name, bytes, name, bytes...
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QByteArray>("contents");  // empty: the whole compound file is expected

    const QByteArray pdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    QTest::newRow("contents") << QByteArrayList{"CONTENTS", pdf} << Kind::ContentsStream << pdf;
    QTest::newRow("contentsOtherCase") << QByteArrayList{"Contents", pdf} << Kind::ContentsStream << pdf;
    const QByteArray image = randomBytes(9000, 5);
    // At 9000 bytes the CONTENTS stream is beyond the 4 KiB mini-stream limit, and a CompObj
    // stream sits beside it.
    QTest::newRow("contentsRegularSectors") << QByteArrayList{"\x01" "CompObj", "x", "CONTENTS", image}
                                            << Kind::ContentsStream << image;
    // An empty contents column means the extract must be the whole compound file, for example a
    // Word 97 storage kept as a document.
    QTest::newRow("word") << QByteArrayList{"WordDocument", randomBytes(700, 6), "1Table", "t"} << Kind::Word97
                          << QByteArray();
    QTest::newRow("excelWorkbook") << QByteArrayList{"Workbook", "w"} << Kind::Excel97 << QByteArray();
    QTest::newRow("excelBook") << QByteArrayList{"Book", "b"} << Kind::Excel97 << QByteArray();
    QTest::newRow("powerPoint") << QByteArrayList{"PowerPoint Document", "p", "Current User", "u"}
                                << Kind::PowerPoint97 << QByteArray();
    QTest::newRow("otherStreams") << QByteArrayList{"Foo", "f", "Bar", "b"} << Kind::Unknown << QByteArray();
    QTest::newRow("noStreams") << QByteArrayList{} << Kind::Unknown << QByteArray();
}

void TestOlePackage::otherStorages()
{
    QFETCH(QByteArrayList, streams);
    QFETCH(Kind, kind);
    QFETCH(QByteArray, contents);

    std::vector<std::pair<std::string, std::string>> named;
    for (qsizetype i = 0; i + 1 < streams.size(); i += 2)
        named.emplace_back(streams[i].toStdString(), streams[i + 1].toStdString());
    const QByteArray compound = storage(named);
    const QString row = path(QStringLiteral("row.bin"));
    // "0123456789ab" is 12 bytes, matching the offset passed to readPackage; "trail" lies past the
    // given length.
    writeAll(row, "0123456789ab" + compound + "trail");
    const QString extract = path(QStringLiteral("extract.bin"));

    const Payload payload = content::ole::readPackage(local(row), 12, quint64(compound.size()), local(extract));

    QCOMPARE(payload.kind, kind);
    // Only a packed file carries a name; every other kind leaves it empty.
    QVERIFY(payload.name.empty());
    if (kind == Kind::Unknown) {
        // An Unknown result may leave no extract file, or an empty one, but never content.
        QVERIFY(!QFile::exists(extract) || readAll(extract).isEmpty());
        return;
    }
    const QByteArray expected = contents.isEmpty() ? compound : contents;
    QCOMPARE(readAll(extract), expected);
    QCOMPARE(payload.size, quint64(expected.size()));
}

void TestOlePackage::damaged_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<qint64>("length");

    // A valid package built once per data pass; the cut, past-end and short rows all start from
    // it.
    const QByteArray good = package(QStringLiteral("报告.txt"), randomBytes(10000, 7));
    const QByteArray signature = QByteArray::fromHex("d0cf11e0a1b11ae1");

    QTest::newRow("randomBytes") << randomBytes(4096, 8) << 0LL << 4096LL;
    // The compound-file signature is correct, but the rest is random, so the header alone must not
    // be trusted.
    QTest::newRow("randomAfterSignature") << signature + randomBytes(4088, 9) << 0LL << 4096LL;
    QTest::newRow("cutInHalf") << good.left(good.size() / 2) << 0LL << qint64(good.size() / 2);
    QTest::newRow("lengthPastEnd") << good << 0LL << qint64(good.size() + 1);
    QTest::newRow("offsetPastEnd") << good << qint64(good.size() + 1) << 512LL;
    // A length at the top of qint64's range, far beyond any file.
    QTest::newRow("hugeLength") << good << 0LL << std::numeric_limits<qint64>::max();
    QTest::newRow("shorterThanHeader") << good << 0LL << 100LL;
    // A zero-length section of a good file must also give Unknown rather than an error.
    QTest::newRow("emptySection") << good << 0LL << 0LL;
    QTest::newRow("emptyFile") << QByteArray() << 0LL << 0LL;

    // The packed stream itself lies.
    auto lying = [this](const Native &native) {
        return storage({{"\x01Ole10Native", native.bytes().toStdString()}});
    };
    // In labelUnterminated the total of 40 covers the 2-byte marker and 38 'a' bytes with no NUL,
    // so the label never ends. nativeTooShort holds 2 bytes, fewer than the 4-byte total field.
    const QList<std::pair<const char *, QByteArray>> lies = {
        {"totalLargerThanStream", lying(Native().totalDelta(1))},
        {"dataSizeOneTooMany", lying(Native().dataSize(6))},
        {"dataSizeHuge", lying(Native().dataSize(0xfffffff0))},
        {"tempPathPastEnd", lying(Native().tempLength(0x7fffffff))},
        {"linkedNotEmbedded", lying(Native().type(1))},
        {"labelUnterminated", storage({{"\x01Ole10Native", (le32(40) + le16(2) + QByteArray(38, 'a')).toStdString()}})},
        {"nativeTooShort", storage({{"\x01Ole10Native", "\x05\x00"}})},
        {"emptyNativeStream", storage({{"\x01Ole10Native", ""}})},
    };
    // Each lie is read from offset 0 over its whole compound file, so only the stream's content is
    // damaged.
    for (const auto &[name, compound] : lies)
        QTest::newRow(name) << compound << 0LL << qint64(compound.size());
}

void TestOlePackage::damaged()
{
    QFETCH(QByteArray, row);
    QFETCH(qint64, offset);
    QFETCH(qint64, length);

    const QString rowPath = path(QStringLiteral("row.bin"));
    writeAll(rowPath, row);
    // Left over from an earlier object: must not pass for this one's payload.
    const QString extract = path(QStringLiteral("extract.bin"));
    writeAll(extract, "stale");

    Payload payload;
    // Damage must show as Unknown; any exception from readPackage fails the row.
    try {
        payload = content::ole::readPackage(local(rowPath), quint64(offset), quint64(length), local(extract));
    } catch (const std::exception &error) {
        QFAIL(error.what());
    }

    QCOMPARE(payload.kind, Kind::Unknown);
    QVERIFY(payload.name.empty());
    QCOMPARE(payload.size, quint64(0));
    // The stale bytes written before the call must be gone, either removed or emptied.
    QVERIFY(!QFile::exists(extract) || readAll(extract).isEmpty());
}

void TestOlePackage::writeFailure_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");

    const QString source = path(QStringLiteral("source.txt"));
    const QString target = path(QStringLiteral("target.cfb"));
    QTest::newRow("missingSource") << path(QStringLiteral("missing.txt")) << target;
    // The temporary directory itself serves as a source that is a folder.
    QTest::newRow("sourceIsFolder") << m_dir.path() << target;
    QTest::newRow("targetFolderMissing") << source << path(QStringLiteral("missing/target.cfb"));
}

void TestOlePackage::writeFailure()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    // source.txt exists in every row, so only the part each row names can fail.
    writeAll(path(QStringLiteral("source.txt")), "some text");
    // Taken before the call and including hidden files, so a leftover temporary file would show up
    // in the comparison below.
    const QStringList before = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);

    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             content::ole::writePackage(local(source), "a.txt", local(target)));

    QVERIFY(!QFile::exists(target));
    // Nothing half-written is left beside it either.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), before);
}

// Only the extract file's own failure is an error; a damaged row never opens it.
void TestOlePackage::extractFailure()
{
    const QByteArray compound = package(QStringLiteral("a.txt"), "hello");
    const QString row = path(QStringLiteral("row.bin"));
    writeAll(row, compound);
    // The folder missing does not exist, so the extract file cannot be created.
    const std::string unwritable = local(path(QStringLiteral("missing/extract.bin")));

    // A valid row with an extract that cannot be written must throw std::runtime_error.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             content::ole::readPackage(local(row), 0, quint64(compound.size()), unwritable));

    writeAll(row, compound.left(compound.size() / 2));
    // The same unwritable path, but over half the compound file: the call returns Unknown instead
    // of throwing.
    QCOMPARE(content::ole::readPackage(local(row), 0, quint64(compound.size() / 2), unwritable).kind,
             Kind::Unknown);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestOlePackage)
#include "tst_olepackage.moc"
