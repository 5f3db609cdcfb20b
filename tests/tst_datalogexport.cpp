// Export of data logs to CSV: the values of every protocol the stand-in
// streams come back row for row, through the library and through the
// program's command line; files that are no data log are refused.
#include "datalogexport.h"
#include "datalogs.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using standin::Protocol;

// Lets Protocol and datalog::LogKind be used as QTest data columns, so the data functions can add
// them and QFETCH can read them back.
Q_DECLARE_METATYPE(Protocol)
Q_DECLARE_METATYPE(datalog::LogKind)

namespace {

// The Custom format is kept both as hex text, for protocolByName, and as decoded bytes, for
// serialLog, so that the log and the protocol looking for it are built from the same value.
const QByteArray CustomFormatHex = "E2E00000";
const QByteArray CustomFormat = QByteArray::fromHex(CustomFormatHex);
const QByteArray CustomHeader = "MRU";

// Looks up the expected value for a CSV column name through a table of pointers to Sample members.
// Every column past sample and time_s in this file's headers has an entry, so compareWithMotion
// can walk any header generically.
double field(const standin::Sample &s, const QByteArray &column)
{
    // Static, so the table is built once and shared by every call.
    static const QHash<QByteArray, double standin::Sample::*> fields = {
        {"roll", &standin::Sample::roll},
        {"pitch", &standin::Sample::pitch},
        {"yaw", &standin::Sample::yaw},
        {"roll_rate", &standin::Sample::rollRate},
        {"pitch_rate", &standin::Sample::pitchRate},
        {"yaw_rate", &standin::Sample::yawRate},
        {"heave", &standin::Sample::heave},
        {"heave_velocity", &standin::Sample::heaveVelocity},
        {"acc_x", &standin::Sample::accX},
        {"acc_y", &standin::Sample::accY},
        {"acc_z", &standin::Sample::accZ},
    };
    // Applies the member pointer to s: for "heave" this reads s.heave.
    return s.*fields.value(column);
}

// Binary floats come back exactly; everything else within what its frame or
// line carries (hundredths, a 16-bit turn, a text's decimals).
bool exactFloats(Protocol p)
{
    // Both sides are narrowed to float before they are compared, so a value that was carried as a
    // single-precision float counts as exact even though the CSV text holds more digits.
    return p == Protocol::BinaryData || p == Protocol::EulerL || p == Protocol::EulerB;
}

// The export result together with the CSV it produced; csv stays empty when the status is not
// Written.
struct Export
{
    datalog::ExportResult result;
    QByteArray csv;
};

// Runs the two library steps in order. prepareExport checks the log and detects what it is, and
// its result is then handed to exportLog, which writes the CSV and returns the final result.
Export exportBytes(const QByteArray &log, const datalog::ExportOptions &options = {})
{
    // A copy, because QBuffer needs a non-const QByteArray and log is a const reference.
    QByteArray data = log;
    QBuffer in(&data);
    in.open(QIODevice::ReadOnly);
    Export e;
    e.result = datalog::prepareExport(in, options);
    // A refused log returns here with an empty csv, so callers can check the status without a
    // second code path.
    if (e.result.status != datalog::ExportResult::Written)
        return e;
    QBuffer out(&e.csv);
    out.open(QIODevice::WriteOnly);
    e.result = datalog::exportLog(in, out, e.result);
    return e;
}

// Compares every row of csv with the stand-in's motion; returns the rows.
int compareWithMotion(const QByteArray &csv, Protocol p, const QByteArray &header)
{
    // A CSV that ends in a newline splits into one more element, and that last element is empty.
    // For example "h\n0,a\n" gives ["h","0,a",""]: the check therefore requires a header, a
    // trailing newline, and at least the header line.
    const QList<QByteArray> lines = csv.split('\n');
    if (lines.size() < 2 || lines.first() != header || !lines.last().isEmpty()) {
        qWarning() << "header" << lines.value(0) << "expected" << header;
        // Returning -1 makes the caller's QCOMPARE against the sample count fail; the warning says
        // which part did not match.
        return -1;
    }
    // The header's column names drive both the expected cell count and the field lookup for each
    // cell.
    const QList<QByteArray> columns = header.split(',');
    int row = 0;
    // Skips the header at index 0 and the empty element after the final newline; row counts the
    // data rows from 0.
    for (int i = 1; i < lines.size() - 1; ++i, ++row) {
        const QList<QByteArray> cells = lines.at(i).split(',');
        // The first cell must be the row index and the second must be row divided by the rate,
        // within 1e-12. For example, row 4 at 25 Hz must read 0.16.
        if (cells.size() != columns.size() || cells.at(0) != QByteArray::number(row)
            || std::fabs(cells.at(1).toDouble() - double(row) / testlogs::Rate) > 1e-12) {
            qWarning() << "row" << row << lines.at(i);
            return -1;
        }
        // The expected motion depends only on the row index, so row order matters as much as the
        // values do.
        const standin::Sample s = testlogs::sampleAt(row);
        for (int c = 2; c < columns.size(); ++c) {
            bool ok = false;
            const double got = cells.at(c).toDouble(&ok);
            const double want = field(s, columns.at(c));
            double off = std::fabs(got - want);
            // Yaw may come back on the other side of the wrap. A wanted 359.99 read as -0.01 is
            // 360.0 off, and fmin with |360.0 - 360.0| brings that to 0.
            if (columns.at(c) == "yaw")
                off = std::fmin(off, std::fabs(off - 360.0));
            // ok must be true in both branches, so an empty or non-numeric cell fails. The 0.006
            // limit allows for the 0.005 rounding of a value carried in hundredths.
            const bool good = exactFloats(p) ? ok && float(got) == float(want) : ok && off < 0.006;
            // Cells must be plain decimals; exponent notation fails even when its value is right.
            if (!good || cells.at(c).contains('e') || cells.at(c).contains('E')) {
                qWarning() << "row" << row << columns.at(c) << cells.at(c) << "expected" << want;
                return -1;
            }
        }
    }
    // The number of data rows checked, which callers compare with the count of samples generated.
    return row;
}

} // namespace

// Tests the export twice: once through the library in this process, and once through the built
// program run as a separate process. m_dir holds every log, CSV and settings folder these tests
// create.
class TestDataLogExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Every written file and every program run below depends on this folder existing.
        QVERIFY(m_dir.isValid());
    }

    // Adds each protocol twice, once as a serial log and once as an Ethernet log, plus Custom as a
    // serial log only. The header lists exactly the columns that protocol's frames carry.
    void standinValues_data()
    {
        QTest::addColumn<datalog::LogKind>("kind");
        QTest::addColumn<Protocol>("protocol");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("header");

        const QByteArray all = "sample,time_s,roll,pitch,yaw,roll_rate,pitch_rate,yaw_rate,heave,heave_velocity,"
                               "acc_x,acc_y,acc_z";
        const QByteArray angles = "sample,time_s,roll,pitch,yaw";
        const QByteArray em = "sample,time_s,roll,pitch,yaw,heave";
        const QByteArray heave = "sample,time_s,roll,pitch,heave";
        const QByteArray raw = "sample,time_s,roll,pitch,yaw,roll_rate,pitch_rate,yaw_rate,acc_x,acc_y,acc_z";
        const struct
        {
            Protocol p;
            QByteArray header;
        } rows[] = {
            {Protocol::BinaryData, all}, {Protocol::EulerL, angles}, {Protocol::EulerB, angles},
            {Protocol::EM1000, em},      {Protocol::EM3000, em},     {Protocol::Fansweep, heave},
            {Protocol::TSS1, heave},     {Protocol::TSS3, heave},    {Protocol::TOG, angles},
            {Protocol::ISH, angles},     {Protocol::PRDID, angles},  {Protocol::RawData, raw},
        };
        for (const auto &r : rows) {
            // The name reported by standin::protocolName is the name detection is expected to give
            // back.
            const QString name = QString::fromLatin1(standin::protocolName(r.p));
            QTest::addRow("serial %s", qPrintable(name)) << datalog::LogKind::Serial << r.p << name << r.header;
            // On Ethernet, only BinaryData is expected under a different name than on serial.
            QTest::addRow("Ethernet %s", qPrintable(name))
                << datalog::LogKind::Ethernet << r.p
                << (r.p == Protocol::BinaryData ? QStringLiteral("BinaryData (ETH)") : name) << r.header;
        }
        QTest::addRow("serial Custom") << datalog::LogKind::Serial << Protocol::Custom << QStringLiteral("Custom")
                                       << QByteArray("sample,time_s,roll,pitch,yaw,heave,acc_x,acc_y,acc_z");
    }

    // The log is found to be what it is, and every sample comes back, in
    // order, with the stand-in's values; answers, error lines, garbage and
    // the cut last frame are counted as not decoded.
    void standinValues()
    {
        QFETCH(datalog::LogKind, kind);
        QFETCH(Protocol, protocol);
        QFETCH(QString, name);
        QFETCH(QByteArray, header);

        const int count = 300;
        // CustomFormat and CustomHeader are passed for every serial protocol, not just Custom.
        const QByteArray log = kind == datalog::LogKind::Serial
            ? testlogs::serialLog(protocol, count, CustomFormat, CustomHeader)
            : testlogs::ethernetLog(protocol, count);
        // Detection of the log kind is checked on the first DetectionBytes bytes alone.
        QCOMPARE(datalog::detectKind(log.left(datalog::DetectionBytes)), kind);

        datalog::ExportOptions options;
        // Custom is given its format and header through options.custom, built from the same hex
        // text and header as the log.
        if (protocol == Protocol::Custom)
            options.custom = datalog::protocolByName(QStringLiteral("Custom"), kind, CustomFormatHex, CustomHeader);
        // The Ethernet log names no frequency: 100 Hz unless given.
        if (kind == datalog::LogKind::Ethernet)
            options.frequency = testlogs::Rate;
        const Export e = exportBytes(log, options);
        QCOMPARE(e.result.status, datalog::ExportResult::Written);
        QVERIFY(e.result.detected);
        // The detected protocol's name in this log kind, for comparison with the expected name.
        const QString detected = datalog::protocolName(*e.result.protocol, kind);
        // TSS1 and TSS3 lines read alike: either name gives the same values.
        if (protocol == Protocol::TSS1 || protocol == Protocol::TSS3)
            QVERIFY2(detected.startsWith(QLatin1String("TSS")), qPrintable(detected));
        else
            QCOMPARE(detected, name);
        // The serial log and the Ethernet option must both lead to the same rate.
        QCOMPARE(e.result.frequency, double(testlogs::Rate));
        QCOMPARE(e.result.samples, qint64(count));
        // compareWithMotion returns -1 on any mismatch, so this single comparison checks every row
        // and every cell.
        QCOMPARE(compareWithMotion(e.csv, protocol, header), count);

        // Everything that is no sample is counted.
        qint64 sampleBytes = 0;
        // Adds up the bytes that are samples. A serial frame counts as its raw size; an Ethernet
        // datagram counts as twice its size in hex plus 2, so a 10-byte datagram counts as 22
        // bytes.
        for (int n = 0; n < count; ++n) {
            sampleBytes += kind == datalog::LogKind::Serial
                ? testlogs::frameOf(protocol, n, CustomFormat, CustomHeader).size()
                : testlogs::datagramOf(protocol, n).toHex().size() + 2;
        }
        // Every byte that is not a sample must be reported as not decoded: no more and no less.
        QCOMPARE(e.result.undecodedBytes, log.size() - sampleBytes);

        // Named instead of detected, the export is the same.
        datalog::ExportOptions named = options;
        // protocolByName must find the expected name in this kind of log; the QVERIFY below fails
        // the row if it does not.
        named.protocol = datalog::protocolByName(name, kind, CustomFormatHex, CustomHeader);
        QVERIFY(named.protocol);
        const Export again = exportBytes(log, named);
        // detected is false because the protocol was named, yet the CSV must be byte for byte the
        // same.
        QVERIFY(!again.result.detected);
        QCOMPARE(again.csv, e.csv);
    }

    // The log is read in chunks: where a chunk ends changes nothing.
    void chunkBoundaries_data()
    {
        QTest::addColumn<datalog::LogKind>("kind");
        QTest::addColumn<Protocol>("protocol");
        // One serial binary protocol, two serial text protocols and one Ethernet protocol, so
        // boundaries fall inside each kind of frame.
        QTest::newRow("serial BinaryData") << datalog::LogKind::Serial << Protocol::BinaryData;
        QTest::newRow("serial EM3000") << datalog::LogKind::Serial << Protocol::EM3000;
        QTest::newRow("serial TSS1") << datalog::LogKind::Serial << Protocol::TSS1;
        QTest::newRow("Ethernet EulerB") << datalog::LogKind::Ethernet << Protocol::EulerB;
    }

    void chunkBoundaries()
    {
        QFETCH(datalog::LogKind, kind);
        QFETCH(Protocol, protocol);
        const QByteArray log = testlogs::logOf(kind, protocol, 200);
        // Detection is run on the whole log and is assumed to succeed for these rows.
        const datalog::LogProtocol p = *datalog::detectProtocol(log, kind);

        // Each run builds a fresh writer and a fresh decoder, so nothing carries over from one
        // chunk size to the next. The decoder appends each sample to csv through writer.row.
        auto run = [&](qsizetype chunk) {
            QByteArray csv;
            datalog::CsvWriter writer(p, testlogs::Rate);
            datalog::LogDecoder decoder(kind, p, [&](const DecodedSample &s) { writer.row(s, csv); });
            // The last slice may be shorter: a 1000-byte log fed in chunks of 83 goes in as twelve
            // slices of 83 bytes and one of 4.
            for (qsizetype at = 0; at < log.size(); at += chunk)
                decoder.feed(log.constData() + at, qMin(chunk, log.size() - at));
            // finish comes after the last slice and before undecodedBytes is read, the same way
            // for every chunk size.
            decoder.finish();
            return std::make_pair(csv, decoder.undecodedBytes());
        };
        // A single feed of the whole log is the baseline; both the CSV and the undecoded count
        // must match it.
        const auto whole = run(log.size());
        QVERIFY(!whole.first.isEmpty());
        // A chunk size of 1 splits every frame at every byte.
        for (qsizetype chunk : {1, 7, 83, 1000})
            QCOMPARE(run(chunk), whole);
    }

    // The first frequency answer anywhere in the log gives the time column,
    // also behind a long stream; --frequency wins over it.
    void frequency()
    {
        QByteArray log = testlogs::serialLog(Protocol::BinaryData, 4000);
        // Empties the log's own frequency answer, so 25, appended after all 4000 samples, is the
        // first usable one and the 10 after it is ignored.
        log.replace("$frq#50\r\n", "$frq#\r\n");
        log += "$frq#25\r\n$frq#10\r\n";
        // Puts the answer well past the detection prefix, so it can only be found by reading the
        // whole log.
        QVERIFY(log.size() > 2 * datalog::DetectionBytes);
        Export e = exportBytes(log);
        QCOMPARE(e.result.frequency, 25.0);
        // Row 4 at 25 Hz: 4 / 25 = 0.16 seconds.
        QVERIFY(e.csv.contains("\n4,0.16,"));

        datalog::ExportOptions options;
        options.frequency = 8;
        e = exportBytes(log, options);
        QCOMPARE(e.result.frequency, 8.0);
        // The option overrides the answer: 4 / 8 = 0.5 seconds.
        QVERIFY(e.csv.contains("\n4,0.5,"));

        e = exportBytes(testlogs::ethernetLog(Protocol::BinaryData, 10));
        QCOMPARE(e.result.frequency, 100.0);
        // No answer and no option: 100 Hz, so row 3 is at 3 / 100 = 0.03 seconds.
        QVERIFY(e.csv.contains("\n3,0.03,"));
    }

    // The program itself, without a display: CSV to a file or to standard
    // output, the choice and the summary on standard error, whatever the locale.
    void program_data()
    {
        QTest::addColumn<bool>("toFile");
        QTest::newRow("output file") << true;
        QTest::newRow("standard output") << false;
    }

    void program()
    {
        QFETCH(bool, toFile);
        const QString logPath = m_dir.filePath(QStringLiteral("trial.dat"));
        const QByteArray log = testlogs::serialLog(Protocol::EM1000, 500);
        writeFile(logPath, log);
        // Each data row writes to its own file name.
        const QString csvPath = m_dir.filePath(QStringLiteral("trial-%1.csv").arg(toFile));

        QStringList args{QStringLiteral("--export"), logPath};
        if (toFile)
            args << QStringLiteral("--output") << csvPath;
        // The program runs with the xcb platform but no display, so the export must not open a
        // window.
        const Run run = runProgram(args);
        QCOMPARE(run.status, 0);
        const QByteArray csv = toFile ? readFile(csvPath) : run.out;
        // With --output given, standard output must stay empty: the CSV goes only to the file.
        if (toFile)
            QVERIFY(run.out.isEmpty());
        // The program must produce exactly what the library produces from the same bytes.
        QCOMPARE(csv, exportBytes(log).csv);
        QCOMPARE(compareWithMotion(csv, Protocol::EM1000, "sample,time_s,roll,pitch,yaw,heave"), 500);
        // Standard error starts with the detection line and ends with a summary such as "500
        // samples written, N bytes not decoded, protocol EM1000".
        const QList<QByteArray> err = run.err.trimmed().split('\n');
        QVERIFY2(err.first().contains("serial data log, protocol EM1000 detected"), run.err.constData());
        QVERIFY2(err.last().endsWith(QByteArray::number(500) + " samples written, "
                                     + QByteArray::number(exportBytes(log).result.undecodedBytes)
                                     + " bytes not decoded, protocol EM1000"),
                 run.err.constData());
    }

    // Files that are no data log, or cannot be read, get one clear message,
    // their exit status, and no CSV.
    void badFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("message");

        // These files are written while the data function runs, so every row below can use them.
        writeFile(m_dir.filePath(QStringLiteral("noise.dat")), testlogs::noise(200000, 12345));
        writeFile(m_dir.filePath(QStringLiteral("empty.dat")), QByteArray());
        // QFINDTESTDATA finds the image relative to the test's source.
        QFile image(QFINDTESTDATA("../resources/images/trelvix.png"));
        QVERIFY(image.open(QIODevice::ReadOnly));
        writeFile(m_dir.filePath(QStringLiteral("picture.dat")), image.readAll());
        // A valid TSS1 log, used by the rows that test options rather than file contents.
        writeFile(m_dir.filePath(QStringLiteral("tss.dat")), testlogs::serialLog(Protocol::TSS1, 50));

        // Status 1 rows are files that could be read but gave nothing to export. Status 2 rows are
        // files that could not be opened, or options that were refused.
        QTest::newRow("random bytes") << QStringLiteral("noise.dat") << QStringList() << 1
                                      << QByteArray("is not a data log");
        QTest::newRow("an image") << QStringLiteral("picture.dat") << QStringList() << 1
                                  << QByteArray("is not a data log");
        QTest::newRow("empty") << QStringLiteral("empty.dat") << QStringList() << 1 << QByteArray("is empty");
        QTest::newRow("no sample of the protocol named")
            << QStringLiteral("tss.dat") << QStringList{QStringLiteral("--protocol"), QStringLiteral("EulerB")} << 1
            << QByteArray("holds no sample of EulerB");
        QTest::newRow("missing") << QStringLiteral("missing.dat") << QStringList() << 2
                                 << QByteArray("No such file or directory");
        // An absolute path, so badFiles uses it as it stands instead of looking for it in m_dir.
        QTest::newRow("unreadable") << QStringLiteral("/proc/self/mem") << QStringList() << 2
                                    << QByteArray("Input/output error");
        // Resolved against m_dir, so it names the temporary folder itself.
        QTest::newRow("a folder") << QStringLiteral(".") << QStringList() << 2 << QByteArray("it is a folder");
        QTest::newRow("unknown protocol")
            << QStringLiteral("tss.dat") << QStringList{QStringLiteral("--protocol"), QStringLiteral("NMEA")} << 2
            << QByteArray("unknown protocol NMEA");
        QTest::newRow("frequency not a number")
            << QStringLiteral("tss.dat") << QStringList{QStringLiteral("--frequency"), QStringLiteral("fast")} << 2
            << QByteArray("--frequency must be a positive number");
        QTest::newRow("Custom without format")
            << QStringLiteral("tss.dat") << QStringList{QStringLiteral("--protocol"), QStringLiteral("Custom")} << 2
            << QByteArray("needs --custom-format");
    }

    void badFiles()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, options);
        QFETCH(int, status);
        QFETCH(QByteArray, message);

        const QString path = file.startsWith(QLatin1Char('/')) ? file : m_dir.filePath(file);
        const QString csvPath = m_dir.filePath(QStringLiteral("bad.csv"));
        // Each case is run both with --output and without it, to standard output.
        for (bool toFile : {true, false}) {
            // Removes any file left by the previous pass, so the exists check below refers to this
            // run only.
            QFile::remove(csvPath);
            QStringList args = QStringList{QStringLiteral("--export"), path} + options;
            if (toFile)
                args << QStringLiteral("--output") << csvPath;
            const Run run = runProgram(args);
            QCOMPARE(run.status, status);
            QVERIFY2(run.err.contains(message), run.err.constData());
            QVERIFY(run.out.isEmpty());
            // A failed export must not leave a CSV file behind, not even an empty one.
            QVERIFY(!QFile::exists(csvPath));
            if (status == 1)
                QVERIFY2(run.err.trimmed().split('\n').last().contains("0 samples written"), run.err.constData());
        }
    }

    // Options that belong to no export or replay, or to the other one, are
    // usage errors: the window does not open.
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("replay with an output")
            << QStringList{QStringLiteral("--replay"), QStringLiteral("x.dat"), QStringLiteral("--output"),
                           QStringLiteral("x.csv")}
            << QByteArray("--output needs --export");
        QTest::newRow("protocol alone") << QStringList{QStringLiteral("--protocol"), QStringLiteral("EM1000")}
                                        << QByteArray("--protocol needs --export or --replay");
        QTest::newRow("replay of an unknown protocol")
            << QStringList{QStringLiteral("--replay"), QStringLiteral("x.dat"), QStringLiteral("--protocol"),
                           QStringLiteral("NMEA")}
            << QByteArray("unknown protocol NMEA");
        QTest::newRow("export and replay") << QStringList{QStringLiteral("--export"), QStringLiteral("x.dat"),
                                                          QStringLiteral("--replay"), QStringLiteral("x.dat")}
                                           << QByteArray("cannot be given together");
    }

    void usageErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, message);
        // Uses the offscreen platform, so that arguments accepted by mistake could start a window
        // without a display and still return; status 2 must come back either way.
        const Run run = runProgram(args, QStringLiteral("offscreen"));
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(message), run.err.constData());
        QVERIFY(run.out.isEmpty());
    }

    // --help names both ways to use a data log.
    void help()
    {
        const Run run = runProgram({QStringLiteral("--help")});
        QCOMPARE(run.status, 0);
        for (const char *option : {"--export <LOG>", "--replay <LOG>", "--protocol <NAME>", "--frequency <HZ>",
                                   "--custom-format <HEX>", "--custom-header <TEXT>", "--output <FILE.csv>"})
            QVERIFY2(run.out.contains(option), option);
    }

private:
    struct Run
    {
        // Stays -1 when the program did not finish in time or did not exit normally.
        int status = -1;
        QByteArray out;
        QByteArray err;
    };

    // platform: the window's, for arguments that would open it.
    Run runProgram(const QStringList &args, const QString &platform = QStringLiteral("xcb"))
    {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // No display: the export must not need one. A comma locale must not
        // change the decimal point.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        // Settings and data go to folders inside m_dir, not to the user's own.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
        // A German locale writes numbers with a decimal comma; the CSV and the parsing must still
        // use a point.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
        program.setProcessEnvironment(env);
        // Relative paths such as x.dat in the usage tests are resolved in m_dir.
        program.setWorkingDirectory(m_dir.path());
        program.start(QStringLiteral(TRELVIX_PROGRAM), args);
        Run run;
        // After 60 seconds without an exit, the run is returned with status -1 and no output.
        if (!program.waitForFinished(60000))
            return run;
        // A crash counts as -1, never as its exit code.
        run.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        // Both streams are read once the program has finished, so all of its output is there.
        run.out = program.readAllStandardOutput();
        run.err = program.readAllStandardError();
        return run;
    }

    // QVERIFY and QCOMPARE inside a void helper record the failure and return from the helper
    // only.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }

    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        // A file that cannot be opened reads as empty, so a missing CSV fails the comparison with
        // the expected CSV.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // One folder for the whole test object; QTemporaryDir removes it when the object is destroyed.
    QTemporaryDir m_dir;
};

// The test itself needs no GUI; only the program it starts is given a platform.
QTEST_GUILESS_MAIN(TestDataLogExport)
#include "tst_datalogexport.moc"
