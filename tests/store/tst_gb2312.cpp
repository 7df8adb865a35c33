/*
 * Checks the store's GB 2312 codec from outside. encode and decode must mirror each other on known
 * pairs. encode must refuse any character GB 2312 lacks by throwing store::DatabaseError, whose
 * message quotes the text, the refused character and the field, while storable puts "?" in its
 * place. decode is lenient: bad or cut-off bytes become U+FFFD and the ASCII after them is kept.
 * cutLength and cut must trim bytes without splitting a two-byte pair. Each data-driven slot has a
 * *_data twin that QTest runs first to fill the rows it fetches.
 */
#include "store/databaseerror.h"
#include "store/gb2312.h"

#include <QTest>

namespace gb2312 = store::gb2312;

// Each private slot is one test; a slot ending in _data fills the table that the slot of the same
// stem reads through QFETCH.
class TestGb2312 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void otherFormsOfSharedPairs_data();
    void otherFormsOfSharedPairs();
    void everyAcceptedCharacterIsGb2312AndReadsBack();
    void refusal_data();
    void refusal();
    void refusalNamesField();
    void storableNeverRefuses();
    void loneSurrogateRefused();
    void decodeLenient_data();
    void decodeLenient();
    void decodeEmpty();
    void cut_data();
    void cut();
};

void TestGb2312::roundTrip_data()
{
    // Each row gives the text and its exact bytes, so one row checks both directions.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("ascii") << QStringLiteral("Admin 42!~") << QByteArray("Admin 42!~");
    QTest::newRow("chinese") << QStringLiteral("中文") << QByteArray::fromHex("d6d0cec4");
    QTest::newRow("administrator") << QStringLiteral("管理员") << QByteArray::fromHex("b9dcc0edd4b1");
    QTest::newRow("fullWidthExclamation") << QStringLiteral("！") << QByteArray::fromHex("a3a1");
    QTest::newRow("titleRequired") << QStringLiteral("标题不能为空！")
                                   << QByteArray::fromHex("b1eacce2b2bbc4dcceaabfd5a3a1");
    // The literal is split after each hex escape so the digit or letter that follows is not read
    // as part of the escape ("\xda" "3", not "\xda3").
    QTest::newRow("mixed") << QStringLiteral("第3章 Intro中文.")
                           << QByteArray("\xb5\xda" "3\xd5\xc2 Intro\xd6\xd0\xce\xc4.");
    QTest::newRow("ideographicSpace") << QStringLiteral("\u3000") << QByteArray::fromHex("a1a1");
    // Latin letters outside ASCII are GB 2312 pairs, not Latin-1 bytes.
    QTest::newRow("latinAccent") << QStringLiteral("café") << QByteArray("caf\xa8\xa6");
    // The forms Windows and the input methods use for A1A4 and A1AA.
    QTest::newRow("middleDot") << QStringLiteral("阿·B") << QByteArray::fromHex("b0a2a1a442");
    QTest::newRow("emDashes") << QStringLiteral("——") << QByteArray::fromHex("a1aaa1aa");
}

void TestGb2312::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);

    // Each row is checked four ways. For example, "Admin 42!~" gives 10 bytes, and the seven
    // characters of titleRequired give 14 bytes, two per character.
    QCOMPARE(gb2312::encode(text), bytes);
    QCOMPARE(gb2312::decode(bytes), text);
    // -1 means no character is refused.
    QCOMPARE(gb2312::firstUnencodable(text), -1);
    QCOMPARE(gb2312::byteLength(text), int(bytes.size()));
}

void TestGb2312::otherFormsOfSharedPairs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("readBack");

    // Both rows encode to a pair the round-trip table also produces from another character, so
    // decode can return only one of them: the readBack column.
    QTest::newRow("katakanaMiddleDot") << QStringLiteral("\u30fb") << QByteArray::fromHex("a1a4")
                                       << QStringLiteral("\u00b7");
    QTest::newRow("horizontalBar") << QStringLiteral("\u2015") << QByteArray::fromHex("a1aa")
                                   << QStringLiteral("\u2014");
}

// GB 2312's own mapping of A1A4 and A1AA is accepted too; reading gives the everyday form.
void TestGb2312::otherFormsOfSharedPairs()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, readBack);

    QCOMPARE(gb2312::encode(text), bytes);
    // Compared with readBack, not text, because this pair reads back as the other character.
    QCOMPARE(gb2312::decode(bytes), readBack);
}

// Nothing outside GB 2312 proper is ever written (GBK adds pairs such as A2A1 "ⅰ" inside the
// same byte ranges), and every accepted character survives a save and a reload.
void TestGb2312::everyAcceptedCharacterIsGb2312AndReadsBack()
{
    int accepted = 0;
    // Starts at 0x80 because ASCII encodes to one byte and would fail the two-byte checks below.
    for (char32_t code = 0x80; code <= 0xFFFF; ++code) {
        const QString text{QChar(char16_t(code))};
        if (gb2312::firstUnencodable(text) != -1)
            continue;
        ++accepted;
        const QByteArray bytes = gb2312::encode(text);
        // Names the code point, e.g. "U+00b7", in every failure message so a failing character can
        // be found.
        const QString at = QStringLiteral("U+%1").arg(uint(code), 4, 16, QLatin1Char('0'));
        QVERIFY2(bytes.size() == 2, qPrintable(at));
        QVERIFY2(uchar(bytes[0]) >= 0xa1 && uchar(bytes[0]) <= 0xf7, qPrintable(at));
        QVERIFY2(uchar(bytes[1]) >= 0xa1 && uchar(bytes[1]) <= 0xfe, qPrintable(at));
        // Encoding the decoded bytes again must give the same bytes. This also holds for the
        // shared pairs, where decode returns a different character than the one tried.
        QCOMPARE(gb2312::encode(gb2312::decode(bytes)), bytes);
    }
    // 6763 hanzi and 682 other characters, plus the two everyday forms of A1A4 and A1AA.
    QCOMPARE(accepted, 7445 + 2);
}

void TestGb2312::refusal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("character");

    // The index counts QChar positions: the emoji in "好😀啊" is at 1. In firstOfTwo, "ab€😀", only
    // the first refused character, at 2, is reported.
    QTest::newRow("euro") << QStringLiteral("价格5€") << 3 << QStringLiteral("€");
    QTest::newRow("emoji") << QStringLiteral("好😀啊") << 1 << QStringLiteral("😀");
    QTest::newRow("gbkOnlyHanzi") << QStringLiteral("朱镕基") << 1 << QStringLiteral("镕");
    QTest::newRow("gbkInGbByteRange") << QStringLiteral("ⅰ") << 0 << QStringLiteral("ⅰ");
    QTest::newRow("replacementCharacter")
        << QStringLiteral("乱\ufffd码") << 1 << QStringLiteral("\ufffd");
    // Only the full-width yen sign "￥" is in GB 2312.
    QTest::newRow("halfWidthYen") << QStringLiteral("￥1 ¥2") << 3 << QStringLiteral("¥");
    QTest::newRow("firstOfTwo") << QStringLiteral("ab€😀") << 2 << QStringLiteral("€");
}

void TestGb2312::refusal()
{
    QFETCH(QString, text);
    QFETCH(int, index);
    QFETCH(QString, character);

    QCOMPARE(gb2312::firstUnencodable(text), index);
    try {
        gb2312::encode(text);
        QFAIL("encode() accepted the text");
    } catch (const store::DatabaseError &error) {
        // The message must quote both the whole text and the refused character in “ ” quotes, and
        // name GB 2312.
        QVERIFY2(error.text().contains(QStringLiteral("“%1”").arg(text)), qPrintable(error.text()));
        QVERIFY2(error.text().contains(QStringLiteral("“%1”").arg(character)),
                 qPrintable(error.text()));
        QVERIFY2(error.text().contains(QStringLiteral("GB 2312")), qPrintable(error.text()));
    }
}

// Text only shown (a place, an old file's name) is stored whatever it holds: what
// GB 2312 lacks becomes "?", and the cut falls between characters.
void TestGb2312::storableNeverRefuses()
{
    using store::gb2312::storable;
    // The limit counts bytes after substitution. "合同书" takes 6 bytes, so a limit of 5 keeps two
    // hanzi (4 bytes) rather than half of the third, and "ab合" at 3 keeps only "ab".
    QCOMPARE(storable(QStringLiteral("朱镕基文集"), 80), QStringLiteral("朱?基文集"));
    QCOMPARE(storable(QStringLiteral("合同😀.pdf"), 80), QStringLiteral("合同?.pdf"));
    QCOMPARE(storable(QStringLiteral("合同书"), 5), QStringLiteral("合同"));
    QCOMPARE(storable(QStringLiteral("ab合"), 3), QStringLiteral("ab"));
    QCOMPARE(storable(QString(), 10), QString());
}

void TestGb2312::refusalNamesField()
{
    try {
        // The second argument names the field, which the message must quote along with the text.
        gb2312::encode(QStringLiteral("€5"), QStringLiteral("标题"));
        QFAIL("encode() accepted the text");
    } catch (const store::DatabaseError &error) {
        QVERIFY2(error.text().contains(QStringLiteral("“标题”")), qPrintable(error.text()));
        QVERIFY2(error.text().contains(QStringLiteral("“€5”")), qPrintable(error.text()));
    }
}

void TestGb2312::loneSurrogateRefused()
{
    // 0xD83D is a high surrogate with no low surrogate after it, so the lone unit at index 2 must
    // be refused like any unencodable character.
    const QString text = QStringLiteral("ab") + QChar(char16_t(0xd83d)) + QStringLiteral("c");
    QCOMPARE(gb2312::firstUnencodable(text), 2);
    QVERIFY_THROWS_EXCEPTION(store::DatabaseError, gb2312::encode(text));
}

void TestGb2312::decodeLenient_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    const QString bad(QChar::ReplacementCharacter);
    // decode reads GBK pairs that encode never writes: the middle pair comes back as 镕, which
    // refusal rejects.
    QTest::newRow("gbkOnlyPair") << QByteArray::fromHex("d6ece946bbf9") << QStringLiteral("朱镕基");
    QTest::newRow("gbkAsciiTrail") << QByteArray("\x81\x40" "A") << QStringLiteral("丂A");
    // A lead byte with nothing after it becomes one replacement character; it is not dropped.
    QTest::newRow("truncatedLead") << QByteArray("AB\xd6") << QStringLiteral("AB") + bad;
    QTest::newRow("onlyLead") << QByteArray("\xd6") << bad;
    QTest::newRow("truncatedAfterChinese")
        << QByteArray("\xd6\xd0\xce") << QStringLiteral("中") + bad;
    // A byte that cannot lead gives one replacement, and the next byte is read afresh, so the
    // ASCII after it survives.
    QTest::newRow("badLeadKeepsAscii") << QByteArray("\xff" "A") << bad + QStringLiteral("A");
    QTest::newRow("byte80") << QByteArray("\x80\xd6\xd0") << bad + QStringLiteral("中");
    QTest::newRow("byteFF") << QByteArray("\xff\xf0") << bad + bad;
    // Unlike 81 40 above, an unmapped lead does not swallow an ASCII byte after it: only the lead
    // is replaced, and "AB" is kept.
    QTest::newRow("unmappedAsciiTrailKept") << QByteArray("\xa1" "AB") << bad + QStringLiteral("AB");
    QTest::newRow("trail7fKept") << QByteArray("\xd6\x7f") << bad + QStringLiteral("\x7f");
    // A well-formed but unassigned pair becomes a single replacement, and decoding resumes at the
    // next pair.
    QTest::newRow("userDefinedPair") << QByteArray("\xaa\xa1\xd6\xd0") << bad + QStringLiteral("中");
    // The length 4 keeps the bytes after the NUL in the QByteArray; decode must keep the NUL as
    // U+0000 rather than stop there.
    QTest::newRow("nulInside") << QByteArray("a\0\xd6\xd0", 4) << QStringLiteral("a") + QChar(0) + QStringLiteral("中");
}

void TestGb2312::decodeLenient()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);

    QCOMPARE(gb2312::decode(bytes), text);
}

void TestGb2312::decodeEmpty()
{
    // A zero or negative length gives an empty string, whatever the pointer is, even a null one.
    QCOMPARE(gb2312::decode(nullptr, 0), QString());
    QCOMPARE(gb2312::decode("\xd6\xd0", 0), QString());
    QCOMPARE(gb2312::decode("\xd6\xd0", -1), QString());
}

void TestGb2312::cut_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<int>("length");

    const QByteArray chinese = QByteArray::fromHex("d6d0cec4");
    // Three bytes would end inside the second pair, so the length falls back to 2.
    QTest::newRow("insideChinese") << chinese << 3 << 2;
    QTest::newRow("exactFit") << chinese << 4 << 4;
    QTest::newRow("ascii") << QByteArray("abcdef") << 4 << 4;
    QTest::newRow("zero") << chinese << 0 << 0;
    // A negative limit counts as zero.
    QTest::newRow("negative") << chinese << -1 << 0;
    // "a" fits in the limit of 2, but the pair would need bytes 1 and 2, so only 1 byte is kept.
    QTest::newRow("mixed") << QByteArray("a\xd6\xd0" "b") << 2 << 1;
    QTest::newRow("roomToSpare") << QByteArray("ab\xd6\xd0") << 80 << 4;
    // 41 hanzi take 82 bytes; a limit of 80 keeps exactly 40 whole pairs.
    QTest::newRow("eightyBytesOf41Hanzi") << QByteArray::fromHex("d6d0").repeated(41) << 80 << 80;
    // 0x40 after a lead byte is a trail, not the letter "@".
    QTest::newRow("gbkAsciiTrail") << QByteArray("\x81\x40\x81\x40") << 3 << 2;
    // Even with room to spare, a trailing lead byte with no trail is not counted, giving 2.
    QTest::newRow("truncatedLeadAtEnd") << QByteArray("ab\xd6") << 80 << 2;
}

void TestGb2312::cut()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, maxBytes);
    QFETCH(int, length);

    // cut must return exactly the prefix that cutLength reports, so both follow one rule.
    QCOMPARE(gb2312::cutLength(bytes.constData(), int(bytes.size()), maxBytes), length);
    QCOMPARE(gb2312::cut(bytes, maxBytes), bytes.left(length));
}

QTEST_GUILESS_MAIN(TestGb2312)
#include "tst_gb2312.moc"
