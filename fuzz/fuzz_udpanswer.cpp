// Arbitrary datagrams through the settings-answer parser and its check, and
// into the worker's device model, without sockets.
//
// Input: byte 0 bit 0 puts the answer keyword in front of the rest (so most
// inputs reach the fields), bit 1 makes a set command wait for an answer that
// ends with the last four datagram bytes (with bit 3: four bytes from its
// middle), bit 2 the OEM brand; the rest is the datagram.
#include "fuzzapp.h"
#include "settingscheck.h"
#include "udpdatagrams.h"
#include "worker.h"

namespace {

Worker &worker()
{
    startQuietApplication();
    static Worker w;
    return w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    QByteArray datagram;
    if (mode & 1u)
        datagram = udp::AnswerKeyword;
    datagram.append(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    // An exact-size copy: a read past the datagram is a read past the buffer.
    const QByteArray exact(datagram.constData(), datagram.size());

    const std::optional<udp::SettingsAnswer> a = udp::parseSettingsAnswer(exact);
    if (a) {
        require(exact.startsWith(udp::AnswerKeyword));
        require(exact.size() >= udp::MinimalAnswerSize);
        require(!a->partNr || exact.size() >= udp::MinimalAnswerWithPartNumberSize);
        require(exact.endsWith(a->trailer));
        require(a->customHeader.size() == 8);
        require(a->firmwareVersion.size() <= 255);
        // Any answer against a settings datagram made of its own first bytes.
        udp::settingsHeld(exact.left(76), *a);
    }

    // What the check takes it takes as the layout reads it; what it drops it says why.
    const udp::CheckedAnswer checked = udp::checkSettingsAnswer(exact);
    require(checked.answer.has_value() == checked.fault.isEmpty());
    require(!checked.answer || (a && checked.answer->trailer == a->trailer
                                && checked.answer->firmwareVersion == a->firmwareVersion));

    // The event-log description of a set command takes any bytes.
    require(!udp::describeSettingsDatagram(exact).isEmpty());
    require(udp::headerText(exact).size() <= exact.size());

    Worker &w = worker();
    s_deployForPelmoMarine = (mode & 4u) != 0;
    // A command left waiting by an earlier input keeps its own signature.
    static QByteArray signature;
    if (mode & 2u) {
        const QByteArray command = QByteArray("$TALVEN#") + ((mode & 8u) ? exact.mid(12, 4) : exact.right(4));
        signature = command.right(4);
        // The link is not up: the command is refused and nothing is written.
        w.sendUdpCmdDatagram(QStringLiteral("0.0.0.0"), command, 0);
    }
    const bool pending = w.isSetPending();
    const QString summary = w.processUdpCmdDatagrams(exact, true);
    // Taken exactly when it passes the check and, with a command waiting, carries its signature.
    require(summary.isEmpty() == (!checked.answer || (pending && !exact.endsWith(signature))));
    require(summary.isEmpty() || !w.isSetPending());
    require(w.processUdpCmdDatagrams(exact, false).isEmpty());
    return 0;
}
