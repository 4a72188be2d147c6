/*
 * Drives an editor process over its standard streams: commands go out as tab-separated lines, and
 * consume() sorts what comes back into queued replies, a state number and signals. Each call
 * writes one line and then runs the event loop until a reply is queued, so signals can be emitted
 * while a call is still waiting. connectTo() comes first, since the commands need a running
 * process.
 */
#include "TestEditor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

TestEditor::TestEditor()
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &TestEditor::consume);
}

TestEditor::~TestEditor()
{
    // End of file on its standard input makes the editor quit by itself; the kill is for one that
    // has not finished within kWaitMs.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(kWaitMs))
        m_process.kill();
}

bool TestEditor::connectTo(const QString &url)
{
    m_process.start(QStringLiteral(RECORD_SERVICE_EDITOR), {url});
    if (!m_process.waitForStarted(kWaitMs))
        return false;
    // A started process is not yet a connected one: validity arrives later, as a state line read
    // by consume().
    waitUntil([this] { return isValid(); });
    return isValid();
}

// The service may live in this process: its event loop must keep running while the editor waits.
void TestEditor::waitUntil(const std::function<bool()> &done)
{
    // Twenty seconds, twice the time the editor itself waits for the service, so its answer after
    // a time-out can still arrive here.
    QDeadlineTimer deadline(kWaitMs * 2);
    while (!done() && !deadline.hasExpired() && m_process.state() == QProcess::Running)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
}

void TestEditor::consume()
{
    m_pending.append(m_process.readAllStandardOutput());
    int end;
    // Output comes in chunks of any size. Only whole lines are taken, and an unfinished one stays
    // in m_pending for the next chunk.
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QStringList f = QString::fromUtf8(m_pending.left(end)).split(QLatin1Char('\t'));
        m_pending.remove(0, end + 1);
        // A line with an unexpected number of fields is dropped. "event", "state", "2" has three,
        // so m_state becomes 2 and isValid() turns true.
        if (f.at(0) == QLatin1String("reply") && f.size() == 2) {
            m_replies << f.at(1);
        } else if (f.at(0) == QLatin1String("event") && f.size() >= 2) {
            if (f.at(1) == QLatin1String("state") && f.size() == 3)
                m_state = f.at(2).toInt();
            else if (f.at(1) == QLatin1String("historyListChanged"))
                emit historyListChanged();
            else if (f.at(1) == QLatin1String("configUpdated") && f.size() == 4)
                emit configUpdated(f.at(2), f.at(3));
            else if (f.at(1) == QLatin1String("recordingStopped") && f.size() == 3)
                emit recordingStopped(f.at(2));
        }
    }
}

QString TestEditor::call(const QStringList &command)
{
    m_process.write((command.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8());
    // Replies carry no identifier, so a reply belongs to a command only by order: one command at a
    // time, one reply line for each.
    waitUntil([this] { return !m_replies.isEmpty(); });
    return m_replies.isEmpty() ? QStringLiteral("(no answer)") : m_replies.takeFirst();
}

int TestEditor::registerClient(const QString &clientId, const QString &projectPath)
{
    // "(no answer)" is not a number, so a missing reply reads as handle 0.
    return call({QStringLiteral("register"), clientId, projectPath}).toInt();
}

void TestEditor::unregisterClient(int handle)
{
    call({QStringLiteral("unregister"), QString::number(handle)});
}

void TestEditor::setConfig(const QString &key, const QString &value)
{
    call({QStringLiteral("setConfig"), key, value});
}

QString TestEditor::getConfig(const QString &key)
{
    return call({QStringLiteral("getConfig"), key});
}

bool TestEditor::recordingSlot(const QString &name)
{
    return call({name}) == QLatin1String("true");
}

void TestEditor::notifyHistoryListChanged()
{
    call({QStringLiteral("notifyHistoryListChanged")});
}

QStringList TestEditor::properties()
{
    // Fields go by position: "2,true,false" is two clients, recording, not paused. The callers use
    // value(), so an answer with too few fields reads as 0 or false.
    return call({QStringLiteral("properties")}).split(QLatin1Char(','));
}

int TestEditor::clientCount() { return properties().value(0).toInt(); }
bool TestEditor::isRecording() { return properties().value(1) == QLatin1String("true"); }
bool TestEditor::isPaused() { return properties().value(2) == QLatin1String("true"); }
