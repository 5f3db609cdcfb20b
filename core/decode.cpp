// Output-protocol decoding: frames and text lines into display texts.
#include "decode.h"

#include <QByteArrayView>
#include <QtEndian>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <cstring>

namespace {

// Width and decimals of the display texts, by field.
struct NumberFormat
{
    int width;
    int decimals;
};
constexpr NumberFormat AngleFormat{6, 2}; // roll, pitch, their rates, yaw rate, heave velocity
constexpr NumberFormat YawFormat{6, 1};
constexpr NumberFormat HeaveFormat{6, 3};
constexpr NumberFormat AccelFormat{7, 4};

// dataFlg byte 0
constexpr uint8_t FlgRoll = 0x80;
constexpr uint8_t FlgPitch = 0x40;
constexpr uint8_t FlgYaw = 0x20;
constexpr uint8_t FlgHeave = 0x02;

NumberFormat displayFormat(int position)
{
    switch (position) {
    case OutputDataType::Yaw:
        return YawFormat;
    case OutputDataType::Heave:
        return HeaveFormat;
    case OutputDataType::AccX:
    case OutputDataType::AccY:
    case OutputDataType::AccZ:
        return AccelFormat;
    default:
        return AngleFormat;
    }
}

float floatFromBits(quint32 bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

const uchar *bytesOf(const QByteArray &frame)
{
    return reinterpret_cast<const uchar *>(frame.constData());
}

// A field of a text sentence where the layout has a number ("inf" and "nan"
// are numbers a device may send; as a value they read 0).
bool readsAsNumber(const QByteArray &field, double *value = nullptr)
{
    bool ok = false;
    const double v = field.toDouble(&ok);
    if (!ok)
        return false;
    if (value)
        *value = std::isfinite(v) ? v : 0.0;
    return true;
}

bool allNumbers(const QList<QByteArray> &fields, int first, int last)
{
    if (fields.size() <= last)
        return false;
    for (int k = first; k <= last; ++k) {
        if (!readsAsNumber(fields.at(k)))
            return false;
    }
    return true;
}

QByteArray cleanText(const QByteArray &line)
{
    QByteArray text = line.trimmed();
    for (char &c : text) {
        if (c == '*' || c == ';' || c == ' ' || c == '\r' || c == '\n')
            c = ',';
    }
    return text;
}

bool decodeBinaryData(const QByteArray &frame, int offset, DecodedSample &out)
{
    float values[BinarySampleFloats];
    if (!readBinaryData(frame, offset, values, out.dataFlg))
        return false;
    using P = OutputDataType;
    for (int i : {P::Roll, P::Pitch, P::Yaw, P::RollRate, P::PitchRate, P::YawRate, P::Heave, P::HeaveVelocity,
                  P::AccX, P::AccY, P::AccZ})
        out.setSingle(i, values[i]);
    return true;
}

bool decodeEuler(const QByteArray &frame, bool bigEndian, DecodedSample &out)
{
    static const char header[] = {char(0xFA), char(0xFF), char(0x32), char(0x0C)};
    if (frame.size() < 17 || std::memcmp(frame.constData(), header, sizeof header) != 0)
        return false;
    const uchar *p = bytesOf(frame);
    auto angle = [&](int at) {
        return floatFromBits(bigEndian ? qFromBigEndian<quint32>(p + at) : qFromLittleEndian<quint32>(p + at));
    };
    out.setSingle(OutputDataType::Roll, angle(4));
    out.setSingle(OutputDataType::Pitch, angle(8));
    out.setSingle(OutputDataType::Yaw, angle(12));
    out.dataFlg[0] |= FlgRoll | FlgPitch | FlgYaw;
    return true;
}

bool decodeEm(uint8_t value, const QByteArray &frame, DecodedSample &out)
{
    const uchar first = value == ProtoEM1000 ? 0x00 : 0x90;
    if (frame.size() < 10 || uchar(frame.at(0)) != first || uchar(frame.at(1)) != 0x90)
        return false;
    const uchar *p = bytesOf(frame);
    // Hundredths, scaled in single precision (a yaw of 655.35 shows as 655.3).
    out.setSingle(OutputDataType::Roll, qFromLittleEndian<qint16>(p + 2) / 100.0f);
    out.setSingle(OutputDataType::Pitch, qFromLittleEndian<qint16>(p + 4) / 100.0f);
    out.setSingle(OutputDataType::Heave, qFromLittleEndian<qint16>(p + 6) / 100.0f);
    out.setSingle(OutputDataType::Yaw, qFromLittleEndian<quint16>(p + 8) / 100.0f);
    out.dataFlg[0] |= FlgRoll | FlgPitch | FlgHeave | FlgYaw;
    return true;
}

bool decodeFansweep(const QByteArray &frame, DecodedSample &out)
{
    if (frame.size() < 9 || frame.at(0) != 0x10 || frame.at(8) != 0x10)
        return false;
    const uchar *p = bytesOf(frame);
    // A full turn in 16 bits; above half a turn the angle is negative.
    auto angle = [](quint16 raw) {
        const double degrees = raw * 360.0 / 65536.0;
        return degrees > 180.0 ? degrees - 360.0 : degrees;
    };
    out.setDouble(OutputDataType::Roll, angle(qFromBigEndian<quint16>(p + 1)));
    out.setDouble(OutputDataType::Pitch, angle(qFromBigEndian<quint16>(p + 3)));
    out.setDouble(OutputDataType::Heave, qFromBigEndian<qint16>(p + 5) / 1000.0);
    out.dataFlg[0] |= FlgRoll | FlgPitch | FlgHeave;
    return true;
}

bool decodeTss(const QByteArray &frame, DecodedSample &out)
{
    QByteArray text = cleanText(frame);
    if (text.startsWith(':'))
        text.remove(0, 1);
    if (text.startsWith('R'))
        text.remove(0, 1);
    // The status letter glued between heave and roll separates them. It is
    // the first letter after the acceleration field, whose hex digits may
    // themselves be F; lower case marks the settling modes.
    const int firstField = text.indexOf(',');
    for (int i = firstField < 0 ? int(text.size()) : firstField + 1; i < text.size(); ++i) {
        if (QByteArrayView("UuHhGgFf").contains(text.at(i))) {
            text[i] = ',';
            break;
        }
    }
    const QList<QByteArray> fields = text.split(',');
    QList<QByteArray> f;
    f.reserve(fields.size());
    for (const QByteArray &field : fields) {
        if (!field.isEmpty())
            f.append(field);
    }
    // Heave, roll and pitch are the numbers in fields 1 to 3. Any other line
    // is not a TSS sample (a cut or garbled line): reusing fields, or reading
    // junk as 0, would show a false attitude.
    // Field 0 is the acceleration codes in hexadecimal.
    double heave = 0, roll = 0, pitch = 0;
    if (f.size() < 4 || !std::all_of(f.first().cbegin(), f.first().cend(), isxdigit) || !readsAsNumber(f.at(1), &heave) || !readsAsNumber(f.at(2), &roll)
        || !readsAsNumber(f.at(3), &pitch))
        return false;
    out.setDouble(OutputDataType::Heave, heave / 100.0);
    out.setDouble(OutputDataType::Roll, roll / 100.0);
    out.setDouble(OutputDataType::Pitch, pitch / 100.0);
    out.dataFlg[0] |= FlgHeave | FlgRoll | FlgPitch;
    return true;
}

bool decodeText(uint8_t value, const QByteArray &frame, DecodedSample &out)
{
    // A sentence garbled on its way must not show as the sensor's values.
    if (sentenceChecksum(frame) == SentenceChecksum::Fails)
        return false;
    if (value == ProtoTSS1 || value == ProtoTSS3)
        return decodeTss(frame, out);

    // Each sentence has its fields where its layout puts them, numbers where
    // it sends numbers; a line of anything else is no sample of it.
    const QList<QByteArray> f = cleanTextFields(frame);
    switch (value) {
    case ProtoTOG: {
        // "HD" yaw, "PI" pitch, "RO" roll: a two-letter prefix before each number.
        if (f.size() < 3)
            return false;
        for (int k = 0; k < 3; ++k) {
            if (f.at(k).size() <= 2 || !readsAsNumber(f.at(k).mid(2)))
                return false;
        }
        out.setText(OutputDataType::Yaw, f.at(0).mid(2));
        out.setText(OutputDataType::Pitch, f.at(1).mid(2));
        out.setText(OutputDataType::Roll, f.at(2).mid(2));
        out.dataFlg[0] = FlgYaw | FlgPitch | FlgRoll;
        return true;
    }
    case ProtoISH:
        if (!f.first().endsWith("ISH") || !allNumbers(f, 1, 3))
            return false;
        out.setText(OutputDataType::Yaw, f.at(1));
        out.setText(OutputDataType::Pitch, f.at(2));
        out.setText(OutputDataType::Roll, f.at(3));
        out.dataFlg[0] = FlgYaw | FlgPitch | FlgRoll;
        return true;
    case ProtoPRDID:
        if (!f.first().endsWith("PRDID") || !allNumbers(f, 1, 3))
            return false;
        out.setText(OutputDataType::Pitch, f.at(1));
        out.setText(OutputDataType::Roll, f.at(2));
        out.setText(OutputDataType::Yaw, f.at(3));
        out.dataFlg[0] = FlgPitch | FlgRoll | FlgYaw;
        return true;
    case ProtoRawDataFull:
        // Sixteen fields; the angles, rates and accelerations in 7 to 15.
        if (!allNumbers(f, 7, 15))
            return false;
        for (int i = 0; i < 6; ++i)
            out.setText(i, f.at(7 + i));
        for (int i = 0; i < 3; ++i)
            out.setText(OutputDataType::AccX + i, f.at(13 + i));
        out.dataFlg[0] = 0xFC;
        out.dataFlg[1] = 0xE0;
        return true;
    default:
        // RawData (1), UPX and PSXN10 carry nothing shown; other values name no protocol.
        return false;
    }
}

} // namespace

SentenceChecksum sentenceChecksum(const QByteArray &line)
{
    const QByteArray text = line.trimmed();
    const qsizetype star = text.size() - 3;
    if (star < 0 || text.at(star) != '*')
        return SentenceChecksum::Absent;
    bool hex = false;
    const uint sent = text.mid(star + 1).toUInt(&hex, 16);
    // "*" and two hex digits only: toUInt alone would take a sign or a blank.
    if (!hex || !std::isxdigit(static_cast<unsigned char>(text.at(star + 1)))
        || !std::isxdigit(static_cast<unsigned char>(text.at(star + 2))))
        return SentenceChecksum::Absent;
    const qsizetype first = text.startsWith('$') || text.startsWith('!') ? 1 : 0;
    uint8_t sum = 0;
    for (qsizetype i = first; i < star; ++i)
        sum ^= static_cast<uint8_t>(text.at(i));
    return sum == sent ? SentenceChecksum::Holds : SentenceChecksum::Fails;
}

bool isKnownProtocol(uint32_t value)
{
    switch (value) {
    case 2: case 10: case 11: case 12: case 17: case 20:
        return false;
    default:
        return value <= LastPredefinedProtocol;
    }
}

QString formatNumber(double value, int width, int decimals)
{
    // The digits of QString::arg(value, width, 'f', decimals, '0') without
    // parsing a "%1" template for every field: a fourth of the time, and the
    // decoders format eleven numbers per BinaryData frame.
    QString text = QString::number(value, 'f', decimals);
    // Zero padding around "nan" or "inf" ("00-inf") reads as a number: show them bare.
    if (!std::isfinite(value))
        return text;
    const qsizetype pad = width - text.size();
    if (pad > 0)
        text.insert(text.startsWith(QLatin1Char('-')) ? 1 : 0, QString(pad, QLatin1Char('0')));
    if (text.startsWith(QLatin1Char('0')))
        text[0] = QLatin1Char('+');
    return text;
}

void readBinarySample(const QByteArray &frame, int offset, float values[BinarySampleFloats])
{
    for (int i = 0; i < BinarySampleFloats; ++i)
        values[i] = getFloatFromDatagram(frame, offset + 4 * i);
}

bool readBinaryData(const QByteArray &frame, int offset, float values[BinarySampleFloats], uint8_t dataFlg[4])
{
    // A short frame would read as zeros and show a false attitude: ignore it.
    if (offset < 0 || frame.size() < offset + BinarySampleBytes)
        return false;
    readBinarySample(frame, offset, values);
    dataFlg[0] = 0xFF;
    dataFlg[1] = 0xF8;
    return true;
}

void formatBinarySample(const float values[BinarySampleFloats], OutputDataType &sample)
{
    using P = OutputDataType;
    for (int i : {P::Roll, P::Pitch, P::Yaw, P::RollRate, P::PitchRate, P::YawRate, P::Heave, P::HeaveVelocity,
                  P::AccX, P::AccY, P::AccZ}) {
        const NumberFormat f = displayFormat(i);
        sample[i] = formatNumber(values[i], f.width, f.decimals);
    }
}

QList<QByteArray> cleanTextFields(const QByteArray &line)
{
    return cleanText(line).split(',');
}

void DecodedSample::reset()
{
    std::memset(dataFlg, 0, sizeof dataFlg);
    std::fill(std::begin(kind), std::end(kind), Empty);
}

QString displayText(const DecodedSample &sample, int position)
{
    switch (sample.kind[position]) {
    case DecodedSample::Single:
    case DecodedSample::Double: {
        const NumberFormat f = displayFormat(position);
        return formatNumber(sample.number[position], f.width, f.decimals);
    }
    case DecodedSample::Text:
        return QString::fromLatin1(sample.text[position]);
    case DecodedSample::Empty:
        break;
    }
    return QString();
}

bool decodeFrameValues(uint8_t value, const QByteArray &frame, bool eulerBigEndian, DecodedSample &out)
{
    out.reset();
    switch (value) {
    case ProtoBinaryDataEth:
        return decodeBinaryData(frame, BinaryMarkerSize, out);
    case ProtoBinaryData:
        return decodeBinaryData(frame, 0, out);
    case ProtoEulerL:
    case ProtoEulerB:
        return decodeEuler(frame, eulerBigEndian, out);
    case ProtoEM1000:
    case ProtoEM3000:
        return decodeEm(value, frame, out);
    case ProtoFansweep:
        return decodeFansweep(frame, out);
    default:
        return decodeText(value, frame, out);
    }
}

namespace {

void writeDisplayTexts(const DecodedSample &decoded, OutputDataType &sample)
{
    for (int i = 0; i < OutputDataType::Size; ++i) {
        if (decoded.kind[i] != DecodedSample::Empty)
            sample[i] = displayText(decoded, i);
    }
}

} // namespace

bool decodeFrame(uint8_t value, const QByteArray &frame, bool eulerBigEndian,
                 OutputDataType &sample, uint8_t dataFlg[4])
{
    DecodedSample decoded;
    const bool ok = decodeFrameValues(value, frame, eulerBigEndian, decoded);
    std::memcpy(dataFlg, decoded.dataFlg, 4);
    if (ok)
        writeDisplayTexts(decoded, sample);
    return ok;
}

void decodeCustomValues(const QByteArray &line, const uint8_t format[4], DecodedSample &out, QByteArray *header)
{
    out.reset();
    QList<QByteArray> fields = line.trimmed().split(',');
    const int n = fields.size();

    // A header may lead the first value: "HDR+1.23". It ends at the first
    // sign. (Adding up the positions of both signs, as a shortcut for "the
    // one that is there", cuts "HDR+1.2e-3" in the wrong place.)
    QByteArray &first = fields.first();
    QByteArray head;
    int start = 0;
    if (!first.startsWith('+') && !first.startsWith('-')) {
        const int plus = first.indexOf('+');
        const int minus = first.indexOf('-');
        const int k = plus < 0 ? minus : (minus < 0 ? plus : qMin(plus, minus));
        if (k < 1) {
            head = first;
            start = 1;
        } else {
            head = first.left(k);
            first.remove(0, k);
        }
    }
    if (header)
        *header = head;

    struct Selection
    {
        int byte;
        uint8_t bit;
        int position;
    };
    static constexpr Selection selections[] = {
        {0, 0x80, OutputDataType::Roll},      {0, 0x40, OutputDataType::Pitch},
        {0, 0x20, OutputDataType::Yaw},       {0, 0x10, OutputDataType::RollRate},
        {0, 0x08, OutputDataType::PitchRate}, {0, 0x04, OutputDataType::YawRate},
        {0, 0x02, OutputDataType::Heave},     {0, 0x01, OutputDataType::HeaveVelocity},
        {1, 0x80, OutputDataType::AccX},      {1, 0x40, OutputDataType::AccY},
        {1, 0x20, OutputDataType::AccZ},      {1, 0x10, OutputDataType::Counter},
        {1, 0x08, OutputDataType::Checksum},
    };
    int index = start;
    for (const Selection &s : selections) {
        if (!(format[s.byte] & s.bit))
            continue;
        out.setText(s.position, fields.at(index % n));
        out.dataFlg[s.byte] |= s.bit;
        ++index;
    }
}

void decodeCustom(const QByteArray &line, const uint8_t format[4], OutputDataType &sample,
                  uint8_t dataFlg[4], QString *header)
{
    DecodedSample decoded;
    QByteArray head;
    decodeCustomValues(line, format, decoded, &head);
    if (header)
        *header = QString::fromLatin1(head);
    dataFlg[0] = decoded.dataFlg[0];
    dataFlg[1] = decoded.dataFlg[1];
    writeDisplayTexts(decoded, sample);
}

bool headerSplitsFields(const QByteArray &header)
{
    return header.contains('+') || header.contains('-') || header.contains(',');
}
