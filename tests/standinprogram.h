// The stand-in program as a person starts it: a child process with the given
// options, whose terminal path is read from the line it prints first.
#ifndef TRELVIX_TESTS_STANDINPROGRAM_H
#define TRELVIX_TESTS_STANDINPROGRAM_H

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

class StandinProgram
{
public:
    ~StandinProgram() { stop(); }

    // Starts the program and waits until it has named its terminal.
    bool start(const QStringList &options = {})
    {
        m_process.setProgram(QStringLiteral(TRELVIX_STANDIN_PROGRAM));
        m_process.setArguments(options);
        // Its standard input stays open for the lines a person types there.
        m_process.start(QIODevice::ReadWrite);
        if (!m_process.waitForStarted(10000))
            return false;
        static const QRegularExpression named(QStringLiteral("^Stand-in sensor on (\\S+)\\n[^\\n]*\\n"));
        const QDeadlineTimer deadline(20000);
        while (!named.match(QString::fromLocal8Bit(m_output)).hasMatch()) {
            if (deadline.hasExpired() || !m_process.waitForReadyRead(int(deadline.remainingTime())))
                return false;
            m_output += m_process.readAllStandardOutput();
        }
        m_path = named.match(QString::fromLocal8Bit(m_output)).captured(1);
        return true;
    }

    // Ends the program the way a terminal's Ctrl+C or a desktop would.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    // Waits until the program has printed text.
    bool waitForOutput(const QByteArray &text, int ms = 20000)
    {
        const QDeadlineTimer deadline(ms);
        while (!m_output.contains(text)) {
            if (deadline.hasExpired() || !m_process.waitForReadyRead(int(deadline.remainingTime())))
                return false;
            m_output += m_process.readAllStandardOutput();
        }
        return true;
    }

    // A line typed on its standard input, such as "mute".
    void type(const QByteArray &line) { m_process.write(line + '\n'); }

    QString path() const { return m_path; }
    // What it printed: the terminal's line, then what it streams.
    QByteArray output() const { return m_output; }

private:
    QProcess m_process;
    QByteArray m_output;
    QString m_path;
};

#endif // TRELVIX_TESTS_STANDINPROGRAM_H
