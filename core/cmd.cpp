// Command tables and the set-command sender.
#include "ethernetlink.h"
#include "worker.h"

#include <QMutexLocker>

#include <algorithm>
#include <iterator>
#include <utility>

const QList<QByteArray> &GetCommands()
{
    static const QList<QByteArray> commands = {
        "$getsrn#",  "$getpelmo#", "$getprn#",  "$getfwv#",       "$getfrq#",  "$getpid#",  "$getbd1#",
        "$getbd2#",  "$getbd3#",   "$getbd4#",  "$getprt#",       "$getprt#1", "$getprt#2", "$getprt#3",
        "$geteth#",  "$getflg#",   "$gethvon#", "$getrof#",       "$getpof#",  "$getyof#",  "$getethstatus#",
        "$getsrp#",  "$getdsp#",   "$getsip#",  "$getdip#",       "$gettemp#", "$getappv#",
    };
    return commands;
}

const QHash<QByteArray, unsigned char> &SetCmdMap()
{
    static const QHash<QByteArray, unsigned char> map = {
        {"$setsrn#", 0},  {"$setfrq#", 1},  {"$setbd1#", 2},  {"$setbd2#", 3},  {"$setbd3#", 4},  {"$setbd4#", 5},
        {"$sethdr#", 6},  {"$setprt#", 7},  {"$sethvon#", 8}, {"$setsrp#", 9},  {"$setdsp#", 10}, {"$seteth#", 11},
        {"$setsip#", 12}, {"$setdip#", 13}, {"$setflg#", 14}, {"$setrof#", 15}, {"$setpof#", 16}, {"$setyof#", 17},
        {"$setnor#", 18}, {"$setmxb#", 19}, {"$setmyb#", 20}, {"$setmzb#", 21},
    };
    return map;
}

namespace {

// Set-command ids of SetCmdMap().
enum SetCmdId : unsigned char {
    CmdSrn = 0, CmdFrq = 1, CmdBd1 = 2, CmdBd2 = 3, CmdBd3 = 4, CmdBd4 = 5, CmdHdr = 6, CmdPrt = 7,
    CmdSrp = 9, CmdDsp = 10, CmdEth = 11, CmdSip = 12, CmdDip = 13, CmdFlg = 14, CmdRof = 15, CmdPof = 16,
    CmdYof = 17, CmdNor = 18, CmdMxb = 19, CmdMyb = 20, CmdMzb = 21
};

struct SetCmdRow
{
    uint32_t bit;
    SetCmdId id;
    int port = -1; // device port of a "$setprt#" bit
};

// Pending-set bits in the order the device must receive them.
constexpr SetCmdRow kSetPriority[] = {
    {0x1, CmdFrq},         {0x1000, CmdHdr},
    {0x2, CmdPrt, 0},      {0x1000000, CmdPrt, 1}, {0x2000000, CmdPrt, 2}, {0x4000000, CmdPrt, 3},
    {0x4, CmdSrn},         {0x4000, CmdBd1},    {0x8000, CmdBd2},    {0x10000, CmdBd3},  {0x20000, CmdBd4},
    {0x40, CmdSip},        {0x80, CmdDip},      {0x100, CmdFlg},     {0x10, CmdSrp},     {0x20, CmdDsp},
    {0x400000, CmdEth},    {0x200, CmdRof},     {0x400, CmdPof},     {0x800, CmdYof},    {0x40000, CmdNor},
    {0x80000, CmdMxb},     {0x100000, CmdMyb},  {0x200000, CmdMzb},
};

uint32_t prtBitOfPort(int port)
{
    const SetCmdRow *row = std::find_if(std::begin(kSetPriority), std::end(kSetPriority),
                                        [port](const SetCmdRow &r) { return r.id == CmdPrt && r.port == port; });
    return row == std::end(kSetPriority) ? 0 : row->bit;
}

QString dottedBytes(uint32_t word)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(word >> 24)
        .arg((word >> 16) & 0xFF)
        .arg((word >> 8) & 0xFF)
        .arg(word & 0xFF);
}

// A UDP port text; anything that is not a port number becomes 0.
quint16 portFromText(const QString &text)
{
    bool ok = false;
    const uint port = text.toUInt(&ok, 10);
    return (ok && port < 65536) ? static_cast<quint16>(port) : 0;
}

QString pointDecimal(QString text)
{
    return text.replace(QLatin1Char(','), QLatin1Char('.'));
}

// The rate a baud text names, or 0 when it names none of BAUD_LIST.
qint32 baudRateOfText(const QString &text)
{
    bool ok = false;
    const int rate = text.trimmed().toInt(&ok, 10);
    return ok && BAUD_LIST.contains(rate) ? rate : 0;
}

// Ticks to wait for the device to confirm a new rate of the port in use (1 s).
constexpr int BaudAnswerTicks = 20;

} // namespace

bool Worker::NoEthernetSupport() const
{
    bool ok = false;
    const int id = m_factorySettings.hardwareId.toInt(&ok, 10);
    return ok && id == 56;
}

void Worker::getIMUsettingsFlag(int flg, int cmd_type, QString values)
{
    QMutexLocker locker(&m_cmdMutex);
    m_setBurst->add(static_cast<uint32_t>(flg));

    const QStringList f = values.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    // A short list keeps the earlier texts of the missing fields.
    auto field = [&f](int i, const QString &old) { return i < f.size() ? f.at(i) : old; };

    switch (cmd_type) {
    case 0:
        for (int i = 0; i < 4; ++i)
            m_baudText[i] = field(i, m_baudText[i]);
        if (f.size() > 4)
            m_dynamicIp = f.at(4).toInt(nullptr, 10) != 0;
        m_ipText = field(5, m_ipText);
        m_dstIpText = field(6, m_dstIpText);
        m_imuUdpPortText = field(7, m_imuUdpPortText);
        m_localUdpPortText = field(8, m_localUdpPortText);
        break;
    case 1:
        if (!f.isEmpty()) {
            bool ok = false;
            const qulonglong word = f.at(0).toULongLong(&ok, 10);
            m_imuFlagWord = (ok && word <= 0xFFFFFFFFull) ? static_cast<uint32_t>(word) : 0;
        }
        m_rollOffsetText = field(1, m_rollOffsetText);
        m_pitchOffsetText = field(2, m_pitchOffsetText);
        m_yawOffsetText = field(3, m_yawOffsetText);
        m_frequencyText = field(4, m_frequencyText);
        break;
    case 3:
        m_northOffsetText = field(0, m_northOffsetText);
        for (int i = 0; i < 3; ++i)
            m_magBiasText[i] = field(i + 1, m_magBiasText[i]);
        break;
    case 2:
        // A port whose protocol is not set again keeps streaming what the
        // window handed over for it: read it so at once.
        for (int port = 0; port < 4; ++port) {
            if (!(m_setBurst->mask() & prtBitOfPort(port)))
                takeLayoutToSend(port);
        }
        break;
    default:
        break; // protocol data travel with signalSetProtocolFormat
    }
}

void Worker::tellSetCommandsNotSent(uint32_t mask)
{
    QByteArrayList names;
    uint32_t named = 0;
    for (const SetCmdRow &row : kSetPriority) {
        if (!(mask & row.bit))
            continue;
        named |= row.bit;
        const QByteArray name = SetCmdMap().key(row.id);
        names << (row.port >= 0 ? name + " (port " + QByteArray::number(row.port) + ')' : name);
    }
    if (mask & ~named)
        names << "0x" + QByteArray::number(mask & ~named, 16);
    Q_EMIT signalErrorLoggerWrite("msg Error : Worker : set commands not sent : " + names.join(", "));
    Q_EMIT signalSetCommandsNotSent(mask);
}

void Worker::SendIMUsetCommands()
{
    const SetCmdRow *row = std::find_if(std::begin(kSetPriority), std::end(kSetPriority),
                                        [this](const SetCmdRow &r) { return (m_setBurst->mask() & r.bit) != 0; });
    if (row == std::end(kSetPriority)) {
        m_setBurst->sent(m_setBurst->mask()); // bits of no command
        return;
    }
    m_setBurst->sent(row->bit);

    QString value;
    switch (row->id) {
    case CmdFrq:
        value = m_frequencyText;
        break;
    case CmdHdr:
        // The active port comes from the device; never index past the records.
        if (m_activePort < m_layoutToSend.size() && m_layoutToSend[m_activePort].pending)
            value = m_layoutToSend[m_activePort].header;
        else if (m_activePort < m_protocol.size())
            value = m_protocol[m_activePort].header;
        break;
    case CmdPrt: {
        const int port = row->port;
        // The device is given the layout now: its stream is read with it from here.
        takeLayoutToSend(port);
        OutputProtocolType &record = m_protocol[static_cast<size_t>(port)];
        value = QStringLiteral("%1.%2.%3.%4:%5")
                    .arg(record.Format[0])
                    .arg(record.Format[1])
                    .arg(record.Format[2])
                    .arg(record.Format[3])
                    .arg(port);
        std::fill(std::begin(record.dataFlg), std::end(record.dataFlg), 0);
        break;
    }
    case CmdBd1:
    case CmdBd2:
    case CmdBd3: {
        const QString &text = m_baudText[row->id - CmdBd1];
        if (text.contains(QLatin1String("unknown")))
            return;
        value = text;
        break;
    }
    case CmdBd4:
        value = m_baudText[3];
        break;
    case CmdSip:
        if (m_dynamicIp) {
            value = QStringLiteral("0.0.0.0");
            m_idleCount = setSleepDogValue_ms(2500);
            // The device's new address is read before the rest goes; a burst
            // that ends here ends the pass with it.
            m_readPass->start();
        } else {
            m_link->setSensorAddress(QHostAddress(m_ipText));
            value = m_ipText;
        }
        break;
    case CmdDip:
        value = m_dstIpText;
        break;
    case CmdFlg:
        value = dottedBytes(m_imuFlagWord);
        break;
    case CmdSrp:
        m_link->setDevicePort(portFromText(m_imuUdpPortText));
        value = QString::number(m_link->devicePort());
        break;
    case CmdDsp:
        m_link->setLocalDataPort(portFromText(m_localUdpPortText));
        value = QString::number(m_link->localDataPort());
        break;
    case CmdEth:
        value = m_ethSetText.isEmpty() ? QStringLiteral("%1,%2").arg(m_ethTransport).arg(m_ethPayloadProtocol)
                                       : m_ethSetText;
        break;
    case CmdRof:
        value = pointDecimal(m_rollOffsetText);
        break;
    case CmdPof:
        value = pointDecimal(m_pitchOffsetText);
        break;
    case CmdYof:
        value = pointDecimal(m_yawOffsetText);
        break;
    case CmdNor:
        value = m_northOffsetText;
        break;
    case CmdMxb:
    case CmdMyb:
    case CmdMzb:
        value = m_magBiasText[row->id - CmdMxb];
        break;
    case CmdSrn:
        break;
    }

    const QByteArray name = SetCmdMap().key(row->id);
    if (!(m_linkMode & 2u))
        return;
    writeSerialData(name + value.toLatin1() + "\r\n");

    // A new rate for the device port this link runs through: the device
    // answers at the old rate and then listens only at the new one, so the
    // port must follow once the device has confirmed it.
    if (row->id >= CmdBd1 && row->id <= CmdBd4 && row->id - CmdBd1 == m_activePort && m_serialLink->port()->isOpen()
        && !m_halt) {
        const qint32 rate = baudRateOfText(value);
        if (rate != 0 && rate != m_serialLink->port()->baudRate())
            m_baudChange = {row->id - CmdBd1, rate, BaudAnswerTicks, false};
    }
}

void Worker::noteBaudAnswer(int port, const QByteArray &value)
{
    if (port != m_baudChange.port || m_baudChange.taken)
        return;
    if (baudRateOfText(QString::fromLatin1(value)) == m_baudChange.rate)
        m_baudChange.taken = true; // the next tick reopens the port
    else
        m_baudChange = BaudChange(); // the device kept another rate: stay
}

bool Worker::baudChangeStep()
{
    if (m_baudChange.port < 0)
        return false;
    if (m_baudChange.taken) {
        UserSettingsType settings = m_serialLink->settings();
        settings.baudRate = m_baudChange.rate;
        settings.stringBaudRate = QString::number(m_baudChange.rate);
        m_baudChange = BaudChange();
        Q_EMIT signalErrorLoggerWrite(QStringLiteral("msg Info : Worker : reopening %1 at %2 baud")
                                          .arg(settings.portName, settings.stringBaudRate)
                                          .toUtf8());
        // Reopening also reads the device's settings again over the new rate;
        // set commands still pending follow that pass.
        // The same device: what it reported about itself still holds.
        openPort(settings);
        // The next connect must find the device at the rate it now has.
        if (m_serialLink->isLinked())
            Q_EMIT signalSerialBaudRateTaken(settings.portName, settings.baudRate);
        return true;
    }
    if (--m_baudChange.ticksLeft > 0)
        return true;
    Q_EMIT signalErrorLoggerWrite(QStringLiteral("msg Error : Worker : no answer to the new rate %1 of the port in "
                                                 "use; the port stays at %2 baud")
                                      .arg(m_baudChange.rate)
                                      .arg(m_serialLink->port()->baudRate())
                                      .toUtf8());
    m_baudChange = BaudChange();
    return false;
}
