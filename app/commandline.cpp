/*
 * Parses the program's arguments for two paths: a windowless export of a data log to CSV, and the
 * options of a replay in the window. runsWithoutWindow checks the raw argv before any application
 * object exists. When it answers true, runWithoutWindow builds its own QCoreApplication, parses
 * with the shared Options set and hands off to runExport. runExport checks the protocol choice,
 * opens the log, has datalog prepare and then write the export, and maps each outcome to exit
 * status 0, 1 or 2. Otherwise readWindowArguments parses the same set once the application exists,
 * and either reports a usage error or fills a ReplayRequest.
 */
#include "commandline.h"

#include "datalogexport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>
#include <cstring>

namespace commandline {

namespace {

// Exit status for every usage error and every file that cannot be read or written; runExport
// returns 1 for a log without samples and 0 on success.
constexpr int UsageError = 2;

// One option set for both parsers, so --help lists every option from either path and an option of
// the other path parses instead of failing as unknown; each caller then refuses the combinations
// it does not take.
struct Options
{
    QCommandLineOption exportOption{QStringLiteral("export"),
                                    QStringLiteral("Write the decoded values of the data log LOG as CSV, without a "
                                                   "window, and end."),
                                    QStringLiteral("LOG")};
    QCommandLineOption replayOption{QStringLiteral("replay"),
                                    QStringLiteral("Open the window and play the data log LOG through it."),
                                    QStringLiteral("LOG")};
    // The default "auto" is what value() gives when --protocol is absent, and both paths treat it
    // as detection; the help lists datalog's names at construction.
    QCommandLineOption protocolOption{
        QStringLiteral("protocol"),
        QStringLiteral("Output protocol of the log: %1, or auto (the default) to find it.")
            .arg(datalog::protocolNames().join(QStringLiteral(", "))),
        QStringLiteral("NAME"), QStringLiteral("auto")};
    QCommandLineOption frequencyOption{
        QStringLiteral("frequency"),
        QStringLiteral("Samples per second of the log (default: the output frequency the log's answers name, "
                       "else 100)."),
        QStringLiteral("HZ")};
    QCommandLineOption customFormatOption{
        QStringLiteral("custom-format"),
        QStringLiteral("Field selection of a Custom layout, its format bytes in hexadecimal (C0 selects roll and "
                       "pitch, C0E0 adds the three accelerations)."),
        QStringLiteral("HEX")};
    QCommandLineOption customHeaderOption{QStringLiteral("custom-header"),
                                          QStringLiteral("Header text of a Custom layout."), QStringLiteral("TEXT")};
    QCommandLineOption outputOption{QStringLiteral("output"),
                                    QStringLiteral("Write the CSV to FILE.csv (default: standard output)."),
                                    QStringLiteral("FILE.csv")};

    // Must run before parse: the parser knows only the options added here plus the help option,
    // and each parse builds a fresh Options, so both call sites register the same set.
    void addTo(QCommandLineParser &parser) const
    {
        parser.setApplicationDescription(
            QStringLiteral("Trelvix: configuration and monitoring of the motion reference unit.\n\n"
                           "  trelvix [--replay LOG [--protocol NAME] [--frequency HZ]]\n"
                           "  trelvix --export LOG [--protocol NAME|auto] [--frequency HZ]\n"
                           "          [--custom-format HEX --custom-header TEXT] [--output FILE.csv]\n\n"
                           "Without options the window opens. --export exits with 0 when samples were written, "
                           "1 when the log holds none, 2 for a usage error or a file that cannot be read."));
        parser.addHelpOption();
        parser.addOptions({exportOption, replayOption, protocolOption, frequencyOption, customFormatOption,
                           customHeaderOption, outputOption});
    }
};

// A function-local static: one stream over stderr, made on first use and shared by every writer
// here, so their lines come out in call order; each writer flushes after its lines.
QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// A file that cannot be read or written: the system's reason.
int fileError(const QString &text)
{
    err() << "trelvix: " << text << '\n';
    err().flush();
    return UsageError;
}

// Unlike fileError, points to --help, since the fault lies in the arguments.
int usage(const QString &text)
{
    err() << "trelvix: " << text << "\nTry 'trelvix --help'.\n";
    err().flush();
    return UsageError;
}

// A name of a serial protocol, or of the Ethernet stream's.
bool knownName(const QString &name)
{
    // Either log kind may know the name because the log's kind is not yet read here; runExport
    // looks the name up again against the detected kind.
    return datalog::protocolByName(name, datalog::LogKind::Serial)
        || datalog::protocolByName(name, datalog::LogKind::Ethernet);
}

// An absent option leaves 0, meaning none given, and succeeds; "abc", "0" or "-5" fail, while "50"
// gives 50.
bool readFrequency(const QCommandLineParser &parser, const QCommandLineOption &option, double &frequency)
{
    frequency = 0;
    if (!parser.isSet(option))
        return true;
    bool ok = false;
    frequency = parser.value(option).toDouble(&ok);
    return ok && frequency > 0;
}

// Arguments are checked before the log is opened, and the log is read before any output is opened,
// so a usage error or an unreadable log never opens FILE.csv.
int runExport(const QCommandLineParser &parser, const Options &o)
{
    const QString logPath = parser.value(o.exportOption);
    double frequency = 0;
    if (!readFrequency(parser, o.frequencyOption, frequency))
        return usage(QStringLiteral("--frequency must be a positive number of samples per second"));
    const QString name = parser.value(o.protocolOption);
    const bool autoProtocol = name.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0;
    const QByteArray customFormat = parser.value(o.customFormatOption).toLatin1();
    const QByteArray customHeader = parser.value(o.customHeaderOption).toLatin1();
    const bool custom = name.compare(QLatin1String("Custom"), Qt::CaseInsensitive) == 0;
    // A Custom layout is tried with the Serial kind and the format bytes before any file is
    // touched, so a missing or bad --custom-format exits 2; this also runs for --custom-format
    // beside --protocol auto.
    if ((custom || parser.isSet(o.customFormatOption))
        && !datalog::protocolByName(QStringLiteral("Custom"), datalog::LogKind::Serial, customFormat))
        return usage(QStringLiteral("a Custom layout needs --custom-format with its format bytes in hexadecimal "
                                    "(such as C0 or C0E0)"));
    // Only a named protocol reaches this check, since auto, Custom and runs with --custom-format
    // were settled above; --protocol foo gives exit 2 and the list of names.
    if (!autoProtocol && !custom && !parser.isSet(o.customFormatOption) && !knownName(name))
        return usage(QStringLiteral("unknown protocol %1; one of %2, or auto")
                         .arg(name, datalog::protocolNames().join(QStringLiteral(", "))));

    QFile log(logPath);
    // A folder is refused before open, so the message says why instead of giving the system's
    // text.
    if (QFileInfo(logPath).isDir())
        return fileError(QStringLiteral("cannot read %1: it is a folder").arg(logPath));
    if (!log.open(QIODevice::ReadOnly))
        return fileError(QStringLiteral("cannot read %1: %2").arg(logPath, log.errorString()));

    // The kind of log decides what the names mean (BinaryData on Ethernet).
    datalog::ExportOptions options;
    options.frequency = frequency;
    // peek reads the first DetectionBytes without moving the read position, so prepareExport still
    // sees the log from its start.
    const datalog::LogKind kind = datalog::detectKind(log.peek(datalog::DetectionBytes));
    options.kind = kind;
    // Auto without --custom-format leaves options.protocol unset for prepareExport to find;
    // prepared.detected then drives the note below.
    if (custom || (autoProtocol && parser.isSet(o.customFormatOption)))
        options.protocol = datalog::protocolByName(QStringLiteral("Custom"), kind, customFormat, customHeader);
    else if (!autoProtocol)
        options.protocol = datalog::protocolByName(name, kind);

    // Any status other than Written exits here without an output file: Unreadable exits 2, and
    // others, such as no samples, exit 1 with the message and the summary.
    const datalog::ExportResult prepared = datalog::prepareExport(log, options);
    if (prepared.status == datalog::ExportResult::Unreadable)
        return fileError(QStringLiteral("cannot read %1: %2").arg(logPath, prepared.message));
    if (prepared.status != datalog::ExportResult::Written) {
        err() << "trelvix: " << logPath << ": " << prepared.message << '\n'
              << "trelvix: " << datalog::summaryLine(prepared) << '\n';
        err().flush();
        return 1;
    }
    // The detection note goes to standard error, so it never mixes into CSV sent to standard
    // output.
    const char *what = kind == datalog::LogKind::Ethernet ? "Ethernet" : "serial";
    if (prepared.detected)
        err() << "trelvix: " << logPath << ": " << what << " data log, protocol "
              << datalog::protocolName(*prepared.protocol, kind) << " detected\n";

    // The CSV file appears only whole: a failed export leaves no half file.
    const QString outputPath = parser.value(o.outputOption);
    // QSaveFile writes to a temporary file and puts FILE.csv in place only on commit, so the
    // cancelWriting calls below leave an existing file as it was.
    QSaveFile file(outputPath);
    // out points at whichever device was opened, so exportLog writes without knowing the target.
    QFile standardOutput;
    QIODevice *out = nullptr;
    if (outputPath.isEmpty()) {
        if (!standardOutput.open(stdout, QIODevice::WriteOnly))
            return fileError(QStringLiteral("cannot write to standard output: %1").arg(standardOutput.errorString()));
        out = &standardOutput;
    } else {
        if (!file.open(QIODevice::WriteOnly))
            return fileError(QStringLiteral("cannot write %1: %2").arg(outputPath, file.errorString()));
        out = &file;
    }

    // Written exits 0 after commit, NoSamples exits 1, and write or read failures exit 2.
    const datalog::ExportResult result = datalog::exportLog(log, *out, prepared);
    switch (result.status) {
    case datalog::ExportResult::Written:
        // commit is where the temporary file takes the output's place; if it fails the result is
        // still exit 2 and no CSV.
        if (!outputPath.isEmpty() && !file.commit())
            return fileError(QStringLiteral("cannot write %1: %2").arg(outputPath, file.errorString()));
        // Flushing the CSV before the summary line keeps the two in order when both streams go to
        // one terminal.
        if (outputPath.isEmpty())
            standardOutput.flush();
        err() << "trelvix: " << datalog::summaryLine(result) << '\n';
        err().flush();
        return 0;
    case datalog::ExportResult::NoSamples:
        file.cancelWriting();
        err() << "trelvix: " << logPath << ": " << result.message << '\n'
              << "trelvix: " << datalog::summaryLine(result) << '\n';
        err().flush();
        return 1;
    case datalog::ExportResult::Unwritable:
        file.cancelWriting();
        return fileError(QStringLiteral("cannot write %1: %2")
                         .arg(outputPath.isEmpty() ? QStringLiteral("standard output") : outputPath, result.message));
    // Both fall out of the switch to the read error below, after the same cancelWriting.
    case datalog::ExportResult::Unreadable:
    case datalog::ExportResult::Cancelled:
        break;
    }
    file.cancelWriting();
    return fileError(QStringLiteral("cannot read %1: %2").arg(logPath, result.message));
}

} // namespace

// Runs on raw argv before Qt parses anything, so the caller can pick the windowless path; the scan
// stops at "--" because later words are positional.
bool runsWithoutWindow(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (std::strcmp(a, "--") == 0)
            break;
        // 9 is the length of "--export=", which matches the --export=LOG form.
        if (std::strcmp(a, "--export") == 0 || std::strncmp(a, "--export=", 9) == 0 || std::strcmp(a, "--help") == 0
            || std::strcmp(a, "-h") == 0 || std::strcmp(a, "-?") == 0 || std::strcmp(a, "--help-all") == 0)
            return true;
    }
    return false;
}

// This path has no window, so --replay beside --export is refused, and positional words are
// rejected because the command line takes none.
int runWithoutWindow(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("trelvix"));
    QCommandLineParser parser;
    const Options o;
    o.addTo(parser);
    if (!parser.parse(QCoreApplication::arguments()))
        return usage(parser.errorText());
    // Help is printed here with exit 0 instead of through QCommandLineParser::process, so this
    // function keeps control of its exit code.
    if (parser.isSet(QStringLiteral("help"))) {
        QTextStream(stdout) << parser.helpText();
        return 0;
    }
    if (parser.isSet(o.replayOption))
        return usage(QStringLiteral("--export and --replay cannot be given together"));
    if (!parser.positionalArguments().isEmpty())
        return usage(QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().constFirst()));
    return runExport(parser, o);
}

// Uses the arguments of the application that already exists. It returns a value only for a usage
// error, which is always exit 2; both "no replay" and "replay filled" return nullopt.
std::optional<int> readWindowArguments(std::optional<ReplayRequest> &replay)
{
    QCommandLineParser parser;
    const Options o;
    o.addTo(parser);
    if (!parser.parse(QCoreApplication::arguments()))
        return usage(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return usage(QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().constFirst()));
    // Without --replay, any option that needs a log is refused by its first name; "--frequency 50"
    // alone gives "--frequency needs --export or --replay".
    if (!parser.isSet(o.replayOption)) {
        for (const QCommandLineOption *option : {&o.protocolOption, &o.frequencyOption, &o.outputOption,
                                                 &o.customFormatOption, &o.customHeaderOption}) {
            if (parser.isSet(*option))
                return usage(QStringLiteral("--%1 needs --export or --replay").arg(option->names().constFirst()));
        }
        return std::nullopt;
    }
    if (parser.isSet(o.outputOption))
        return usage(QStringLiteral("--output needs --export"));
    ReplayRequest request;
    request.log = parser.value(o.replayOption);
    request.protocol = parser.value(o.protocolOption);
    request.customFormat = parser.value(o.customFormatOption).toLatin1();
    request.customHeader = parser.value(o.customHeaderOption).toLatin1();
    if (!readFrequency(parser, o.frequencyOption, request.frequency))
        return usage(QStringLiteral("--frequency must be a positive number of samples per second"));
    // --custom-format makes the replay Custom whatever --protocol named.
    if (parser.isSet(o.customFormatOption))
        request.protocol = QStringLiteral("Custom");
    // Custom is checked with the Serial kind and the format bytes; any other name must be auto, in
    // any case, or be known to either kind.
    if (request.protocol.compare(QLatin1String("Custom"), Qt::CaseInsensitive) == 0) {
        if (!datalog::protocolByName(request.protocol, datalog::LogKind::Serial, request.customFormat))
            return usage(QStringLiteral("a Custom layout needs --custom-format with its format bytes in "
                                        "hexadecimal (such as C0 or C0E0)"));
    } else if (request.protocol.compare(QLatin1String("auto"), Qt::CaseInsensitive) != 0
               && !knownName(request.protocol))
        return usage(QStringLiteral("unknown protocol %1; one of %2, or auto")
                         .arg(request.protocol, datalog::protocolNames().join(QStringLiteral(", "))));
    // replay is set only after every check has passed, so a usage error leaves the caller's
    // optional untouched.
    replay = request;
    return std::nullopt;
}

} // namespace commandline
