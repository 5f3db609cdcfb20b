// Serial answer parser and the protocol record setters.
#include "worker.h"

void Worker::cmdProcessor()
{
    // Minimal identity parsing until the full parser lands.
    while (!m_answerQueue.isEmpty()) {
        const QByteArray line = m_answerQueue.takeFirst().trimmed();
        const int hash = line.indexOf('#');
        if (!line.contains('$') || hash < 0)
            continue;
        const QByteArray tag = line.left(hash + 1);
        const QString value = QString::fromUtf8(line.mid(hash + 1));
        // A serial answer is used only when longer than 7 characters, counted before any prefix is
        // stripped. Example: "XJV12345678" leaves rest "12345678", so hardwareId "12", serialDate
        // "345678" and serialId empty.
        if (tag.contains("srn") && value.size() > 7) {
            QString rest = value;
            if (rest.startsWith(QLatin1String("XJV")) || rest.startsWith(QLatin1String("VIV")))
                rest = rest.mid(3);
            m_factorySettings.serialNr = rest;
            m_factorySettings.hardwareId = rest.left(2);
            m_factorySettings.serialDate = rest.mid(2, 6);
            m_factorySettings.serialId = rest.mid(8);
            Q_EMIT signalEnableSpecialHardwareFeature(m_factorySettings);
        } else if (tag.contains("prn") && value.size() > 7
                   && (value.startsWith(QLatin1String("XJV")) || value.startsWith(QLatin1String("VIV")))) {
            // The part number is kept whole, prefix included, and only when it carries one of the
            // two prefixes.
            m_factorySettings.partNr = value;
            Q_EMIT signalEnableSpecialHardwareFeature(m_factorySettings);
        }
    }
}

// Copies at most four bytes. A shorter array leaves the missing bytes zero, and bytes past the
// fourth are ignored.
uint32_t Worker::getProtocolFormat(QByteArray prtformat, QString header, uint8_t id)
{
    uint8_t bytes[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && i < prtformat.size(); ++i)
        bytes[i] = static_cast<uint8_t>(prtformat.at(i));
    return getProtocolFormat(bytes, header, id);
}

// prtformat must point at four readable bytes. An id past the records returns 0 and changes
// nothing. The header is stored only when the packed word exceeds 22; otherwise the record keeps
// its previous header.
uint32_t Worker::getProtocolFormat(uint8_t *prtformat, QString header, uint8_t id)
{
    if (id >= m_protocol.size())
        return 0;
    OutputProtocolType &record = m_protocol[id];
    std::copy(prtformat, prtformat + 4, record.Format);
    const uint32_t value = calculateProtocolValue(id);
    if (value > 22)
        record.header = header;
    return value;
}

void Worker::getEthProtocolFormat(uint8_t prt, uint8_t transporter)
{
    m_ethPayloadProtocol = prt;
    m_ethTransport = transporter;
}

// Packs Format big-endian. For example, {0,0,1,2} gives 258. valid is false only when all four
// bytes are zero.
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

// Only the text is kept; nothing is derived from it.
void FirmwareVersion::parse(const QString &text)
{
    m_text = text;
}
