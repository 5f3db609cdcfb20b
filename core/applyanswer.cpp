// The worker's side of the serial answer parser: the answer queue, what each
// answer changes, and the protocol record setters.
#include "answertags.h"
#include "decode.h"
#include "ethernetlink.h"
#include "worker.h"

#include <QtEndian>

#include <algorithm>
#include <utility>

using answers::AnswerKey;
using answers::KeyRow;

namespace {

// Index of "$getsip#" in GetCommands(), where a retried address read resumes.
constexpr int kGetSipIndex = 23;

bool hasBrandPrefix(const QByteArray &value)
{
    return value.startsWith("XJV") || value.startsWith("VIV");
}

QString latin1(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

// A strictly decimal number from min to max, or -1 for anything else.
int numberInRange(const QByteArray &text, int max)
{
    qint64 n = 0;
    return answers::readInteger(text, 0, max, n) ? static_cast<int>(n) : -1;
}

} // namespace

void Worker::handOverIdentity()
{
    // One key for the whole record: the newest identity is all the window needs.
    handOverAnswer(static_cast<int>(AnswerKey::Srn) * 8, [this] {
        Q_EMIT signalEnableSpecialHardwareFeature(m_factorySettings);
    });
}

void Worker::cmdProcessor()
{
    while (!m_answerQueue.isEmpty()) {
        const QByteArray line = m_answerQueue.first().trimmed();
        const int hash = line.indexOf('#');
        if (!line.contains('$') || hash < 0) {
            m_answerQueue.removeFirst();
            continue;
        }
        const QByteArray tag = line.left(hash + 1).trimmed();
        const QByteArray value = line.mid(hash + 1);
        m_answerQueue.removeFirst();
        applyAnswer(tag, value);
    }
}

void Worker::logOutOfRange(const QByteArray &tag, const QByteArray &value)
{
    logReceived("msg Error : Worker : cmdProcessor : out of range, nothing changed : " + tag + value);
}

void Worker::applyAnswer(const QByteArray &tag, const QByteArray &value)
{
    const KeyRow *row = answers::keyRowOf(tag);
    if (!row)
        return; // unrecognised answer
    // What the window gets of this answer is coalesced by key (and port) in a flood.
    const int key = static_cast<int>(row->id) * 8;

    switch (row->id) {
    case AnswerKey::EchoCmd:
    case AnswerKey::Hvon:
    case AnswerKey::Temp:
        break;

    case AnswerKey::Hdr:
        // The device names the header its Custom layout now streams with (a
        // "$sethdr#" of the editor's or typed on the Command Line tab): lines
        // that begin with it are output, whatever it holds.
        if (m_activePort < 4 && m_protocol[m_activePort].value > 22)
            m_protocol[m_activePort].header = latin1(value);
        break;

    case AnswerKey::Srn: {
        if (value.size() <= 7)
            break;
        const QString number = latin1(hasBrandPrefix(value) ? value.mid(3) : value);
        m_factorySettings.serialNr = number;
        m_factorySettings.hardwareId = number.left(2);
        m_factorySettings.serialDate = number.mid(2, 6);
        m_factorySettings.serialId = number.mid(8);
        handOverIdentity();
        break;
    }

    case AnswerKey::Pelmo:
        if (s_deployForPelmoMarine)
            m_factorySettings.oemSerial = latin1(value);
        break;

    case AnswerKey::Prn:
        if (value.size() > 7 && hasBrandPrefix(value)) {
            m_factorySettings.partNr = latin1(value);
            handOverIdentity();
        }
        break;

    case AnswerKey::Fwv:
        if (value.size() >= 10) {
            m_factorySettings.fwv = latin1(value);
            m_firmwareVersion.parse(m_factorySettings.fwv);
            handOverIdentity();
        }
        break;

    case AnswerKey::Appv:
        m_factorySettings.appv = latin1(value);
        handOverIdentity();
        break;

    case AnswerKey::Frq: {
        qint64 hz = 0;
        if (!answers::readInteger(value, answers::MinFrequency, answers::MaxFrequency, hz)) {
            logOutOfRange(tag, value);
            break;
        }
        m_outputFrequency = static_cast<uint32_t>(hz);
        handOverAnswer(key, [this, text = latin1(value)] { Q_EMIT m_uiIMUfreqBoxSetIndex(text); });
        break;
    }

    case AnswerKey::Bd1:
    case AnswerKey::Bd2:
    case AnswerKey::Bd3:
    case AnswerKey::Bd4:
        // A rate the port cannot run at would show as one it can (the
        // selector's first); a set command waiting for this answer is
        // still told that the device did not take its rate.
        if (!answers::isBaudRateText(value)) {
            logOutOfRange(tag, value);
            noteBaudAnswer(static_cast<int>(row->id) - static_cast<int>(AnswerKey::Bd1), value);
            break;
        }
        handOverAnswer(key, [this, port = static_cast<int>(row->id) - static_cast<int>(AnswerKey::Bd1), value] {
            Q_EMIT m_uiBaudRateBoxSetIndex(port, value);
        });
        noteBaudAnswer(static_cast<int>(row->id) - static_cast<int>(AnswerKey::Bd1), value);
        break;

    case AnswerKey::Pid: {
        // A port that does not exist would stop framing and decoding the
        // stream, which goes on through the port the link runs on.
        const int id = numberInRange(value, answers::LastDevicePort);
        if (id < 0) {
            logOutOfRange(tag, value);
            break;
        }
        m_activePort = static_cast<uint8_t>(id);
        handOverAnswer(key, [this, id] { Q_EMIT signalSetActivePrtId(id); });
        break;
    }

    case AnswerKey::Prt: {
        QByteArray text = value;
        text.replace(':', '.').replace(',', '.');
        const QList<QByteArray> parts = text.split('.');
        // Four bytes, and the port as a fifth part when it is not port 0.
        if (parts.size() != 4 && parts.size() != 5) {
            logOutOfRange(tag, value);
            break;
        }
        // A byte or a port out of range would put another protocol in a
        // record, possibly that of the port the stream comes through.
        uint8_t bytes[4];
        for (int i = 0; i < 4; ++i) {
            const int byte = numberInRange(parts.at(i), 255);
            if (byte < 0) {
                logOutOfRange(tag, value);
                return;
            }
            bytes[i] = static_cast<uint8_t>(byte);
        }
        uint8_t port = 0;
        if (parts.size() == 5) {
            const int p = numberInRange(parts.at(4), answers::LastDevicePort);
            if (p < 0) {
                logOutOfRange(tag, value);
                return;
            }
            port = static_cast<uint8_t>(p);
        }
        // The answer carries no header: a Custom layout keeps the one it has,
        // or its lines would read as answers where the header holds "#".
        getProtocolFormat(bytes, m_protocol[port].header, port);
        OutputProtocolType &record = m_protocol[port];
        std::fill(std::begin(record.dataFlg), std::end(record.dataFlg), 0);
        handOverAnswer(key + port, [this, record, port] { Q_EMIT signalProcessProtocolParameters(record, port); });
        break;
    }

    case AnswerKey::EthStatus: {
        // The link is up (1) or down (0).
        const int status = numberInRange(value, 1);
        if (status < 0) {
            logOutOfRange(tag, value);
            break;
        }
        handOverAnswer(key, [this, status] { Q_EMIT signalSetLinkStatus(status); });
        break;
    }

    case AnswerKey::Eth: {
        // The transport, then the protocol of the Ethernet stream.
        const QList<QByteArray> parts = value.split(',');
        qint64 transport = 0;
        qint64 payload = 0;
        if (parts.size() != 2 || !answers::readInteger(parts.at(0), 0, 0xFFFF, transport)
            || !answers::readInteger(parts.at(1), 0, LastPredefinedProtocol, payload)
            || !isKnownProtocol(static_cast<uint32_t>(payload))) {
            logOutOfRange(tag, value);
            break;
        }
        m_ethTransport = static_cast<uint16_t>(transport);
        m_ethPayloadProtocol = static_cast<uint16_t>(payload);
        handOverAnswer(key, [this, payload = m_ethPayloadProtocol, transport = m_ethTransport] {
            Q_EMIT signalProcessEthProtocolParameters(payload, transport);
        });
        break;
    }

    case AnswerKey::Flg: {
        QByteArray text = value;
        text.replace('-', '.');
        // Four bytes of one word; only the flags that exist may be set.
        QList<QByteArray> parts;
        uint32_t word = 0;
        if (answers::readOctets(text, 4, parts)) {
            for (const QByteArray &part : parts)
                word = (word << 8) | part.toUInt();
        }
        if (parts.isEmpty() || (word & ~answers::ImuFlagBits) != 0) {
            logOutOfRange(tag, value);
            break;
        }
        UserSettings.imuFlags = word;
        handOverAnswer(key, [this, word] { Q_EMIT signalProcessIMUFlags(word); });
        break;
    }

    case AnswerKey::Rof:
    case AnswerKey::Pof:
    case AnswerKey::Yof: {
        double offset = 0;
        if (!answers::readDecimal(value, -answers::OffsetLimit, answers::OffsetLimit, offset)) {
            logOutOfRange(tag, value);
            break;
        }
        handOverAnswer(key, [this, axis = static_cast<int>(row->id) - static_cast<int>(AnswerKey::Rof), offset] {
            Q_EMIT m_uiDoubleSpinBoxOffsetSetValue(axis, offset);
        });
        break;
    }

    case AnswerKey::Nor: {
        double offset = 0;
        if (!answers::readDecimal(value, -answers::NorthOffsetLimit, answers::NorthOffsetLimit, offset)) {
            logOutOfRange(tag, value);
            break;
        }
        handOverAnswer(key, [this, offset] { Q_EMIT doubleSpinBoxNorthOffsetSetValue(offset); });
        break;
    }

    case AnswerKey::Mxb:
    case AnswerKey::Myb:
    case AnswerKey::Mzb: {
        double bias = 0;
        if (!answers::readDecimal(value, -answers::GaussLimit, answers::GaussLimit, bias)) {
            logOutOfRange(tag, value);
            break;
        }
        handOverAnswer(key, [this, axis = static_cast<int>(row->id) - static_cast<int>(AnswerKey::Mxb), bias] {
            Q_EMIT doubleSpinBoxGaussSetValue(axis, bias);
        });
        break;
    }

    case AnswerKey::Srp:
    case AnswerKey::Dsp: {
        if (NoEthernetSupport())
            break;
        qint64 port = 0;
        if (!answers::readInteger(value, 1, 0xFFFF, port)) {
            logOutOfRange(tag, value);
            break;
        }
        if (row->id == AnswerKey::Srp) {
            m_link->setDevicePort(static_cast<quint16>(port));
            handOverAnswer(key, [this, text = latin1(value)] { Q_EMIT m_uiLineEditIMUUdpPortSetText(text); });
        } else {
            m_link->setLocalDataPort(static_cast<quint16>(port));
            handOverAnswer(key, [this, text = latin1(value)] { Q_EMIT m_uiLineEditLocalUdpPortSetText(text); });
        }
        break;
    }

    case AnswerKey::Sip: {
        if (NoEthernetSupport())
            break;
        QList<QByteArray> parts;
        if (!answers::readOctets(value, 4, parts)) {
            logOutOfRange(tag, value);
            break;
        }
        if (value == "0.0.0.0") {
            // A device with Ethernet may not have its address yet: ask again a few times.
            if (m_ethernetAvailable && m_sipRetry < 4) {
                ++m_sipRetry;
                m_idleCount = setSleepDogValue_ms(100);
                m_readPass->repeatFrom(kGetSipIndex);
                break;
            }
            m_sipRetry = 0;
            handOverAnswer(key, [this] { Q_EMIT m_uiLineEditIMUIP4SetText({"0", "0", "0", "0"}); });
            break;
        }
        m_link->setSensorAddress(QHostAddress(latin1(value)));
        handOverAnswer(key, [this, parts] { Q_EMIT m_uiLineEditIMUIP4SetText(parts); });
        break;
    }

    case AnswerKey::Dip: {
        if (NoEthernetSupport())
            break;
        QByteArray text = value;
        text.replace(',', '.');
        // The address, or the address behind one more number.
        QList<QByteArray> parts = text.split('.');
        const QByteArray address = parts.size() == 5 ? parts.mid(1).join('.') : text;
        qint64 lead = 0;
        QList<QByteArray> octets;
        if (!answers::readOctets(address, 4, octets)
            || (parts.size() == 5 && !answers::readInteger(parts.first(), 0, 0xFFFF, lead))) {
            logOutOfRange(tag, value);
            break;
        }
        handOverAnswer(key, [this, parts] { Q_EMIT m_uiLineEditDstIP4SetText(parts); });
        break;
    }
    }
}

uint32_t Worker::getProtocolFormat(QByteArray prtformat, QString header, uint8_t id)
{
    // A word needs four bytes; a shorter one leaves the record as it is.
    if (prtformat.size() < 4)
        return 0;
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(prtformat.at(i));
    // On a serial link a set command follows: until it has gone the device
    // streams the old protocol, which must not be read under this layout.
    if ((m_linkMode & 2u) && id < m_layoutToSend.size()) {
        LayoutToSend &layout = m_layoutToSend[id];
        layout.pending = true;
        std::copy(std::begin(bytes), std::end(bytes), layout.Format);
        layout.header = header;
        return qFromBigEndian<uint32_t>(bytes);
    }
    return getProtocolFormat(bytes, header, id);
}

void Worker::takeLayoutToSend(int port)
{
    LayoutToSend &layout = m_layoutToSend[static_cast<size_t>(port)];
    if (!std::exchange(layout.pending, false))
        return;
    const uint32_t value = getProtocolFormat(layout.Format, layout.header, static_cast<uint8_t>(port));
    // The device streams with the header typed: nothing to learn from lines
    // of the old protocol that are still on their way.
    if (value > LastPredefinedProtocol && !layout.header.isEmpty() && port == m_activePort)
        m_headerChanged = false;
}

uint32_t Worker::getProtocolFormat(uint8_t *prtformat, QString header, uint8_t id)
{
    if (!prtformat || id >= m_protocol.size())
        return 0;
    OutputProtocolType &record = m_protocol[id];
    std::copy(prtformat, prtformat + 4, record.Format);
    const uint32_t value = calculateProtocolValue(id);
    // Only Custom layouts carry a header.
    if (value > 22)
        record.header = header;
    return value;
}

void Worker::getEthProtocolFormat(uint8_t prt, uint8_t transporter)
{
    m_ethPayloadProtocol = prt;
    m_ethTransport = transporter;
    m_ethSetText = QStringLiteral("%1,%2").arg(transporter).arg(prt);
}

uint32_t Worker::calculateProtocolValue(uint8_t k)
{
    if (k >= m_protocol.size())
        return 0;
    OutputProtocolType &record = m_protocol[k];
    record.value = (uint32_t(record.Format[0]) << 24) | (uint32_t(record.Format[1]) << 16)
                   | (uint32_t(record.Format[2]) << 8) | uint32_t(record.Format[3]);
    record.valid = record.value != 0;
    return record.value;
}
