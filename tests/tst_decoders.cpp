// Output-protocol decoding: every protocol value through the pure decoders,
// and a few rows through the Worker to show how frames reach its sample.
#include "decode.h"
#include "worker.h"

#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

#include <cstring>
#include <initializer_list>

using Fields = QMap<int, QString>;
// Registers SentenceChecksum with Qt's meta-type system, so that sentenceChecksum_data can use it
// as a column type and QCOMPARE can compare two values of it.
Q_DECLARE_METATYPE(SentenceChecksum)

namespace {

// The protocol byte is cast to uint8_t, and the rows use values up to 255, so -1 can never be a
// real protocol value. decoding() branches on it.
constexpr int CustomLayout = -1; // protocol column: decodeCustom with the format column
// Written into every field before a decoder runs. A position that a row's expected map leaves out
// must still read this text, so a field the decoder wrongly writes shows up in the comparison.
const QString Untouched = QStringLiteral("old");

// Each int is narrowed to char, so the lists hold values from 0 to 255. For example, 0xFA becomes
// the single byte FA.
QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray out;
    for (int b : list)
        out.append(char(b));
    return out;
}

// Copies the float's IEEE bit pattern into an integer and writes it as four bytes, most
// significant first unless bigEndian is false. For example, 1.5f gives 3F C0 00 00, the literal
// roll bytes used in the Euler frames.
QByteArray floatBytes(float value, bool bigEndian = true)
{
    quint32 bits;
    // memcpy reads the bits without an aliasing pointer cast.
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray out(4, '\0');
    if (bigEndian)
        qToBigEndian(bits, out.data());
    else
        qToLittleEndian(bits, out.data());
    return out;
}

// The 72 data bytes and the XOR byte that follow the marker on the serial line.
QByteArray binaryPayload(const float (&values)[18])
{
    // Eighteen floats of four bytes each give the 72 data bytes.
    QByteArray out;
    for (float v : values)
        out += floatBytes(v);
    // The check byte is the XOR of all 72 data bytes, so the returned frame is 73 bytes long.
    char check = 0;
    for (char c : out)
        check ^= c;
    return out + check;
}

// Element i feeds sample position i. The 7.0 entries sit at positions that SampleTexts leaves out,
// so compareSample expects those positions to stay "old".
const float SampleFloats[18] = {1.5f, -1.5f, 359.94f, 0.25f, -0.25f, 3.0f,
                                7.0f, 7.0f, 7.0f, 7.0f, 7.0f, // not shown
                                -0.12f, 7.0f, 7.0f, 0.5f, 9.81f, -0.0123f, 0.1f};

const Fields SampleTexts = {
    {0, "+01.50"}, {1, "-01.50"}, {2, "+359.9"}, {3, "+00.25"}, {4, "-00.25"}, {5, "+03.00"},
    {11, "-0.120"}, {14, "+00.50"}, {15, "+9.8100"}, {16, "-0.0123"}, {17, "+0.1000"},
};

// Four header bytes, three 4-byte floats and one zero byte make 17 bytes, so cutting the frame to
// 16 drops only the trailing zero. The floats keep whatever byte order the caller gave them.
QByteArray eulerFrame(const QByteArray &roll, const QByteArray &pitch, const QByteArray &yaw)
{
    return bytes({0xFA, 0xFF, 0x32, 0x0C}) + roll + pitch + yaw + char(0);
}

// Starts every decoding case from fields that read "old" rather than from empty strings.
OutputDataType untouchedSample()
{
    OutputDataType sample;
    for (QString &field : sample.data)
        field = Untouched;
    return sample;
}

// Wraps the first count flag bytes in a QByteArray so QCOMPARE can print both sides. decoding()
// passes the row's flag size: 2 for Custom rows and 4 otherwise, so Custom rows never check bytes
// 2 and 3.
QByteArray flagBytes(const uint8_t flags[4], int count)
{
    return QByteArray(reinterpret_cast<const char *>(flags), count);
}

// Compares every position: listed ones against their text, the rest unchanged.
void compareSample(const OutputDataType &sample, const Fields &expected)
{
    for (int i = 0; i < OutputDataType::Size; ++i) {
        // Positions missing from the map default to Untouched.
        const QString want = expected.value(i, Untouched);
        // QFAIL leaves only this helper. The caller still runs its flag comparison, but the row is
        // already marked failed.
        if (sample[i] != want)
            QFAIL(qPrintable(QStringLiteral("position %1: got \"%2\", want \"%3\"").arg(i).arg(sample[i], want)));
    }
}

} // namespace

// Each slot ending in _data fills a table, and QtTest runs the slot of the same name without _data
// once per row of that table.
class TestDecoders : public QObject
{
    Q_OBJECT

private slots:
    void decoding_data();
    void decoding();
    void sentenceChecksum_data();
    void sentenceChecksum();
    void numberFormat_data();
    void numberFormat();
    void numberFormatMatchesArg();
    void floatFromDatagram();
    void workerDecodesOnlyOutsideReadPass();
    void workerEulerOrderFollowsStoredProtocol();
    void workerCustomLayoutKeepsHeaderUntilChanged();
    void workerMarksFieldsInActivePortRecord();
    void workerSampleIsNewestFrame_data();
    void workerSampleIsNewestFrame();
};

void TestDecoders::decoding_data()
{
    // Holds the value cast to uint8_t for decodeFrame, or CustomLayout.
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QByteArray>("format"); // Custom layout only
    QTest::addColumn<QByteArray>("frame");
    // Handed straight to decodeFrame. Only the EulerB and its cut-frame rows set it to true.
    QTest::addColumn<bool>("eulerBigEndian");
    QTest::addColumn<Fields>("expected");
    // All zero means the decoder must report that it decoded nothing.
    QTest::addColumn<QByteArray>("flags"); // four bytes; the Custom layout owns only the first two
    QTest::addColumn<QString>("header");

    // The expected flags of every row that decodes nothing. For these rows decoding() also expects
    // decodeFrame to return false.
    const QByteArray none(4, '\0');
    // Holds 73 bytes: 72 data bytes plus the check byte.
    const QByteArray payload = binaryPayload(SampleFloats);

    // Binary protocols
    QTest::newRow("BinaryData") << 18 << QByteArray() << payload << false << SampleTexts
                                << bytes({0xFF, 0xF8, 0, 0}) << QString();
    // The ten-character marker makes this frame 83 bytes long. The same 18 floats must come out
    // after the marker as in the serial form.
    QTest::newRow("BinaryData (ETH) after its marker")
        << 0 << QByteArray() << QByteArray("$TALVENOR#") + payload << false << SampleTexts
        << bytes({0xFF, 0xF8, 0, 0}) << QString();
    {
        // Elements not set here are zero-initialised, so those positions show "+00.00", "+000.0"
        // or "+0.0000". Values that fill or exceed the width, such as 123.45 and 1000.00, get no
        // plus sign and are not cut.
        float wide[18] = {123.45f, -123.45f, 0.0f, 1000.0f};
        wide[11] = -12.5f;
        wide[15] = -9.81f;
        QTest::newRow("BinaryData values that fill the width")
            << 18 << QByteArray() << binaryPayload(wide) << false
            << Fields{{0, "123.45"}, {1, "-123.45"}, {2, "+000.0"}, {3, "1000.00"}, {4, "+00.00"}, {5, "+00.00"},
                      {11, "-12.500"}, {14, "+00.00"}, {15, "-9.8100"}, {16, "+0.0000"}, {17, "+0.0000"}}
            << bytes({0xFF, 0xF8, 0, 0}) << QString();
    }
    // Keeps 71 bytes, fewer than the 72 data bytes. Nothing decodes, and the stale 0xAA flags must
    // be cleared to zero.
    QTest::newRow("BinaryData one byte short") << 18 << QByteArray() << payload.left(71) << false << Fields()
                                               << none << QString();
    // Keeps 81 bytes: the marker plus the same 71 data bytes.
    QTest::newRow("BinaryData (ETH) one byte short")
        << 0 << QByteArray() << (QByteArray("$TALVENOR#") + payload).left(81) << false << Fields() << none
        << QString();

    // The roll is given as literal bytes equal to floatBytes(1.5f), so the EulerL row can reuse
    // exactly the same bytes.
    const QByteArray eulerBe = eulerFrame(bytes({0x3F, 0xC0, 0, 0}), floatBytes(-1.5f), floatBytes(359.94f));
    QTest::newRow("EulerB") << 9 << QByteArray() << eulerBe << true
                            << Fields{{0, "+01.50"}, {1, "-01.50"}, {2, "+359.9"}} << bytes({0xE0, 0, 0, 0})
                            << QString();
    // The big-endian bytes of 1.5, read little-endian, form a value that rounds to zero, so roll
    // shows "+00.00". Pitch and yaw were written little-endian and read back as -1.5 and 90.
    QTest::newRow("EulerL reads little-endian")
        << 8 << QByteArray()
        << eulerFrame(bytes({0x3F, 0xC0, 0, 0}), floatBytes(-1.5f, false), floatBytes(90.0f, false)) << false
        << Fields{{0, "+00.00"}, {1, "-01.50"}, {2, "+090.0"}} << bytes({0xE0, 0, 0, 0}) << QString();
    // Drops only the trailing zero byte, so a frame one byte short yields nothing.
    QTest::newRow("Euler 16 bytes") << 9 << QByteArray() << eulerBe.left(16) << true << Fields() << none
                                    << QString();
    // Changes only byte 2 of the header. The floats are intact, yet nothing may decode.
    QTest::newRow("Euler wrong header") << 9 << QByteArray() << QByteArray(eulerBe).replace(2, 1, "\x33") << true
                                        << Fields() << none << QString();

    // Ten bytes long. The "EM 9 bytes" row cuts it by one.
    const QByteArray em1000 = bytes({0x00, 0x90, 0x96, 0x00, 0x6A, 0xFF, 0x0C, 0x00, 0x28, 0x23});
    QTest::newRow("EM1000") << 13 << QByteArray() << em1000 << false
                            << Fields{{0, "+01.50"}, {1, "-01.50"}, {11, "+0.120"}, {2, "+090.0"}}
                            << bytes({0xE2, 0, 0, 0}) << QString();
    // Yaw is unsigned; hundredths scaled in single precision make 655.35 read 655.3.
    QTest::newRow("EM3000 extremes")
        << 14 << QByteArray() << bytes({0x90, 0x90, 0x00, 0x80, 0xFF, 0x7F, 0xF4, 0xFF, 0xFF, 0xFF}) << false
        << Fields{{0, "-327.68"}, {1, "327.67"}, {11, "-0.120"}, {2, "+655.3"}} << bytes({0xE2, 0, 0, 0})
        << QString();
    // The same bytes under value 14 decode nothing, so each of the two values accepts only its own
    // frame.
    QTest::newRow("EM1000 header under EM3000") << 14 << QByteArray() << em1000 << false << Fields() << none
                                                << QString();
    QTest::newRow("EM 9 bytes") << 13 << QByteArray() << em1000.left(9) << false << Fields() << none << QString();

    // Nine bytes long. The rows below either cut it to eight or replace its last byte.
    const QByteArray fansweep = bytes({0x10, 0x80, 0x00, 0x80, 0x01, 0xFF, 0x88, 0x00, 0x10});
    QTest::newRow("Fansweep half turn and past it")
        << 21 << QByteArray() << fansweep << false << Fields{{0, "180.00"}, {1, "-179.99"}, {11, "-0.120"}}
        << bytes({0xC2, 0, 0, 0}) << QString();
    QTest::newRow("Fansweep 8 bytes") << 21 << QByteArray() << fansweep.left(8) << false << Fields() << none
                                      << QString();
    QTest::newRow("Fansweep without closing 10") << 21 << QByteArray() << QByteArray(fansweep).replace(8, 1, "\x11")
                                                 << false << Fields() << none << QString();

    // Text protocols
    QTest::newRow("TSS1") << 3 << QByteArray() << QByteArray(":00FFE3 -0012U-0150 0025\r\n") << false
                          << Fields{{11, "-0.120"}, {0, "-01.50"}, {1, "+00.25"}} << bytes({0xC2, 0, 0, 0})
                          << QString();
    // The digits are scaled by 1/100 and shown at the heave or angle width. Here "0150" becomes
    // "+1.500" and "0250" becomes "+02.50", and a blank in the sign place reads as plus.
    QTest::newRow("TSS3 with R and H") << 5 << QByteArray() << QByteArray(":R0FFE3  0150H 0250 -0025\r\n") << false
                                       << Fields{{11, "+1.500"}, {0, "+02.50"}, {1, "-00.25"}}
                                       << bytes({0xC2, 0, 0, 0}) << QString();
    // The status letter is the one after heave; an F among the hex digits of
    // the acceleration field is no separator, and settling modes are lower case.
    QTest::newRow("TSS1 status F, hex field with F") << 3 << QByteArray() << QByteArray(":0FFFE3 -0012F-0150 0025\r\n")
                                                     << false << Fields{{11, "-0.120"}, {0, "-01.50"}, {1, "+00.25"}}
                                                     << bytes({0xC2, 0, 0, 0}) << QString();
    QTest::newRow("TSS3 status f, blank signs") << 5 << QByteArray() << QByteArray(":00FF0F  0150f 0250  0025\r\n")
                                                << false << Fields{{11, "+1.500"}, {0, "+02.50"}, {1, "+00.25"}}
                                                << bytes({0xC2, 0, 0, 0}) << QString();
    QTest::newRow("TSS1 status u") << 3 << QByteArray() << QByteArray(":00FFE3 -0012u-0150 0025\r\n") << false
                                   << Fields{{11, "-0.120"}, {0, "-01.50"}, {1, "+00.25"}} << bytes({0xC2, 0, 0, 0})
                                   << QString();
    QTest::newRow("TSS1 status g, H in no field") << 3 << QByteArray() << QByteArray(":FF00E3 0012g-0150 -0025\r\n")
                                                  << false << Fields{{11, "+0.120"}, {0, "-01.50"}, {1, "-00.25"}}
                                                  << bytes({0xC2, 0, 0, 0}) << QString();
    // A line without the layout's numbers is no sample, not a sample of zeros.
    QTest::newRow("TSS field not a number") << 3 << QByteArray() << QByteArray(":00FFE3 -00x2U-0150 0025") << false
                                            << Fields() << none << QString();
    // Heave and roll are present but pitch is missing. The decoder must not write even the fields
    // it did find.
    QTest::newRow("TSS three fields") << 3 << QByteArray() << QByteArray(":00FFE3 -0012U-0150\r\n") << false
                                      << Fields() << none << QString();
    // An empty frame decodes nothing under the TSS3 value as well.
    QTest::newRow("TSS empty") << 5 << QByteArray() << QByteArray() << false << Fields() << none << QString();

    // Fields tagged HD, PI and RO go to positions 2, 1 and 0. Their text is kept as sent rather
    // than reformatted.
    QTest::newRow("TOG") << 6 << QByteArray() << QByteArray("HD123.4,PI-01.5,RO+02.5\r\n") << false
                         << Fields{{2, "123.4"}, {1, "-01.5"}, {0, "+02.5"}} << bytes({0xE0, 0, 0, 0}) << QString();
    // A single field is not enough for a sample.
    QTest::newRow("TOG one field") << 6 << QByteArray() << QByteArray("HD12.5") << false << Fields() << none
                                   << QString();
    // Comma-separated fields go to positions 2, 1 and 0, with the text kept as sent ("-1.5", not
    // "-01.50"). The checksum 7A must hold.
    QTest::newRow("ISH") << 7 << QByteArray() << QByteArray("$ISH,123.4,-1.5,2.5*7A\r\n") << false
                         << Fields{{2, "123.4"}, {1, "-1.5"}, {0, "2.5"}} << bytes({0xE0, 0, 0, 0}) << QString();
    // The fields are split at a comma, a semicolon or a space. They go to positions 1, 0 and 2, in
    // that order.
    QTest::newRow("PRDID") << 15 << QByteArray() << QByteArray("$PRDID,-1.50;2.50 123.40*48\r\n") << false
                           << Fields{{1, "-1.50"}, {0, "2.50"}, {2, "123.40"}} << bytes({0xE0, 0, 0, 0})
                           << QString();
    // A sentence that carries a checksum is decoded only when it holds.
    QTest::newRow("PRDID wrong checksum") << 15 << QByteArray() << QByteArray("$PRDID,11.11,22.22,333.33*00\r\n")
                                          << false << Fields() << none << QString();
    // Lower-case hex digits are accepted, and a line ending is not required.
    QTest::newRow("PRDID checksum in lower case") << 15 << QByteArray() << QByteArray("$PRDID,11.11,22.22,333.33*7a")
                                                  << false << Fields{{1, "11.11"}, {0, "22.22"}, {2, "333.33"}}
                                                  << bytes({0xE0, 0, 0, 0}) << QString();
    // Having no checksum at all is accepted, unlike a wrong one.
    QTest::newRow("PRDID without checksum") << 15 << QByteArray() << QByteArray("$PRDID,11.11,22.22,333.33\r\n")
                                            << false << Fields{{1, "11.11"}, {0, "22.22"}, {2, "333.33"}}
                                            << bytes({0xE0, 0, 0, 0}) << QString();
    QTest::newRow("ISH wrong checksum") << 7 << QByteArray() << QByteArray("$ISH,123.4,-1.5,2.5*7B\r\n") << false
                                        << Fields() << none << QString();
    QTest::newRow("TOG wrong checksum") << 6 << QByteArray() << QByteArray("HD123.4,PI-01.5,RO+02.5*00\r\n")
                                        << false << Fields() << none << QString();
    QTest::newRow("RawData wrong checksum") << 16 << QByteArray() << QByteArray("RAWDATA,1,2,3,4,5,6,r,p*00") << false
                                            << Fields() << none << QString();
    // The six numbers after the tag are passed over. The next nine fill positions 0 to 5 and 15 to
    // 17, with the text kept as sent, such as "3".
    QTest::newRow("RawData fields 7 to 15")
        << 16 << QByteArray()
        << QByteArray("RAWDATA,1,2,3,4,5,6,+1.5,-2.5,123.4,0.1,-0.2,3,0.01,-0.02,9.81\r\n") << false
        << Fields{{0, "+1.5"}, {1, "-2.5"}, {2, "123.4"}, {3, "0.1"}, {4, "-0.2"}, {5, "3"}, {15, "0.01"},
                  {16, "-0.02"}, {17, "9.81"}}
        << bytes({0xFC, 0xE0, 0, 0}) << QString();
    // Too few fields for the layout decode nothing.
    QTest::newRow("RawData short line") << 16 << QByteArray() << QByteArray("A;B") << false << Fields() << none
                                        << QString();
    // A single word in a number field rejects the whole line, not just that field.
    QTest::newRow("RawData word in a number field")
        << 16 << QByteArray() << QByteArray("RAWDATA,1,2,3,4,5,6,r,p,y,rr,pr,yr,ax,ay,az\r\n") << false << Fields()
        << none << QString();
    // A line of garbage, or another sentence, is no sample of a text protocol.
    for (int value : {3, 5, 6, 7, 15, 16})
        QTest::addRow("garbage line under value %d", value)
            << value << QByteArray() << QByteArray("hello there, this is no sample at all\r\n") << false << Fields()
            << none << QString();
    // A well-formed sentence with another tag decodes nothing under this value.
    QTest::newRow("PRDID sentence under ISH") << 7 << QByteArray() << QByteArray("$PRDID,-1.50,2.50,123.40*53\r\n")
                                              << false << Fields() << none << QString();
    QTest::newRow("ISH sentence under PRDID") << 15 << QByteArray() << QByteArray("$ISH,123.4,-1.5,2.5*7A\r\n")
                                              << false << Fields() << none << QString();
    // Values 1, 4 and 19 make decodeFrame return false even for this sentence.
    for (int value : {1, 4, 19})
        QTest::addRow("value %d shows nothing", value)
            << value << QByteArray() << QByteArray("$PSXN,10,1,2,3\r\n") << false << Fields() << none << QString();
    // Values that name no protocol decode nothing, not even a frame that would fit another.
    for (int value : {2, 10, 11, 12, 17, 20, 22, 255})
        QTest::addRow("value %d names no protocol", value)
            << value << QByteArray() << payload << false << Fields() << none << QString();

    // Custom layout
    QTest::newRow("Custom header glued to roll")
        << CustomLayout << bytes({0xC0, 0, 0, 0}) << QByteArray("HDR+1.23,-4.56\r\n") << false
        << Fields{{0, "+1.23"}, {1, "-4.56"}} << bytes({0xC0, 0}) << QStringLiteral("HDR");
    // There are only two fields, so the third selected position takes the first value again.
    QTest::newRow("Custom yaw reuses the first field")
        << CustomLayout << bytes({0xE0, 0, 0, 0}) << QByteArray("HDR+1.23,-4.56") << false
        << Fields{{0, "+1.23"}, {1, "-4.56"}, {2, "+1.23"}} << bytes({0xE0, 0}) << QStringLiteral("HDR");
    // The line starts with a sign, so the header found is empty. decodeCustom must still overwrite
    // the "old" it was handed.
    QTest::newRow("Custom without header") << CustomLayout << bytes({0xC0, 0, 0, 0}) << QByteArray("-1.23,4.56")
                                           << false << Fields{{0, "-1.23"}, {1, "4.56"}} << bytes({0xC0, 0})
                                           << QString();
    // A first field with no number in it becomes the whole header. A0 selects positions 0 and 2,
    // which take the next two fields.
    QTest::newRow("Custom header field of its own")
        << CustomLayout << bytes({0xA0, 0, 0, 0}) << QByteArray("$PHDR,1.0,2.0") << false
        << Fields{{0, "1.0"}, {2, "2.0"}} << bytes({0xA0, 0}) << QStringLiteral("$PHDR");
    // The header stops at the first '+'. The '-' inside the exponent neither splits the value nor
    // turns it into a number.
    QTest::newRow("Custom header ends at the first sign")
        << CustomLayout << bytes({0xC0, 0, 0, 0}) << QByteArray("HDR+1.2e-3,5") << false
        << Fields{{0, "+1.2e-3"}, {1, "5"}} << bytes({0xC0, 0}) << QStringLiteral("HDR");
    // The first field "a" is the header. Values are taken from "b" onward and wrap round all three
    // fields, header included. The 13 selected positions show that byte 0 covers eight positions
    // and the top five bits of byte 1 cover the rest.
    QTest::newRow("Custom every bit over three fields")
        << CustomLayout << bytes({0xFF, 0xFF, 0xFF, 0xFF}) << QByteArray("a,b,c") << false
        << Fields{{0, "b"}, {1, "c"}, {2, "a"}, {3, "b"}, {4, "c"}, {5, "a"}, {11, "b"},
                  {14, "c"}, {15, "a"}, {16, "b"}, {17, "c"}, {19, "a"}, {20, "b"}}
        << bytes({0xFF, 0xF8}) << QStringLiteral("a");
    // A line with no text still writes the selected positions, as empty strings, rather than
    // leaving them "old".
    QTest::newRow("Custom empty line") << CustomLayout << bytes({0x80, 0x08, 0, 0}) << QByteArray("\r\n") << false
                                       << Fields{{0, ""}, {20, ""}} << bytes({0x80, 0x08}) << QString();
    // The low three bits of byte 1 and all of bytes 2 and 3 select no position, so both flag bytes
    // come back zero.
    QTest::newRow("Custom bits that select nothing")
        << CustomLayout << bytes({0, 0x07, 0xFF, 0xFF}) << QByteArray("+1,+2") << false << Fields()
        << bytes({0, 0}) << QString();
}

void TestDecoders::decoding()
{
    QFETCH(int, protocol);
    QFETCH(QByteArray, format);
    QFETCH(QByteArray, frame);
    QFETCH(bool, eulerBigEndian);
    QFETCH(Fields, expected);
    QFETCH(QByteArray, flags);
    QFETCH(QString, header);

    OutputDataType sample = untouchedSample();
    // A decoder that leaves any bit of this pattern in place fails the flag comparison, since
    // every row names exact bytes.
    uint8_t dataFlg[4] = {0xAA, 0xAA, 0xAA, 0xAA}; // stale bits of the previous frame

    if (protocol == CustomLayout) {
        // Starting from "old" makes a decoder that never writes the header fail, even in rows that
        // expect an empty one.
        QString foundHeader = Untouched;
        decodeCustom(frame, reinterpret_cast<const uint8_t *>(format.constData()), sample, dataFlg, &foundHeader);
        QCOMPARE(foundHeader, header);
    } else {
        const bool decoded = decodeFrame(uint8_t(protocol), frame, eulerBigEndian, sample, dataFlg);
        // The return value must agree with whether any expected flag byte is non-zero.
        QCOMPARE(decoded, flags != QByteArray(4, '\0'));
    }
    compareSample(sample, expected);
    // Compares only flags.size() bytes, so Custom rows leave bytes 2 and 3 unchecked.
    QCOMPARE(flagBytes(dataFlg, flags.size()), flags);
}

void TestDecoders::sentenceChecksum_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<SentenceChecksum>("check");

    // The two hex digits after '*' are compared with the XOR of the characters between the lead
    // sign and '*'. A trailing CR LF is allowed.
    QTest::newRow("holds") << QByteArray("$PRDID,1.00,2.00,3.00*79\r\n") << SentenceChecksum::Holds;
    QTest::newRow("holds, lower case") << QByteArray("$PRDID,11.11,22.22,333.33*7a") << SentenceChecksum::Holds;
    // '!' counts as a lead sign just as '$' does.
    QTest::newRow("holds from an exclamation mark") << QByteArray("!PRDID,1.00,2.00,3.00*79") << SentenceChecksum::Holds;
    // With no lead sign, the XOR starts at the first character and still gives 79.
    QTest::newRow("holds without a lead sign") << QByteArray("PRDID,1.00,2.00,3.00*79") << SentenceChecksum::Holds;
    QTest::newRow("fails") << QByteArray("$PRDID,11.11,22.22,333.33*00\r\n") << SentenceChecksum::Fails;
    // This digest holds only if the '$' is XORed in, so the lead sign must stay outside the XOR.
    QTest::newRow("fails with the sign counted") << QByteArray("$PRDID,1.00,2.00,3.00*5D") << SentenceChecksum::Fails;
    QTest::newRow("no star") << QByteArray("$PRDID,1.00,2.00,3.00\r\n") << SentenceChecksum::Absent;
    // Anything other than exactly two hex digits after the star counts as no checksum rather than
    // a wrong one.
    QTest::newRow("one digit") << QByteArray("$PRDID,1.00,2.00,3.00*7") << SentenceChecksum::Absent;
    QTest::newRow("not hexadecimal") << QByteArray("$PRDID,1.00,2.00,3.00*7G") << SentenceChecksum::Absent;
    QTest::newRow("signed") << QByteArray("$PRDID,1.00,2.00,3.00*+7") << SentenceChecksum::Absent;
    // A star followed by more fields is not a checksum.
    QTest::newRow("star inside") << QByteArray("$PRDID,1.00*79,2.00") << SentenceChecksum::Absent;
    QTest::newRow("empty") << QByteArray() << SentenceChecksum::Absent;
}

void TestDecoders::sentenceChecksum()
{
    QFETCH(QByteArray, line);
    QFETCH(SentenceChecksum, check);
    // The member slot of the same name hides the free function, so the call needs the global
    // qualifier.
    QCOMPARE(::sentenceChecksum(line), check);
}

void TestDecoders::numberFormat_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");

    // Width counts the sign and the point: "-01.50" is six characters.
    QTest::newRow("sign before the zeros") << -1.5 << 6 << 2 << "-01.50";
    QTest::newRow("plus in place of a zero") << 1.5 << 6 << 2 << "+01.50";
    // Six digits and a point leave no room for a plus.
    QTest::newRow("filled width keeps no plus") << 123.45 << 6 << 2 << "123.45";
    // 0.12345 at four decimals rounds up to 0.1235.
    QTest::newRow("rounding to the decimals") << 0.12345 << 7 << 4 << "+0.1235";
    QTest::newRow("zero") << 0.0 << 6 << 3 << "+0.000";
    // Non-finite values bypass padding and the plus sign.
    QTest::newRow("nan shown bare") << std::numeric_limits<double>::quiet_NaN() << 6 << 2 << "nan";
    QTest::newRow("-inf shown bare") << -std::numeric_limits<double>::infinity() << 6 << 2 << "-inf";
}

void TestDecoders::numberFormat()
{
    QFETCH(double, value);
    QFETCH(int, width);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(formatNumber(value, width, decimals), text);
}

void TestDecoders::numberFormatMatchesArg()
{
    // The sign-before-zeros padding of QString::arg, then "+" for a leading zero.
    auto reference = [](double value, int width, int decimals) {
        // With '0' as fill, QString::arg puts a minus sign before the zeros ("-01.50"). A positive
        // value comes out as "001.50", and the lambda turns the leading zero into "+".
        QString text = QStringLiteral("%1").arg(value, width, 'f', decimals, QLatin1Char('0'));
        if (text.startsWith(QLatin1Char('0')))
            text[0] = QLatin1Char('+');
        return text;
    };
    // Halves, quarters and eighths are exact ties at 0 to 2 decimals; the rest covers every width.
    for (int i = -4000; i <= 4000; ++i) {
        // 8001 values of i, times four series, times four formats, gives 128,064 comparisons.
        for (double value : {i / 8.0, i * 0.37 + 0.001, i * 123.456, i * 1e-5}) {
            // These are the width and decimal pairs that the sample positions use.
            for (auto [width, decimals] : {std::pair{6, 1}, {6, 2}, {6, 3}, {7, 4}}) {
                if (formatNumber(value, width, decimals) != reference(value, width, decimals))
                    QFAIL(qPrintable(QStringLiteral("%1 (%2, %3): %4, want %5")
                                         .arg(value, 0, 'g', 17).arg(width).arg(decimals)
                                         .arg(formatNumber(value, width, decimals), reference(value, width, decimals))));
            }
        }
    }
}

void TestDecoders::floatFromDatagram()
{
    // Two filler bytes plus four float bytes make six, so offset 2 is the last offset that fits.
    const QByteArray data = QByteArray("xx") + floatBytes(-2.25f);
    // Offset 2 reads bytes 2 to 5 as a big-endian float.
    QCOMPARE(getFloatFromDatagram(data, 2), -2.25f);
    QCOMPARE(getFloatFromDatagram(data, 3), 0.0f); // would end past the data
    // A negative offset, and one so large that offset plus four would exceed int, both yield zero
    // instead of a read.
    QCOMPARE(getFloatFromDatagram(data, -1), 0.0f);
    QCOMPARE(getFloatFromDatagram(data, std::numeric_limits<int>::max()), 0.0f);
}

void TestDecoders::workerDecodesOnlyOutsideReadPass()
{
    // A fresh Worker has no protocol until getProtocolFormat stores one.
    Worker worker;
    const QByteArray line(":00FFE3 -0012U-0150 0025\r\n");

    // Before the device reported a protocol (Format FF FF FF FF) nothing decodes.
    worker.setReadFlagForTest(false);
    // No read pass is running, but no protocol has been stored either, so heave stays empty.
    worker.processOutputData(line);
    QCOMPARE(worker.currentSample()[OutputDataType::Heave], QString());

    // The returned protocol value is Format byte 3, here 3, the TSS1 value.
    QCOMPARE(worker.getProtocolFormat(bytes({0, 0, 0, 3}), QString(), 0), 3u);
    // While a read pass runs, output lines are dropped and the port record's flags stay zero.
    worker.setReadFlagForTest(true);
    worker.processOutputData(line);
    QCOMPARE(worker.currentSample()[OutputDataType::Heave], QString());
    QCOMPARE(worker.protocolRecord(0).dataFlg[0], uint8_t(0));

    // Once the read pass ends, the same line decodes and the flags are set.
    worker.setReadFlagForTest(false);
    worker.processOutputData(line);
    QCOMPARE(worker.currentSample()[OutputDataType::Heave], QStringLiteral("-0.120"));
    QCOMPARE(worker.currentSample()[OutputDataType::Roll], QStringLiteral("-01.50"));
    QCOMPARE(worker.protocolRecord(0).dataFlg[0], uint8_t(0xC2));

    // A Format[3] above 239 is no protocol of the device, whatever the rest says.
    worker.getProtocolFormat(bytes({0x80, 0, 0, 0xF0}), QString(), 0);
    worker.processOutputData(QByteArray("+9.99\r\n"));
    // The line is ignored, so roll keeps the value from the earlier TSS line.
    QCOMPARE(worker.currentSample()[OutputDataType::Roll], QStringLiteral("-01.50"));
}

void TestDecoders::workerEulerOrderFollowsStoredProtocol()
{
    Worker worker;
    const QByteArray frame = eulerFrame(bytes({0x3F, 0xC0, 0, 0}), floatBytes(-1.5f), floatBytes(359.94f));

    // Stores value 9 for port 0 before any frame is fed in.
    worker.getProtocolFormat(bytes({0, 0, 0, 9}), QString(), 0);
    worker.processPredefinedProtocols(9, frame);
    QCOMPARE(worker.currentSample()[OutputDataType::Roll], QStringLiteral("+01.50"));
    QCOMPARE(worker.protocolRecord(0).dataFlg[0], uint8_t(0xE0));

    // A cut frame leaves the sample as it was and says it carries nothing.
    worker.processPredefinedProtocols(9, frame.left(16));
    QCOMPARE(worker.currentSample()[OutputDataType::Roll], QStringLiteral("+01.50"));
    QCOMPARE(worker.protocolRecord(0).dataFlg[0], uint8_t(0));

    // Switching to value 8 makes the same big-endian frame read little-endian, so roll becomes
    // "+00.00", as in the EulerL row of decoding_data.
    worker.getProtocolFormat(bytes({0, 0, 0, 8}), QString(), 0);
    worker.processPredefinedProtocols(8, frame);
    QCOMPARE(worker.currentSample()[OutputDataType::Roll], QStringLiteral("+00.00"));
}

void TestDecoders::workerCustomLayoutKeepsHeaderUntilChanged()
{
    Worker worker;
    QSignalSpy headerSpy(&worker, &Worker::signalProtocolHeaderSetText);
    // C0 selects roll and pitch in the Custom layout. "OLD" is the header held before the first
    // line arrives.
    worker.getProtocolFormat(bytes({0xC0, 0, 0, 0}), QStringLiteral("OLD"), 0);
    worker.setReadFlagForTest(false);

    worker.processOutputData(QByteArray("HDR+1.23,-4.56\r\n"));
    QCOMPARE(worker.currentSample()[OutputDataType::Roll], QStringLiteral("+1.23"));
    QCOMPARE(worker.currentSample()[OutputDataType::Pitch], QStringLiteral("-4.56"));
    QCOMPARE(worker.protocolRecord(0).header, QStringLiteral("HDR"));
    QCOMPARE(worker.protocolRecord(0).dataFlg[0], uint8_t(0xC0));
    // The header is announced once, as a key and value pair: "HEADER" and the text found.
    QCOMPARE(headerSpy.count(), 1);
    QCOMPARE(headerSpy.at(0).at(0).toString(), QStringLiteral("HEADER"));
    QCOMPARE(headerSpy.at(0).at(1).toString(), QStringLiteral("HDR"));

    // The header is taken once per change of settings, not from every line.
    worker.processOutputData(QByteArray("ABC+2,+3\r\n"));
    QCOMPARE(worker.currentSample()[OutputDataType::Roll], QStringLiteral("+2"));
    // The second line has a different prefix, yet both the stored header and the spy count stay
    // the same.
    QCOMPARE(worker.protocolRecord(0).header, QStringLiteral("HDR"));
    QCOMPARE(headerSpy.count(), 1);
}

void TestDecoders::workerMarksFieldsInActivePortRecord()
{
    // The fields decoded for the port the device names are marked in that
    // port's record, not in port 0's.
    Worker worker;
    // The "$pid#" line sets the active port from its number.
    worker.processAsciiLine(QByteArray("$pid#3\r\n"), 0);
    QCOMPARE(worker.activePort(), uint8_t(3));
    // The format is stored for port 3, the port the device named.
    worker.getProtocolFormat(bytes({0, 0, 0, 3}), QString(), 3);
    worker.setReadFlagForTest(false);

    worker.processOutputData(QByteArray(":00FFE3 -0012U-0150 0025\r\n"));
    QCOMPARE(worker.currentSample()[OutputDataType::Heave], QStringLiteral("-0.120"));
    QCOMPARE(worker.protocolRecord(3).dataFlg[0], uint8_t(0xC2));
    // Port 0's record never received a format and keeps zero flags.
    QCOMPARE(worker.protocolRecord(0).dataFlg[0], uint8_t(0));
}

using Frames = QList<QPair<int, QByteArray>>;

// Each row lists (value, frame) pairs in the order they arrive.
void TestDecoders::workerSampleIsNewestFrame_data()
{
    QTest::addColumn<Frames>("frames");

    const float other[18] = {-2.0f, 4.0f, 12.5f, 1.0f, 2.0f, -3.0f, 0, 0, 0, 0, 0, 0.5f, 0, 0, -0.5f, 1.0f, 2.0f, 3.0f};
    const QByteArray first = binaryPayload(SampleFloats);
    const QByteArray second = binaryPayload(other);
    // Little-endian floats, which decode correctly under ProtoEulerL when decodeFrame is given
    // false below.
    const QByteArray euler = eulerFrame(floatBytes(-7.5f, false), floatBytes(8.25f, false), floatBytes(90.0f, false));
    const QByteArray marker("$TALVENOR#");

    QTest::newRow("binary, binary") << Frames{{ProtoBinaryData, first}, {ProtoBinaryData, second}};
    QTest::newRow("binary, Euler") << Frames{{ProtoBinaryData, first}, {ProtoEulerL, euler}};
    QTest::newRow("Euler, binary") << Frames{{ProtoEulerL, euler}, {ProtoBinaryData, second}};
    // The cut second frame is rejected, so the expected sample keeps the first frame's values
    // while the flags drop to zero.
    QTest::newRow("binary, cut binary") << Frames{{ProtoBinaryData, first}, {ProtoBinaryData, second.left(40)}};
    QTest::newRow("Ethernet binary, binary, Euler")
        << Frames{{ProtoBinaryDataEth, marker + second}, {ProtoBinaryData, first}, {ProtoEulerL, euler}};
}

// However the worker keeps its sample between frames, reading it gives what
// decoding every frame in turn gives.
void TestDecoders::workerSampleIsNewestFrame()
{
    QFETCH(Frames, frames);
    Worker worker;
    // The worker and this reference both start from a default OutputDataType.
    OutputDataType expected;
    uint8_t expectedFlags[4] = {};
    for (const auto &[value, frame] : frames) {
        worker.processPredefinedProtocols(uint8_t(value), frame);
        // Applying decodeFrame to one sample, frame by frame, gives the state the worker must end
        // with.
        decodeFrame(uint8_t(value), frame, false, expected, expectedFlags);
    }
    QCOMPARE(worker.currentSample().data, expected.data);
    // Frames reach port 0's record because no port was named.
    QCOMPARE(flagBytes(worker.protocolRecord(0).dataFlg, 4), flagBytes(expectedFlags, 4));
}

// Generates main with a QCoreApplication and no GUI. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDecoders)
#include "tst_decoders.moc"
