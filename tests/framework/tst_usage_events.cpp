// Usage events end to end: the analytics client against a local HTTPS server with a throw-away
// CA (trusted, untrusted, system store), the event-sender's argument list recorded by a fake
// sender program, the facade's call order, and its bounded shut-down.
#include "AliyunInfo.h"
#include "InfoEvent.h"
#include "SensorsClient.h"
#include "SensorsInfo.h"
#include "SensorsInfoManager.h"
#include "TestHttpsServer.h"

#include <QtTest>

namespace {
// Guards loggedLines, since a message handler is called on whichever thread logs, and events also
// run on the facade's pool.
QMutex logMutex;
QStringList loggedLines;
// The handler Qt Test had installed before captureMessages took over. Forwarding to it is what
// keeps QTest::ignoreMessage working in the cases below.
QtMessageHandler previousHandler = nullptr;

// Records a message and passes it on. The inner block releases the lock before the previous
// handler runs, so a slow handler cannot hold up other threads that log.
void captureMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        const QMutexLocker locker(&logMutex);
        loggedLines.append(message);
    }
    previousHandler(type, context, message);
}

// Made of letters and digits alone, so URL encoding leaves it as it is, and one literal serves
// both for the query check and for the search through the logged lines.
const QString kToken = QStringLiteral("0123456789abcdef");
} // namespace

class TestUsageEvents : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase() once, then init() before each case and before each data row. A
    // slot named like a case plus _data supplies the rows of that case.
    void initTestCase();
    void init();
    void uploadVerifiesServer_data();
    void uploadVerifiesServer();
    void senderArguments_data();
    void senderArguments();
    void senderMustBeAnAbsolutePath();
    void facadeBeforeAndAfterInitialize();
    void facadeKeepsCallOrder();
    void shutdownWaitsForQueuedEvents();
    void shutdownIsBounded();
    void iniLookup();
    void distinctIdPersists();

private:
    // A program that records its arguments, NUL-separated, into one file per start in folder.
    QString makeFakeSender(const QString &folder) const;
    static QList<QStringList> recordedArguments(const QString &folder, int expected);
    AnalyticsSettings settings(const QString &path, const QString &caFile) const;
    static QStringList trackedEvents(const QList<QJsonObject> &posts);

    // One server for all cases, started in initTestCase(). Its recorded posts carry over between
    // cases unless init() clears them.
    TestHttpsServer m_server;
    QTemporaryDir m_dir;
    QString m_sender;
    // Receives one .done file per start of the fake sender. The script itself sits beside this
    // folder, not in it.
    QString m_senderFolder;
};

void TestUsageEvents::initTestCase()
{
    // Qt builds per-application locations from these two names, so they are set before any case
    // asks for a folder.
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvoli"));
    QCoreApplication::setApplicationName(QStringLiteral("Recorder"));
    // start() hands back an error text that is empty on success. A failure here makes Qt Test skip
    // all the cases, which could not work without the server.
    const QString error = m_server.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_senderFolder = m_dir.filePath(QStringLiteral("sender"));
    m_sender = makeFakeSender(m_senderFolder);
    previousHandler = qInstallMessageHandler(captureMessages);
}

void TestUsageEvents::init()
{
    // Every case starts without staged records or recorded posts.
    QFile::remove(SensorsInfoManager::dataFolder() + QStringLiteral("/sensors_staging.txt"));
    m_server.clearPosts();
    // Emptying the whole folder leaves the sender intact, because the script is stored next to it
    // as folder + ".sh". The folder has to be made again, as the script does not create it.
    QDir(m_senderFolder).removeRecursively();
    QDir().mkpath(m_senderFolder);
}

// Writes the script beside folder and returns its path, or an empty string if the file cannot be
// opened. The arguments of a start appear later as folder/args.<process id>.done.
QString TestUsageEvents::makeFakeSender(const QString &folder) const
{
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral(".sh");
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return {};
    // $$ is the shell's process id, which gives simultaneous starts separate files. printf repeats
    // its format for each argument, so A and B become "A\0B\0". The text goes to a .tmp file first
    // and is renamed when complete, so a reader that looks for *.done does not meet half a record.
    script.write(QStringLiteral("#!/bin/sh\nout=\"%1/args.$$\"\nprintf '%s\\0' \"$@\" > \"$out.tmp\"\nmv \"$out.tmp\" \"$out.done\"\n")
                     .arg(folder)
                     .toUtf8());
    // Closed before the script is started: the content must be on disk, and Linux refuses to
    // execute a file that is still open for writing.
    script.close();
    // The shell has to read the script as well as execute it, so both owner rights are needed.
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// Polls for up to 10 s until at least expected recordings exist, then returns one argument list
// per file. On a timeout it returns what it has found, so callers compare the size. Files are
// sorted by name, which contains a process id, so the order says nothing about the order of the
// starts.
QList<QStringList> TestUsageEvents::recordedArguments(const QString &folder, int expected)
{
    QStringList files;
    QDeadlineTimer deadline(10000);
    do {
        files = QDir(folder).entryList({QStringLiteral("*.done")}, QDir::Files, QDir::Name);
        if (files.size() >= expected)
            break;
        QThread::msleep(20);
    } while (!deadline.hasExpired());
    QList<QStringList> result;
    for (const QString &name : files) {
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QByteArray bytes = file.readAll();
        // Each argument ends with a NUL, so "a\0b\0" split as it stands would give a third, empty
        // argument. Removing just one byte keeps an empty last argument: "a\0\0" becomes "a\0" and
        // splits into "a" and "".
        bytes.chop(1); // the last terminator
        QStringList arguments;
        for (const QByteArray &argument : bytes.split('\0'))
            arguments.append(QString::fromUtf8(argument));
        result.append(arguments);
    }
    return result;
}

// Builds the settings most cases share. An empty path leaves the endpoint empty, for a case that
// takes the address from a configuration file; an empty caFile selects the system's store.
AnalyticsSettings TestUsageEvents::settings(const QString &path, const QString &caFile) const
{
    AnalyticsSettings result;
    result.endpoint = path.isEmpty() ? QString() : m_server.url(path);
    result.token = kToken;
    result.senderPath = m_sender;
    result.caFile = caFile;
    return result;
}

// Flattens the posts into one list in arrival order, however the records were batched. A track
// record gives its event name and a profile_increment gives "+" with its property names, so E3
// followed by an increment of u_count reads "E3", "+u_count". Other types, such as profile_set,
// are left out.
QStringList TestUsageEvents::trackedEvents(const QList<QJsonObject> &posts)
{
    QStringList events;
    for (const QJsonObject &post : posts) {
        for (const QJsonValue &record : post.value(QStringLiteral("records")).toArray()) {
            const QJsonObject object = record.toObject();
            if (object.value(QStringLiteral("type")) == QLatin1String("track"))
                events.append(object.value(QStringLiteral("event")).toString());
            else if (object.value(QStringLiteral("type")) == QLatin1String("profile_increment"))
                events.append(QStringLiteral("+") + object.value(QStringLiteral("properties")).toObject().keys().join(','));
        }
    }
    return events;
}

void TestUsageEvents::uploadVerifiesServer_data()
{
    QTest::addColumn<QString>("ca"); // "test", "other" or "" for the system's store
    QTest::addColumn<bool>("plainHttp");
    QTest::addColumn<bool>("delivered");

    QTest::newRow("test CA trusted") << "test" << false << true;
    QTest::newRow("untrusted CA") << "other" << false << false;
    QTest::newRow("system store") << "" << false << false;
    // The CA is the trusted one here, so the scheme alone must keep the record from being sent.
    QTest::newRow("plain HTTP endpoint") << "test" << true << false;
}

// Calls run() directly on the test thread instead of through a pool, so the posts, the log and the
// staging file can be examined as soon as it returns.
void TestUsageEvents::uploadVerifiesServer()
{
    QFETCH(QString, ca);
    QFETCH(bool, plainHttp);
    QFETCH(bool, delivered);

    const QString caFile = ca == QLatin1String("test") ? m_server.caFile()
                           : ca == QLatin1String("other") ? m_server.otherCaFile() : QString();
    AnalyticsSettings analytics = settings(QStringLiteral("/sa"), caFile);
    if (plainHttp)
        analytics.endpoint.replace(QStringLiteral("https://"), QStringLiteral("http://"));
    {
        // Drops the lines of earlier rows and cases, so the token check below sees only this
        // upload.
        const QMutexLocker locker(&logMutex);
        loggedLines.clear();
    }
    SensorsInfoManager manager(QStringLiteral("oem7"), QStringLiteral("42"), QString(), analytics);
    // Covers a number, a list and a boolean, plus an e_source that competes with the source "Tray"
    // passed to the constructor.
    const QVariantMap attributes{{QStringLiteral("count"), 3},
                                 {QStringLiteral("tags"), QStringList{QStringLiteral("a"), QStringLiteral("b")}},
                                 {QStringLiteral("flag"), true},
                                 {QStringLiteral("e_source"), QStringLiteral("Menu")}};
    SensorsInfo event(manager.client(), QStringLiteral("Home"), QStringLiteral("Click_Start"), attributes,
                      QStringLiteral("Tray"));
    // The event lives on the stack, so it must not be marked for deletion by a thread pool.
    event.setAutoDelete(false);
    event.run();

    const QList<QJsonObject> posts = m_server.posts();
    {
        // Checked before the branch on delivered, so it also covers failed uploads, whose warnings
        // could easily quote the full address with its query.
        const QMutexLocker locker(&logMutex);
        for (const QString &line : std::as_const(loggedLines))
            QVERIFY2(!line.contains(kToken), qPrintable(QStringLiteral("token logged: ") + line));
    }
    if (!delivered) {
        QVERIFY(posts.isEmpty());
        // The plain HTTP row only requires that nothing arrives; the staging file is checked for
        // the two rows in which the certificate is refused.
        if (!plainHttp) {
            // Nothing is lost: the record waits in the staging file for a later flush.
            QFile staging(manager.stagingFile);
            QVERIFY(staging.open(QIODevice::ReadOnly));
            QVERIFY(staging.readAll().contains("Click_Start"));
        }
        return;
    }
    // The install profile and the event must share a single post.
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts[0].value(QStringLiteral("path")).toString(), QStringLiteral("/sa"));
    QVERIFY(posts[0].value(QStringLiteral("query")).toString().contains(QStringLiteral("token=") + kToken));
    const QJsonArray records = posts[0].value(QStringLiteral("records")).toArray();
    QJsonObject track;
    QStringList profileNames;
    for (const QJsonValue &value : records) {
        const QJsonObject record = value.toObject();
        // Profile and track records have to name the same user, or the install data could not be
        // matched to the events.
        QCOMPARE(record.value(QStringLiteral("distinct_id")).toString(), manager.distinctId);
        if (record.value(QStringLiteral("type")) == QLatin1String("track"))
            track = record;
        else if (record.value(QStringLiteral("type")) == QLatin1String("profile_set"))
            profileNames += record.value(QStringLiteral("properties")).toObject().keys();
    }
    // keys() sorts the names within one object, and this expected order is not sorted. It
    // therefore also checks that the properties come in several profile_set records, and in which
    // sequence.
    QCOMPARE(profileNames, (QStringList{"u_install_os", "u_install_country", "u_install_product_name",
                                        "u_install_language", "u_install_version"}));
    QCOMPARE(track.value(QStringLiteral("event")).toString(), QStringLiteral("Click_Start"));
    const QJsonObject properties = track.value(QStringLiteral("properties")).toObject();
    QCOMPARE(properties.value(QStringLiteral("e_page_id")).toString(), QStringLiteral("Home"));
    // The attribute wins over the constructor's source: "Menu" is sent, not "Tray".
    QCOMPARE(properties.value(QStringLiteral("e_source")).toString(), QStringLiteral("Menu"));
    QCOMPARE(properties.value(QStringLiteral("count")).toDouble(), 3.0);
    // A string list is joined with slashes into one element, so {"a", "b"} is sent as ["a/b"].
    QCOMPARE(properties.value(QStringLiteral("tags")).toArray(), QJsonArray{QStringLiteral("a/b")});
    // With false as the default, a missing or non-boolean flag fails the comparison.
    QCOMPARE(properties.value(QStringLiteral("flag")).toBool(false), true);
    // The channel and the build number are not among the attributes; they come from the first two
    // arguments of the manager.
    QCOMPARE(properties.value(QStringLiteral("p_channel")).toString(), QStringLiteral("oem7"));
    QCOMPARE(properties.value(QStringLiteral("p_version_build")).toString(), QStringLiteral("42"));
    QVERIFY(QDateTime::fromString(properties.value(QStringLiteral("original_timestamp")).toString(),
                                  QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).isValid());
}

void TestUsageEvents::senderArguments_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("activity");
    QTest::addColumn<QVariantMap>("attributes");
    QTest::addColumn<QStringList>("expected");

    // With an empty map the Attribute part is still present, with "{}" as its value.
    QTest::newRow("every part") << "Home" << "Home" << "Click_File" << QVariantMap()
                                << QStringList{"/SendInfo", "Window", "Home", "Source", "Home", "Activity", "Click_File",
                                               "Attribute", "{}"};
    // An empty window or source drops the label together with the value, so no empty argument is
    // passed.
    QTest::newRow("no window, no source") << "" << "" << "Click_Set" << QVariantMap()
                                          << QStringList{"/SendInfo", "Activity", "Click_Set", "Attribute", "{}"};
    QTest::newRow("quotes and backslashes arrive unchanged")
        << "Ho\"me\\" << "" << "a\\\"b\\" << QVariantMap{{"k", "v\"w"}}
        << QStringList{"/SendInfo", "Window", "Ho\"me\\", "Activity", "a\\\"b\\", "Attribute", "{\"k\":\"v\\\"w\"}"};
    // A line break and text shaped like another part must stay inside the one Activity argument.
    // The JSON keys come out sorted, so b precedes n although n is listed first.
    QTest::newRow("a value cannot add parts") << "" << "-x" << "A\nSource \"evil\"" << QVariantMap{{"n", 2}, {"b", true}}
                                              << QStringList{"/SendInfo", "Source", "-x", "Activity", "A\nSource \"evil\"",
                                                             "Attribute", "{\"b\":true,\"n\":2}"};
}

void TestUsageEvents::senderArguments()
{
    QFETCH(QString, window);
    QFETCH(QString, source);
    QFETCH(QString, activity);
    QFETCH(QVariantMap, attributes);
    QFETCH(QStringList, expected);

    AliyunInfo event(m_sender, window, activity, attributes, source);
    event.setAutoDelete(false);
    event.run();
    // The sender is a separate process, so its record is waited for, not expected to exist when
    // run() returns.
    const QList<QStringList> recorded = recordedArguments(m_senderFolder, 1);
    QCOMPARE(recorded.size(), 1);
    QCOMPARE(recorded.first(), expected);
}

void TestUsageEvents::senderMustBeAnAbsolutePath()
{
    // A bare name would be looked up in PATH; a missing file is only logged.
    const QString bare = QFileInfo(m_sender).fileName();
    // The bare name belongs to a script that does exist, so it tests the absolute-path rule; the
    // second path is absolute but names no file.
    for (const QString &path : {bare, m_dir.filePath(QStringLiteral("missing/Selvandi"))}) {
        // Registered anew on each pass, as one call accounts for one message. A warning that does
        // not appear fails the case.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[AliyunInfo\\] Selvandi.exe not found at:")));
        AliyunInfo event(path, QStringLiteral("Home"), QStringLiteral("Click"), {}, {});
        event.setAutoDelete(false);
        event.run();
    }
    // Gives a sender started by mistake time to write its file; without the pause the folder could
    // look empty too early.
    QThread::msleep(200);
    QVERIFY(QDir(m_senderFolder).isEmpty());
}

// Calls before initialize() are refused with a warning and queue nothing, and a second
// initialize() leaves the first settings in force.
void TestUsageEvents::facadeBeforeAndAfterInitialize()
{
    InfoEvent events;
    QTest::ignoreMessage(QtWarningMsg, "[InfoEvent] Not initialized, call initialize() first");
    events.sendInfo(QStringLiteral("Home"), QStringLiteral("Early"));
    QTest::ignoreMessage(QtWarningMsg, "[InfoEvent] Not initialized, call initialize() first");
    events.sendInfoEx(QStringLiteral("Home"), QStringLiteral("Early"));
    // A zero timeout succeeds only if the refused calls left nothing running or waiting.
    QVERIFY(events.waitForDone(0));
    QVERIFY(!events.isInitialized());

    const QString otherFolder = m_dir.filePath(QStringLiteral("other-sender"));
    AnalyticsSettings second = settings(QStringLiteral("/sa"), m_server.caFile());
    // The second settings get a sender with its own folder, so a start through them would leave a
    // trace there.
    second.senderPath = makeFakeSender(otherFolder);
    events.initialize(QStringLiteral("oem"), QStringLiteral("1"), QString(), settings(QStringLiteral("/sa"), m_server.caFile()));
    QTest::ignoreMessage(QtWarningMsg, "[InfoEvent] Already initialized");
    events.initialize(QStringLiteral("other"), QStringLiteral("2"), QString(), second);
    QVERIFY(events.isInitialized());

    // Only a window and an activity, as QML sends them: an empty map and no source.
    QVERIFY(QMetaObject::invokeMethod(&events, "sendInfo", Q_ARG(QString, QStringLiteral("Setting")),
                                      Q_ARG(QString, QStringLiteral("Click_Set"))));
    // Covers the facade's own queue; the sender's file is then polled for separately.
    QVERIFY(events.waitForDone(10000));
    const QList<QStringList> recorded = recordedArguments(m_senderFolder, 1);
    QCOMPARE(recorded.size(), 1);
    QCOMPARE(recorded.first(), (QStringList{"/SendInfo", "Window", "Setting", "Activity", "Click_Set", "Attribute", "{}"}));
    // Empty because the second initialize() was ignored. The script does not count, as it lies
    // beside the folder.
    QVERIFY(QDir(otherFolder).isEmpty());
    // Casting by type and by name both depend on the class declaring the interface to Qt's
    // meta-object system, which plain C++ inheritance does not do.
    QVERIFY(qobject_cast<IInfoEvent *>(&events));
    QVERIFY(events.qt_metacast("IInfoEvent"));
}

void TestUsageEvents::facadeKeepsCallOrder()
{
    // The address comes from the configuration file, which replaces the built-in one.
    const QString config = m_dir.filePath(QStringLiteral("AliyunConfig.ini"));
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The path differs from the "/sa" used elsewhere, so the posts show which address was used.
    file.write(QStringLiteral("[SenSors]\nurl=%1\n").arg(m_server.url(QStringLiteral("/config/sa"))).toUtf8());
    // Flushes the text to disk before initialize() reads the file.
    file.close();

    InfoEvent events;
    events.initialize(QStringLiteral("oem"), QStringLiteral("1"), config, settings(QString(), m_server.caFile()));
    QStringList expectedTracks;
    // Alternates the two kinds of event and puts one increment in the middle, so the uploads must
    // arrive as E1, E2, E3, +u_count, E4, E5, E6.
    for (int i = 1; i <= 6; ++i) {
        events.sendInfoEx(QStringLiteral("Home"), QStringLiteral("E%1").arg(i));
        events.sendInfo(QStringLiteral("Home"), QStringLiteral("S%1").arg(i));
        expectedTracks << QStringLiteral("E%1").arg(i);
        if (i == 3) {
            events.profileIncrement(QStringLiteral("u_count"), 2);
            expectedTracks << QStringLiteral("+u_count");
        }
    }
    QVERIFY(events.waitForDone(30000));

    const QList<QJsonObject> posts = m_server.posts();
    QCOMPARE(trackedEvents(posts), expectedTracks);
    for (const QJsonObject &post : posts)
        QCOMPARE(post.value(QStringLiteral("path")).toString(), QStringLiteral("/config/sa"));

    QStringList activities;
    // The activity is the argument after its label: in "/SendInfo", "Window", "Home", "Activity",
    // "S1" the label is at 3 and the value at 4. Without the label indexOf() gives -1, value(0)
    // returns "/SendInfo", and the comparison fails.
    for (const QStringList &arguments : recordedArguments(m_senderFolder, 6))
        activities << arguments.value(arguments.indexOf(QStringLiteral("Activity")) + 1);
    // The recordings are ordered by process id text, so sorting checks only that each activity was
    // sent exactly once, not in which order.
    activities.sort();
    QCOMPARE(activities, (QStringList{"S1", "S2", "S3", "S4", "S5", "S6"}));
}

// With a slow server and a generous limit, shutdown() has to let both queued uploads finish, and
// later calls must add nothing.
void TestUsageEvents::shutdownWaitsForQueuedEvents()
{
    InfoEvent events;
    events.initialize(QStringLiteral("oem"), QStringLiteral("1"), QString(),
                      settings(QStringLiteral("/slow/0.3/sa"), m_server.caFile()));
    events.sendInfoEx(QStringLiteral("Home"), QStringLiteral("A"));
    events.sendInfoEx(QStringLiteral("Home"), QStringLiteral("B"));
    events.shutdown(30000);
    QCOMPARE(trackedEvents(m_server.posts()), (QStringList{"A", "B"}));

    // Refused afterwards, without touching the ended client.
    events.sendInfoEx(QStringLiteral("Home"), QStringLiteral("C"));
    events.profileIncrement(QStringLiteral("u_count"), 1);
    // Waiting remains allowed after the shut-down and succeeds, since the refused calls queued
    // nothing.
    QVERIFY(events.waitForDone(1000));
    QCOMPARE(trackedEvents(m_server.posts()), (QStringList{"A", "B"}));
}

void TestUsageEvents::shutdownIsBounded()
{
    // The server answers only after 60 s; the shut-down must neither wait for it nor leave a
    // runnable using the client after it has ended.
    QElapsedTimer timer;
    // Started before the facade exists, so the last check also includes the time its destructor
    // takes.
    timer.start();
    {
        // Held in an inner block so that the destructor runs before the final time check.
        auto events = std::make_unique<InfoEvent>();
        events->initialize(QStringLiteral("oem"), QStringLiteral("1"), QString(),
                           settings(QStringLiteral("/slow/60/sa"), m_server.caFile()));
        events->sendInfoEx(QStringLiteral("Home"), QStringLiteral("A"));
        events->sendInfoEx(QStringLiteral("Home"), QStringLiteral("B"));
        QThread::msleep(300); // A is uploading
        events->shutdown(200);
        // Far above the 200 ms limit to tolerate a busy machine, yet far below the 60 s the server
        // would take.
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    }
    // Destroying the facade waits for its pool; the running upload was aborted.
    QVERIFY2(timer.elapsed() < 15000, qPrintable(QString::number(timer.elapsed())));
}

void TestUsageEvents::iniLookup()
{
    const QString path = m_dir.filePath(QStringLiteral("lookup.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Other]\r\nurl=https://other\r\n[senSORS]\r\n=https://ignored\r\n  URL  =  https://right/sa?x=1  \r\n"
               "url=https://second\r\n[Last]\r\nkey=a=b\r\n");
    file.close();

    QCOMPARE(readIniValue(path, QStringLiteral("SenSors"), QStringLiteral("url")), QStringLiteral("https://right/sa?x=1"));
    QCOMPARE(readIniValue(path, QStringLiteral("other"), QStringLiteral("URL")), QStringLiteral("https://other"));
    QCOMPARE(readIniValue(path, QStringLiteral("Last"), QStringLiteral("key")), QStringLiteral("a=b"));
    QCOMPARE(readIniValue(path, QStringLiteral("Missing"), QStringLiteral("url")), QString());
    // A missing file gives an empty result, just like a missing section, so a caller cannot tell
    // the two apart.
    QCOMPARE(readIniValue(path + QStringLiteral(".none"), QStringLiteral("SenSors"), QStringLiteral("url")), QString());
}

void TestUsageEvents::distinctIdPersists()
{
    const QString path = SensorsInfoManager::dataFolder() + QStringLiteral("/sensors_distinct_id.txt");
    // Without this an id left by an earlier case or run would be read, and its creation would go
    // untested.
    QFile::remove(path);
    const AnalyticsSettings analytics = settings(QStringLiteral("/sa"), m_server.caFile());
    QString first;
    {
        // The first manager is gone before the second is made, so the id can only survive through
        // the file.
        SensorsInfoManager manager(QString(), QStringLiteral("1"), QString(), analytics);
        first = manager.distinctId;
    }
    // The text form of a UUID without braces: 32 hexadecimal digits and 4 hyphens. With braces it
    // would be 38.
    QCOMPARE(first.size(), 36);
    QVERIFY(!QUuid::fromString(first).isNull());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file holds the bare id, without even a line break.
    QCOMPARE(QString::fromUtf8(file.readAll()), first);
    SensorsInfoManager again(QString(), QStringLiteral("1"), QString(), analytics);
    QCOMPARE(again.distinctId, first);
}

QTEST_GUILESS_MAIN(TestUsageEvents)
#include "tst_usage_events.moc"
