// Records and constant tables shared by the worker thread and the GUI thread.
#ifndef TRELVIX_COMMON_H
#define TRELVIX_COMMON_H

#include <QBitArray>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>

// The user's serial-connection and display settings, persisted by the settings dialog.
struct UserSettingsType
{
    QString fileName;
    QString portName;
    int32_t baudRate = 0;
    QString stringBaudRate;
    int32_t dataBits = 0;
    QString stringDataBits;
    int32_t parity = 0;
    QString stringParity;
    int32_t stopBits = 0;
    QString stringStopBits;
    int32_t flowControl = 0;
    QString stringFlowControl;
    double timeSpan = 0.0;
    int32_t statisticsTime = 0;
    QBitArray DataDisplayFlag;
    int32_t chartTheme = 0;
};

// Mirror of the device's settings. Both threads read and write it, one field at
// a time, so every field is atomic: a plain assignment or read stays race free.
struct ImuSettingsT
{
    std::atomic<uint32_t> imuFlags{0};
    std::atomic<uint32_t> outputFrequency{100};
    std::array<std::atomic<uint32_t>, 4> baudCode{{5, 5, 5, 0}};
    std::atomic<double> rollOffset{0.0};
    std::atomic<double> pitchOffset{0.0};
    std::atomic<double> yawOffset{0.0};
};

extern ImuSettingsT UserSettings;

// The device's identity.
struct FactorySettingsT
{
    int32_t reserved = 0; // copied with the record, never interpreted
    QString partNr;
    QString serialNr;
    QString oemSerial;
    QString hardwareId;
    QString serialId;
    QString serialDate;
    QString fwv;
    QString appv;
};

// One decoded output sample: display-ready texts by position.
struct OutputDataType
{
    enum Position {
        Roll = 0, Pitch = 1, Yaw = 2, RollRate = 3, PitchRate = 4, YawRate = 5,
        Heave = 11, HeaveVelocity = 14, AccX = 15, AccY = 16, AccZ = 17,
        Counter = 19, Checksum = 20
    };
    static constexpr int Size = 22;

    std::array<QString, Size> data;

    QString &operator[](int i) { return data[static_cast<size_t>(i)]; }
    const QString &operator[](int i) const { return data[static_cast<size_t>(i)]; }
};

// The output protocol of one device port (or of the Ethernet stream).
struct OutputProtocolType
{
    uint8_t Format[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    uint8_t dataFlg[4] = {0, 0, 0, 0};
    uint32_t value = 0;
    QString header;
    bool valid = false;
};

// Whether a record names a protocol the device sends: Format[3] above 239 is
// none (FF FF FF FF: not yet read).
inline bool carriesProtocol(const OutputProtocolType &record)
{
    return record.valid && record.Format[3] <= 239;
}

// Protocol-selector ids of the protocol combo boxes.
enum HdrFormat : int {
    HdrCustom = 0, // "Custom" on serial ports, "BinaryData (ETH)" on Ethernet
    HdrRawData = 1,
    HdrBinaryData = 2,
    HdrTSS1 = 3,
    HdrTSS3 = 4,
    HdrTOG = 5,
    HdrISH = 6,
    HdrEulerB = 7,
    HdrEulerL = 8,
    HdrEM1000 = 9,
    HdrEM3000 = 10,
    HdrPRDID = 11,
    HdrPSXN10 = 12,
    HdrUPX = 13,
    HdrFansweep = 14
};

struct ProtocolListEntry
{
    HdrFormat id;
    const char *name;
    int mask; // 0x1 serial ports, 0x2 Ethernet stream
};

enum ChartTheme : int {
    ChartThemeLight = 0,
    ChartThemeDark = 1,
    ChartThemeBlueCerulean = 2,
    ChartThemeBrownSand = 3,
    ChartThemeBlueNcs = 4,
    ChartThemeHighContrast = 5,
    ChartThemeBlueIcy = 6
};

// Every source file that includes this header holds its own copy of these
// constant tables; they are built before main() and never change.
static const QList<ProtocolListEntry> ProtocolList = {
    {HdrCustom, "Custom", 1},
    {HdrCustom, "BinaryData (ETH)", 2},
    {HdrRawData, "RawData", 1},
    {HdrBinaryData, "BinaryData", 1},
    {HdrTSS1, "TSS1", 3},
    {HdrTSS3, "TSS3", 3},
    {HdrTOG, "TOG", 3},
    {HdrISH, "ISH", 3},
    {HdrEulerB, "EulerB", 3},
    {HdrEulerL, "EulerL", 3},
    {HdrEM1000, "EM1000", 3},
    {HdrEM3000, "EM3000", 3},
    {HdrPRDID, "PRDID", 3},
    {HdrPSXN10, "PSXN10", 3},
    {HdrUPX, "UPX", 3},
    {HdrFansweep, "Fansweep", 3},
};

static const QHash<QString, unsigned> GUI_TAB_ID_HASH = {
    {QStringLiteral("InterfaceTab"), 0},
    {QStringLiteral("OutputSettingsTab"), 1},
    {QStringLiteral("OutputProtocolTab"), 2},
    {QStringLiteral("eCompassTab"), 3},
};

static const QList<int32_t> BAUD_LIST = {4800, 9600, 19200, 38400, 57600, 115200, 128000, 230400};

// Build month and day as "MM.DD", taken from the compiler's date ("Mmm dd yyyy").
QString buildDateMonthDay(const char *compileDate);
static const QString BUILD_DATE_MM_DD = buildDateMonthDay(__DATE__);
static const QString TrelvixVersionDateBase = QStringLiteral("%1.%2").arg(7).arg(BUILD_DATE_MM_DD);

// Brand flags: set once at start-up, before any thread is started; at most one is true.
inline bool s_deployVexlocp = false;
inline bool s_deployTarnock = false;
inline bool s_deployForPelmoMarine = false;

// The read-all-settings pass, in order.
const QList<QByteArray> &GetCommands();
// Set command name to id.
const QHash<QByteArray, unsigned char> &SetCmdMap();

// XOR of data[start .. size-2] equals the last byte.
bool verifyNEMAChecksum(const QByteArray &data, int start);
// Big-endian IEEE float at offset; 0.0 when the data are too short.
float getFloatFromDatagram(const QByteArray &data, int offset);

Q_DECLARE_METATYPE(UserSettingsType)
Q_DECLARE_METATYPE(FactorySettingsT)
Q_DECLARE_METATYPE(OutputDataType)
Q_DECLARE_METATYPE(OutputProtocolType)

#endif // TRELVIX_COMMON_H
