// A network adapter made inside a test's own network namespace (see
// standin::isolateNetwork): a veth pair that is up, whose first end holds an
// IPv4 address, as a desktop's one adapter would.
#ifndef TRELVIX_TESTS_NETADAPTER_H
#define TRELVIX_TESTS_NETADAPTER_H

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace net {

inline QString ipTool()
{
    QString path = QStandardPaths::findExecutable(QStringLiteral("ip"));
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(QStringLiteral("ip"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return path;
}

// Runs "ip" inside this process's namespace.
inline bool ip(const QStringList &args)
{
    return QProcess::execute(ipTool(), args) == 0;
}

// The veth pair trlvx0 and trlvx1, both up, with addressAndPrefix
// ("192.168.0.10/24") on trlvx0; removed again when it goes out of scope.
class Adapter
{
public:
    explicit Adapter(const QString &addressAndPrefix)
        : m_made(ip({"link", "add", "trlvx0", "type", "veth", "peer", "name", "trlvx1"}))
    {
        m_made = m_made && ip({"addr", "add", addressAndPrefix, "dev", "trlvx0"})
            && ip({"link", "set", "trlvx0", "up"}) && ip({"link", "set", "trlvx1", "up"});
    }
    ~Adapter() { ip({"link", "del", "trlvx0"}); }
    Adapter(const Adapter &) = delete;
    Adapter &operator=(const Adapter &) = delete;

    bool made() const { return m_made; }

private:
    bool m_made;
};

} // namespace net

#define REQUIRE_IP_TOOL()                                                                                              \
    do {                                                                                                               \
        if (net::ipTool().isEmpty())                                                                                   \
            QSKIP("needs the ip tool (iproute2) to make a veth pair");                                                 \
    } while (false)

#endif // TRELVIX_TESTS_NETADAPTER_H
