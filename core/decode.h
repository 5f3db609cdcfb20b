// Output-protocol decoding as pure functions: one frame or text line in, the
// display texts of one sample and its field bits out. The Worker calls these
// for every frame; tests, fuzzers and benchmarks call them directly.
#ifndef TRELVIX_DECODE_H
#define TRELVIX_DECODE_H

#include "common.h"
#include "protocolvalue.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

// Protocol values of the device's protocol word.

// Values above this one select the Custom text layout.
constexpr uint32_t LastPredefinedProtocol = 21;

// Floats in a binary sample, and the bytes they take.
constexpr int BinarySampleFloats = 18;
constexpr int BinarySampleBytes = 4 * BinarySampleFloats;
// The Ethernet BinaryData datagram keeps the 10-byte "$TALVENOR#" marker.
constexpr int BinaryMarkerSize = 10;

// True for the values 0 to 21 that name a protocol (2, 10, 11, 12, 17 and 20 do not).
bool isKnownProtocol(uint32_t value);

// Fixed notation, zero padded on the left to width with the sign before the
// zeros; a leading zero becomes "+": 1.5 (6, 2) gives +01.50, -1.5 gives -01.50.
QString formatNumber(double value, int width, int decimals);

// The eighteen big-endian floats of a binary sample starting at offset;
// a float past the end of frame reads 0.
void readBinarySample(const QByteArray &frame, int offset, float values[BinarySampleFloats]);

// The floats of a BinaryData sample starting at offset, and the fields they
// fill marked in dataFlg (which is left as it was when the frame is too short
// to hold the sample; then false is returned and values are untouched).
bool readBinaryData(const QByteArray &frame, int offset, float values[BinarySampleFloats], uint8_t dataFlg[4]);

// Writes positions 0 to 5, 11, 14 and 15 to 17 of sample from the floats of
// the same positions.
void formatBinarySample(const float values[BinarySampleFloats], OutputDataType &sample);

// Trims the line, turns "*", ";", blanks, CR and LF into "," and splits at ","
// keeping empty fields; always at least one field.
QList<QByteArray> cleanTextFields(const QByteArray &line);

// A text sentence may end in "*" and two hexadecimal digits: the XOR of its
// bytes from after a leading "$" or "!" (or from its start) up to the "*".
enum class SentenceChecksum {
    Absent, // no "*hh" at its end (white space aside)
    Holds,
    Fails,
};
SentenceChecksum sentenceChecksum(const QByteArray &line);

// One sample as the decoders read it, before it becomes display text: the
// numbers of the binary protocols (a float kept as the frame carries it) and
// of TSS, and the fields of the other text protocols as received. Reused from
// sample to sample: decoding resets only what it needs, so a stream of
// numeric samples allocates nothing.
struct DecodedSample
{
    enum Kind : uint8_t { Empty, Single, Double, Text };

    uint8_t dataFlg[4] = {0, 0, 0, 0};
    Kind kind[OutputDataType::Size] = {};
    double number[OutputDataType::Size] = {};
    QByteArray text[OutputDataType::Size];

    void reset();
    void setSingle(int position, float value)
    {
        kind[position] = Single;
        number[position] = value;
    }
    void setDouble(int position, double value)
    {
        kind[position] = Double;
        number[position] = value;
    }
    void setText(int position, const QByteArray &value)
    {
        kind[position] = Text;
        text[position] = value;
    }
};

// The display text of a decoded field: numbers in the field's number format
// (formatNumber with its width and decimals), text as received.
QString displayText(const DecodedSample &sample, int position);

// Decodes one frame or line of protocol value into out (reset first; its
// dataFlg marks the fields read). eulerBigEndian picks the byte order of the
// Euler floats. A text line must have the protocol's layout (its fields where
// the protocol has them, numbers where it sends numbers): a line of anything
// else is no sample. Returns false when nothing was decoded.
bool decodeFrameValues(uint8_t value, const QByteArray &frame, bool eulerBigEndian, DecodedSample &out);

// The Custom layout into out (reset first), as decodeCustom below.
void decodeCustomValues(const QByteArray &line, const uint8_t format[4], DecodedSample &out, QByteArray *header);

// Decodes one frame or line of protocol value into sample. dataFlg (four
// bytes) is cleared first and then marks the fields written. eulerBigEndian
// picks the byte order of the Euler floats. Returns false when nothing was
// decoded: unknown value, frame too short or without its header, a line
// without the protocol's layout, text protocols that carry no fields, a
// text line whose checksum fails.
bool decodeFrame(uint8_t value, const QByteArray &frame, bool eulerBigEndian,
                 OutputDataType &sample, uint8_t dataFlg[4]);

// The Custom layout: comma separated fields, optionally led by a header glued
// to the first value ("HDR+1.23,-4.56"). Each set bit of format bytes 0 and 1
// takes the next field (index modulo the field count) unchanged. Clears
// dataFlg bytes 0 and 1 and sets the bits of the fields written. The header
// found is stored in *header when header is not null.
void decodeCustom(const QByteArray &line, const uint8_t format[4], OutputDataType &sample,
                  uint8_t dataFlg[4], QString *header);

// Whether a Custom header would be cut apart from its line: decodeCustom ends
// the header at the first sign and splits fields at ",", so a header holding
// "+", "-" or "," would be read as part of the values.
bool headerSplitsFields(const QByteArray &header);

#endif // TRELVIX_DECODE_H
