// Byte builders of the stand-in sensor's output: one function per frame or
// line layout, pure, so tests can build the exact bytes without a terminal.
#ifndef TRELVIX_STANDIN_FRAMES_H
#define TRELVIX_STANDIN_FRAMES_H

#include "motion.h"

#include <QByteArray>
#include <QList>

#include <array>
#include <optional>

namespace standin {

// The output protocols the stand-in can stream.
enum class Protocol { BinaryData, EulerL, EulerB, EM1000, EM3000, Fansweep, TSS1, TSS3, TOG, ISH, PRDID, RawData, Custom };

// All protocols, in the order of the enum.
const QList<Protocol>& allProtocols();
// Name as the protocol selectors show it ("BinaryData", "EM1000", ...).
QByteArray protocolName(Protocol p);
// Protocol value of the device's protocol word (18 for BinaryData, ...). A
// Custom layout has no fixed value: its word is the layout's four bytes.
quint32 protocolValue(Protocol p);
// The protocol that streams for a protocol word value: values above 21 are a
// Custom layout; values without a stream of ours give nothing.
std::optional<Protocol> protocolForValue(quint32 value);

// Four bytes as "a.b.c.d" in unsigned decimal, the device's protocol word text.
QByteArray dottedBytes(const QByteArray& fourBytes);
// The four bytes of a protocol word text "a.b.c.d" or "a.b.c.d:port"; empty
// when it does not have four numeric parts.
QByteArray parseDottedBytes(const QByteArray& text);

// XOR of all bytes, the check byte of the BinaryData frame.
quint8 xorOf(const QByteArray& bytes);

// The 18 floats of a BinaryData frame for a sample: 0-5 angles and rates,
// 11 heave, 14 heave velocity, 15-17 accelerations, the others 0.
std::array<float, 18> binaryDataFloats(const Sample& s);

// "$TALVENOR#", 18 big-endian IEEE floats (72 bytes), XOR of those 72 bytes: 83 bytes.
QByteArray buildBinaryDataFrame(const std::array<float, 18>& values);
// FA FF 32 0C, roll, pitch, yaw as IEEE floats (big- or little-endian), and a
// check byte that makes bytes 1..16 sum to 0 modulo 256: 17 bytes.
QByteArray buildEulerFrame(bool bigEndian, float roll, float pitch, float yaw);
// 00 90 (EM1000) or 90 90 (EM3000), then little-endian int16 roll, pitch,
// heave and uint16 yaw, all in hundredths: 10 bytes.
QByteArray buildEmFrame(bool em3000, double roll, double pitch, double heave, double yaw);
// 10, big-endian uint16 roll and pitch as angle/360*65536 (negative angles
// wrapped to 0..360), big-endian int16 heave in millimetres, a status byte 00,
// 10: 9 bytes.
QByteArray buildFansweepFrame(double roll, double pitch, double heave);

// ":" + two hex digits horizontal acceleration code + four hex digits vertical
// acceleration code + " " + heave in cm + status letter (U for TSS1, H for
// TSS3) + roll in hundredths + " " + pitch in hundredths, CR LF. Magnitudes
// have four digits, negative ones a "-" before them: ":00FFE3 -0012U-0150 0025".
QByteArray buildTssLine(bool tss3, quint8 horizontalAcc, qint16 verticalAcc, double heave, double roll, double pitch);
// The acceleration codes of a TSS line for a sample: horizontal acceleration in
// 0.1 m/s^2 (0..255) and vertical acceleration beside gravity in mm/s^2.
quint8 tssHorizontalAcc(const Sample& s);
qint16 tssVerticalAcc(const Sample& s);
// "HD" yaw, "PI" pitch, "RO" roll, comma separated, CR LF: each field carries a
// two-letter prefix before its number.
QByteArray buildTogLine(double yaw, double pitch, double roll);
// "$ISH,yaw,pitch,roll*hh" CR LF, hh the XOR of the bytes between "$" and "*".
QByteArray buildIshLine(double yaw, double pitch, double roll);
// "$PRDID,pitch,roll,yaw*hh" CR LF.
QByteArray buildPrdidLine(double pitch, double roll, double yaw);
// 16 comma-separated fields, CR LF: "RAWDATA", counter, time, heave, heave
// velocity, temperature, status, then roll, pitch, yaw, the three rates and
// the three accelerations in fields 7 to 15.
QByteArray buildRawDataLine(quint32 counter, double timeSeconds, const Sample& s);
// The header text, then the fields that the format bits select, each with an
// explicit sign, comma separated, CR LF. Byte 0 bits 7..0: roll, pitch, yaw,
// roll rate, pitch rate, yaw rate, heave, heave velocity; byte 1 bits 7..3:
// accelerations x, y, z, counter, checksum (XOR of the line so far).
QByteArray buildCustomLine(const QByteArray& format, const QByteArray& header, const Sample& s, quint32 counter);

// What the stand-in writes for one sample of a protocol.
QByteArray buildSampleFrame(Protocol p, const Sample& s, quint32 counter, double timeSeconds,
                            const QByteArray& customFormat, const QByteArray& customHeader);

} // namespace standin

#endif
