// The answer parser's key table: which answer tags it reads. The receive
// path asks it too, to tell the device's answers from output lines that
// happen to look like them, so there is one list of keys.
#ifndef TRELVIX_ANSWERTAGS_H
#define TRELVIX_ANSWERTAGS_H

#include <QByteArray>
#include <QList>

namespace answers {

enum class AnswerKey {
    EchoCmd, Srn, Pelmo, Prn, Fwv, Appv, Frq, Bd1, Bd2, Bd3, Bd4, Pid, Prt, EthStatus, Eth, Hdr, Flg,
    Rof, Pof, Yof, Nor, Mxb, Myb, Mzb, Srp, Dsp, Sip, Dip, Hvon, Temp
};

struct KeyRow
{
    const char *key;
    AnswerKey id;
};

// Tested in this order; the first key a tag contains decides. "ethstatus"
// must come before "eth", "srn" before "pelmo". "hvon" and "temp" change
// nothing, but the device answers them in every read pass: they are answers
// all the same, never output lines.
inline constexpr KeyRow kAnswerKeys[] = {
    {"echocmd", AnswerKey::EchoCmd}, {"srn", AnswerKey::Srn},   {"pelmo", AnswerKey::Pelmo},
    {"prn", AnswerKey::Prn},         {"fwv", AnswerKey::Fwv},   {"appv", AnswerKey::Appv},
    {"frq", AnswerKey::Frq},         {"bd1", AnswerKey::Bd1},   {"bd2", AnswerKey::Bd2},
    {"bd3", AnswerKey::Bd3},         {"bd4", AnswerKey::Bd4},   {"pid", AnswerKey::Pid},
    {"prt", AnswerKey::Prt},         {"ethstatus", AnswerKey::EthStatus},
    {"eth", AnswerKey::Eth},         {"hdr", AnswerKey::Hdr},   {"flg", AnswerKey::Flg},
    {"rof", AnswerKey::Rof},         {"pof", AnswerKey::Pof},   {"yof", AnswerKey::Yof},
    {"nor", AnswerKey::Nor},         {"mxb", AnswerKey::Mxb},   {"myb", AnswerKey::Myb},
    {"mzb", AnswerKey::Mzb},         {"srp", AnswerKey::Srp},   {"dsp", AnswerKey::Dsp},
    {"sip", AnswerKey::Sip},         {"dip", AnswerKey::Dip},   {"hvon", AnswerKey::Hvon},
    {"temp", AnswerKey::Temp},
};

// The row of the first key that tag contains, or null: how the parser
// reads a tag.
const KeyRow *keyRowOf(const QByteArray &tag);

// Whether tag ("$" up to and including its first "#") is, as a whole, one
// that the parser reads: "$" key "#", or the command form "$get" key "#" or
// "$set" key "#" that a device may echo. A tag that merely holds a key
// ("$north#") is none.
bool isAnswerTag(const QByteArray &tag);

// Answer values are read strictly: the number's own characters and nothing
// around them (no blank, no unit, no exponent), and only within what the
// setting can hold. Each returns false, leaving out untouched, for anything
// else.

// Decimal digits, with a "-" in front only when min is negative.
bool readInteger(const QByteArray &text, qint64 min, qint64 max, qint64 &out);

// Decimal digits with at most one "." between or after them, a sign in front
// allowed ("-1.25", "+3", "0.5").
bool readDecimal(const QByteArray &text, double min, double max, double &out);

// Dotted decimal octets 0 to 255, exactly count of them.
bool readOctets(const QByteArray &text, int count, QList<QByteArray> &out);

// What the settings can hold.
constexpr qint64 MinFrequency = 1; // Hz; the frequency selector's custom entry takes the same
constexpr qint64 MaxFrequency = 500;
constexpr qint64 LastDevicePort = 3;      // 0 RS232 .. 3 AUX RS422
constexpr uint32_t ImuFlagBits = 0x3F;    // invert roll .. positive yaw
constexpr double OffsetLimit = 90.0;      // degrees, roll, pitch and yaw offsets
constexpr double NorthOffsetLimit = 360.0; // degrees
constexpr double GaussLimit = 4.0;        // magnetometer bias

// Whether text is one of the baud rates a device port runs at, written as the
// baud selectors write it ("115200").
bool isBaudRateText(const QByteArray &text);

// The tags of a command line typed by the user: the command's own ("$getxyz#")
// and the answer form without "get" or "set" ("$xyz#"); none for a line that
// is no command.
QList<QByteArray> commandTags(const QByteArray &command);

} // namespace answers

#endif // TRELVIX_ANSWERTAGS_H
