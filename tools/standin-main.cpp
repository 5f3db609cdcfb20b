// trelvix-standin: a stand-in sensor on a pseudo-terminal, so the tool can be
// tried without hardware. Prints the terminal's path, answers the tool's
// commands and, like a sensor just powered on, streams BinaryData at its
// output frequency from the start; --protocol picks another protocol, or none
// for a sensor that only answers. --udp adds the same sensor's Ethernet side
// on this machine's network adapter, for the tool's Ethernet connect;
// --serial-number, --roll and --heading make a second stand-in a second sensor.
#include "standinsensor.h"
#include "standinudp.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QSocketNotifier>
#include <QTextStream>
#include <QUdpSocket>

#include <cctype>
#include <cstdio>
#include <unistd.h>

namespace {

// Whether a sensor (another stand-in) already answers discovery from
// address: two at one address would each take part of what is sent there.
// (One at another address may hear the probe on its socket for broadcasts;
// it answers from its own address.)
bool answeredAt(const QHostAddress& address)
{
    // Binding to the address with port 0 lets the system pick a free port, so replies come back to
    // this socket and their sender can be compared; if the address cannot be bound, no sensor is
    // taken to answer there.
    QUdpSocket probe;
    if (!probe.bind(address, 0))
        return false;
    // Sends the discovery text to port 8088, the port the Ethernet side listens on (see the --udp
    // help), then waits for whoever replies.
    probe.writeDatagram(QByteArray("READ$TALVEN#0000   scan for IMU   "), address, 8088);
    // One 300 ms budget covers all waits: each round waits only for what is left, and
    // waitForReadyRead returns false once it runs out, which ends the loop with no match.
    QDeadlineTimer deadline(300);
    while (probe.waitForReadyRead(int(deadline.remainingTime()))) {
        while (probe.hasPendingDatagrams()) {
            // The comparison treats an IPv4-mapped IPv6 sender as its IPv4 address, so a reply
            // reported in either form matches.
            if (probe.receiveDatagram().senderAddress().isEqual(address, QHostAddress::ConvertV4MappedToIPv4))
                return true;
        }
    }
    return false;
}

// Typed text with each \xHH (two hexadecimal digits) turned into that byte.
QByteArray unescaped(const QByteArray& typed)
{
    // Example: "A\x0dB" gives A, the byte 0x0D, B; the i += 3 and the loop's own ++i step over the
    // four escape characters. A \x not followed by two hexadecimal digits, as "\x4" at the end, is
    // copied as typed.
    QByteArray out;
    for (int i = 0; i < typed.size(); ++i) {
        const QByteArray digits = typed.mid(i + 2, 2);
        const bool escape = typed.mid(i, 2) == "\\x" && digits.size() == 2
                            && std::isxdigit(static_cast<unsigned char>(digits.at(0)))
                            && std::isxdigit(static_cast<unsigned char>(digits.at(1)));
        if (escape) {
            out.append(char(digits.toInt(nullptr, 16)));
            i += 3;
        } else {
            out.append(typed.at(i));
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("trelvix-standin");

    // Names are collected in allProtocols() order, so the index found below in names is also an
    // index into allProtocols().
    QByteArrayList names;
    for (standin::Protocol p : standin::allProtocols())
        names << standin::protocolName(p);
    const QByteArray noStream = "none";
    const QByteArray defaultProtocol = standin::protocolName(standin::Protocol::BinaryData);

    // The sensor is made before the options so that its own answers for frq and srn can be quoted
    // in the help text and serve as defaults.
    StandinSensor sensor;
    const QByteArray defaultRate = sensor.answer("frq");

    QCommandLineParser parser;
    parser.setApplicationDescription("Stand-in motion sensor on a pseudo-terminal. Type the printed path "
                                     "into the port box of the tool's settings dialog.\n"
                                     "Lines typed on its standard input change it while it runs: stop and "
                                     "start end and resume the serial stream (as --protocol and --rate give "
                                     "it), mute and unmute its answers (on its Ethernet side too), "
                                     "send LINE writes LINE and CR LF on the serial line at once (\\xHH for "
                                     "any byte), answer TAG VALUE makes its get command answer VALUE verbatim.");
    parser.addHelpOption();
    const QCommandLineOption protocolOption("protocol",
                                            "Stream this output protocol: " + QString::fromLatin1(names.join(", "))
                                                + ", or " + noStream + " to only answer commands. Default: "
                                                + defaultProtocol + ".",
                                            "NAME", QString::fromLatin1(defaultProtocol));
    const QCommandLineOption rateOption(
        "rate", "Samples per second while streaming (default: the sensor's output frequency, " + defaultRate + ").",
        "HZ", QString::fromLatin1(defaultRate));
    // A baud of 0, the default, goes to setAnswerBaud below and stands for any speed, as the
    // option text says.
    const QCommandLineOption baudOption("baud", "Answer only while the port is set to this speed (default: any).",
                                        "N", "0");
    const QCommandLineOption udpOption(
        "udp", "Also be the sensor's Ethernet side, on this machine's network adapter (the first one that is up), "
               "with the same identity and settings as the serial side (its address is the adapter's; a change "
               "made through either side is read back through the other): answer the tool's discovery, settings "
               "requests and settings datagrams on UDP port 8088 and stream to the address and port the tool "
               "sets (at first the adapter's address, port 8080), in the payload protocol the tool sets (at first "
               "BinaryData (ETH)) at --rate, unless --protocol is none. It sends only to this machine's own "
               "addresses.");
    const QCommandLineOption udpAddressOption("udp-address",
                                              "As --udp, on the adapter that holds this IPv4 address.", "ADDRESS");
    const QCommandLineOption serialOption(
        "serial-number",
        "The sensor's serial number: two digits of hardware id, six of production date, then the serial (at least "
        "four digits), as \"$getsrn#\" answers it (default: " + QString::fromLatin1(sensor.answer("srn")) + "). A "
        "second stand-in with a number of its own is a second sensor.",
        "DIGITS");
    const QCommandLineOption rollOption("roll", "Amplitude of its roll in degrees (default: 10).", "DEG", "10");
    const QCommandLineOption headingOption("heading", "Its heading at the start in degrees (default: 30).", "DEG",
                                           "30");
    parser.addOptions({protocolOption, rateOption, baudOption, udpOption, udpAddressOption, serialOption, rollOption,
                       headingOption});
    // process() handles --help and ends the program itself on unknown options, so the checks below
    // only see parsed values.
    parser.process(app);

    QTextStream err(stderr);
    bool ok = false;
    // Argument errors end with exit code 2; failing to open the terminal or the network ends with
    // 1.
    const int rate = parser.value(rateOption).toInt(&ok);
    if (!ok || rate <= 0) {
        err << "trelvix-standin: --rate must be a positive number\n";
        return 2;
    }
    const int baud = parser.value(baudOption).toInt(&ok);
    if (!ok || baud < 0) {
        err << "trelvix-standin: --baud must be a speed in bit/s\n";
        return 2;
    }

    standin::Motion motion;
    bool rollOk = false, headingOk = false;
    motion.rollAmplitude = parser.value(rollOption).toDouble(&rollOk);
    motion.yawStart = parser.value(headingOption).toDouble(&headingOk);
    // Only the roll amplitude is range-checked; the heading may be any number of degrees.
    if (!rollOk || !headingOk || motion.rollAmplitude < 0.0 || motion.rollAmplitude > 90.0) {
        err << "trelvix-standin: --roll must be 0 to 90 degrees and --heading a number of degrees\n";
        return 2;
    }
    sensor.setMotion(motion);
    if (parser.isSet(serialOption)) {
        const QByteArray digits = parser.value(serialOption).toLatin1();
        // Twelve or thirteen digits: two of hardware id, six of production date, four or five of
        // serial. Example: "312401154711" gives hardware id 31 and serial 4711; 255 and 65535 are
        // what the settings answer carries in one byte and in sixteen bits.
        bool digitsOk = digits.size() >= 12 && digits.size() <= 13;
        for (const char c : digits)
            digitsOk = digitsOk && c >= '0' && c <= '9';
        const uint hardwareId = digits.left(2).toUInt();
        const uint serial = digits.mid(8).toUInt();
        if (!digitsOk || hardwareId > 255 || serial > 0xFFFF) {
            err << "trelvix-standin: --serial-number must be 12 or 13 digits: hardware id (up to 255), production "
                   "date, serial (up to 65535)\n";
            return 2;
        }
        // The current answer's XJV or VIV prefix stays in front of the new digits; with no such
        // prefix the digits stand alone.
        const QByteArray now = sensor.answer("srn");
        const QByteArray prefix = now.startsWith("XJV") || now.startsWith("VIV") ? now.left(3) : QByteArray();
        sensor.setValue("srn", prefix + digits);
    }

    const QString wanted = parser.value(protocolOption);
    // Matching is case-insensitive: "NONE" turns streaming off and skips the search, "tss1" finds
    // TSS1.
    const bool streaming = wanted.compare(QLatin1String(noStream), Qt::CaseInsensitive) != 0;
    int found = -1;
    for (int i = 0; i < names.size() && streaming; ++i) {
        if (QString::fromLatin1(names.at(i)).compare(wanted, Qt::CaseInsensitive) == 0)
            found = i;
    }
    if (streaming && found < 0) {
        err << "trelvix-standin: unknown protocol " << wanted << "; one of " << names.join(", ") << ", " << noStream
            << "\n";
        return 2;
    }

    // --udp-address given alone also turns the Ethernet side on.
    const bool udp = parser.isSet(udpOption) || parser.isSet(udpAddressOption);
    QHostAddress udpAddress;
    if (parser.isSet(udpAddressOption)) {
        udpAddress = QHostAddress(parser.value(udpAddressOption));
        // The address must be one of this machine's own, since the Ethernet side binds there.
        if (udpAddress.protocol() != QAbstractSocket::IPv4Protocol
            || !QNetworkInterface::allAddresses().contains(udpAddress)) {
            err << "trelvix-standin: --udp-address must be an IPv4 address of this machine\n";
            return 2;
        }
    } else if (udp) {
        udpAddress = StandinUdpSensor::adapterAddress();
        if (udpAddress.isNull()) {
            err << "trelvix-standin: no network adapter with an IPv4 address is up\n";
            return 1;
        }
    }

    // The pseudo-terminal is opened before any stream starts and before the Ethernet side is tied
    // to this sensor.
    if (!sensor.start()) {
        err << "trelvix-standin: cannot open a pseudo-terminal\n";
        return 1;
    }
    sensor.setAnswerBaud(baud);

    if (streaming)
        sensor.startStream(standin::allProtocols().at(found), rate);

    // Declared outside the if so the standard-input handler can reach it whether or not --udp was
    // given.
    StandinUdpSensor udpSensor;
    if (udp) {
        udpSensor.setRecording(false);
        udpSensor.setMotion(motion);
        // Probed before startOnAdapter, while this process has no socket of its own on port 8088
        // there, so any reply comes from another sensor.
        if (answeredAt(udpAddress)) {
            err << "trelvix-standin: another sensor already answers at " << udpAddress.toString()
                << "; give this one an address of its own with --udp-address\n";
            return 1;
        }
        // One device: the Ethernet side answers with the serial side's settings.
        udpSensor.setSerialSide(&sensor);
        if (!udpSensor.startOnAdapter(udpAddress)) {
            err << "trelvix-standin: cannot listen on UDP port 8088 at " << udpAddress.toString()
                << " (is another stand-in running there?)\n";
            return 1;
        }
        if (streaming)
            udpSensor.startStream(rate);
    }

    // A sensor that falls silent, to try what the tool then says.
    const standin::Protocol resumed = streaming ? standin::allProtocols().at(found) : standin::Protocol::BinaryData;
    // Bytes read from standard input gather here until a newline ends a command; a partial line
    // waits for the next read.
    QByteArray typed;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buf[256];
        // Each activation reads at most 256 bytes; longer input is taken over several activations.
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        // Switching the notifier off at end of input stops it from reporting standard input as
        // readable again and again with nothing to read.
        if (n <= 0) {
            input.setEnabled(false); // end of input: nothing more to take
            return;
        }
        typed.append(buf, int(n));
        for (int end = typed.indexOf('\n'); end >= 0; end = typed.indexOf('\n')) {
            // trimmed() also drops a CR before the newline, so lines ending in CR LF still match
            // the command words.
            const QByteArray command = typed.left(end).trimmed();
            typed.remove(0, end + 1);
            // stop and start act on the serial stream; start resumes it at --rate in the protocol
            // chosen at launch, or BinaryData when that was none.
            if (command == "stop")
                sensor.stopStream();
            else if (command == "start")
                sensor.startStream(resumed, rate);
            else if (command == "mute" || command == "unmute") {
                // One device: its Ethernet side falls silent with its terminal.
                const bool mute = command == "mute";
                // Mute turns off both the Ethernet answers to requests and those to settings
                // datagrams; unmute turns both back on.
                sensor.setSilent(mute);
                udpSensor.setAnswerRequests(!mute);
                udpSensor.setAnswerSettings(!mute);
            }
            else if (command.startsWith("send ")) {
                // Anything a sensor could send: a garbled answer, a sentence with a wrong checksum.
                sensor.sendRaw(unescaped(command.mid(5)) + "\r\n");
            } else if (command.startsWith("answer ") && command.count(' ') >= 2) {
                // Example: "answer frq 200" gives tag "frq" and value "200"; only the first blank
                // after the tag splits, so the value may hold blanks, and \xHH escapes in it
                // become bytes.
                const QByteArray rest = command.mid(7);
                const int blank = rest.indexOf(' ');
                sensor.setAnswer(rest.left(blank), unescaped(rest.mid(blank + 1)));
            } else if (!command.isEmpty())
                err << "trelvix-standin: commands are stop, start, mute, unmute, send LINE and answer TAG VALUE\n";
            // Flushed after each command so an error message shows at once.
            err.flush();
        }
    });

    std::printf("Stand-in sensor on %s\n", qPrintable(sensor.portName()));
    if (streaming)
        std::printf("Streaming %s at %d Hz\n", names.at(found).constData(), rate);
    else
        std::printf("Not streaming; answering commands only\n");
    if (udp) {
        const QByteArray at = udpAddress.toString().toLatin1();
        // The adapter's address is printed both as the Ethernet side's and as the destination,
        // with the destination port from the settings, 8080 at first per the --udp help.
        std::printf("Ethernet side at %s, UDP port %u; %s %s port %u\n", at.constData(),
                    unsigned(udpSensor.localPort()), streaming ? "streaming to" : "not streaming, destination",
                    at.constData(), unsigned(udpSensor.settings().destinationPort));
    }
    std::printf("Serial number %s\n", sensor.answer("srn").constData());
    // On a pipe stdout is buffered, so it is flushed before the event loop starts; otherwise these
    // lines would wait.
    std::fflush(stdout);
    // From here the standard-input handler and both sides of the sensor run in Qt's event loop.
    return app.exec();
}
