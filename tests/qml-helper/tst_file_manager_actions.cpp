// Showing files and folders through a FileManager1 service on a private session bus, and the
// "xdg-open" fallback when no file manager answers.
#include "helper/FileManagerActions.h"
#include "../support/FileManagerRecorder.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QtTest>

namespace {
// One call to the launcher, recorded instead of starting a program.
struct Launch
{
    QString program;
    QStringList arguments;
};
} // namespace

// Works on a private bus where m_fileManager plays the file manager and records the calls it gets,
// while m_launches records what would have been started. Each test checks both sides or the one it
// concerns. The tests share the folders in m_dir, so their order matters.
class TestFileManagerActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void serviceReceivesExactUris();
    void fallbackOpensTheFolder();
    void emptyPathStartsNothing();
    void openDirAndLocation();

private:
    FileManagerActions actions(const QDBusConnection &bus);

    QProcess m_bus;
    QString m_address;
    QThread m_serviceThread;
    FileManagerRecorder *m_fileManager = nullptr;
    QTemporaryDir m_dir;
    QList<Launch> m_launches;
};

// Builds the object under test with a launcher that notes the call and reports success. The
// launcher keeps a pointer to this test object, so the result must not outlive it.
FileManagerActions TestFileManagerActions::actions(const QDBusConnection &bus)
{
    return FileManagerActions(bus, [this](const QString &program, const QStringList &arguments) {
        m_launches.append({program, arguments});
        return true;
    });
}

void TestFileManagerActions::initTestCase()
{
    // "--nofork" keeps the daemon a direct child, so killing m_bus ends it, and
    // "--print-address=1" writes the address to standard output, where it is read below.
    m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                QStringLiteral("--print-address=1")});
    QVERIFY(m_bus.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), 30000);
    m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
    QVERIFY(!m_address.isEmpty());

    // The service answers on a thread of its own, so the blocking call of the helper is served.
    m_fileManager = new FileManagerRecorder;
    // Moved before it is registered, while no call can reach it yet.
    m_fileManager->moveToThread(&m_serviceThread);
    m_serviceThread.start();
    QDBusConnection service = QDBusConnection::connectToBus(m_address, QStringLiteral("file-manager"));
    QVERIFY(service.isConnected());
    // The object comes before the service name, so whoever sees the name finds the object already
    // there.
    QVERIFY(service.registerObject(FileManagerActions::kObjectPath, m_fileManager, QDBusConnection::ExportAllSlots));
    QVERIFY(service.registerService(FileManagerActions::kService));
    QVERIFY(m_dir.isValid());
}

void TestFileManagerActions::cleanupTestCase()
{
    // The connections are closed while the daemon still runs. A name that was never connected, as
    // when a single test is run, is simply ignored.
    QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
    QDBusConnection::disconnectFromBus(QStringLiteral("caller"));
    QDBusConnection::disconnectFromBus(QStringLiteral("empty"));
    m_serviceThread.quit();
    // The recorder may be deleted from this thread only after its own thread has ended; otherwise
    // a call could still be running in it.
    m_serviceThread.wait();
    delete m_fileManager;
    m_bus.kill();
    m_bus.waitForFinished();
}

void TestFileManagerActions::serviceReceivesExactUris()
{
    // Later tests that ask for the name "caller" get this same connection back.
    const QDBusConnection caller = QDBusConnection::connectToBus(m_address, QStringLiteral("caller"));
    QVERIFY(caller.isConnected());
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("Mes vidéos/录屏 1")));
    // The "#" would start a fragment if left as it is, so it must arrive as %23; the spaces and
    // the non-ASCII letters test the rest of the encoding.
    const QString file = m_dir.filePath(QStringLiteral("Mes vidéos/录屏 1/a#b.mp4"));
    QFile touch(file);
    QVERIFY(touch.open(QIODevice::WriteOnly));
    touch.close();
    const QString folder = m_dir.filePath(QStringLiteral("Mes vidéos"));

    m_launches.clear();
    const FileManagerActions manager = actions(caller);
    QVERIFY(manager.openFolderAndSelectFile(file));
    // An existing folder goes to ShowFolders, with the trailing "/./" cleaned away.
    QVERIFY(manager.openFolderAndSelectFile(folder + QStringLiteral("/./")));
    // A file that does not exist is still passed to ShowItems and reported as a success.
    QVERIFY(manager.openFolderAndSelectFile(m_dir.filePath(QStringLiteral("Mes vidéos/missing.mp4"))));

    const QString root = QUrl::fromLocalFile(m_dir.path()).toString(QUrl::FullyEncoded);
    // arg() replaces the lowest-numbered marker, here %1, so sequences such as %20 in the same
    // text stay untouched.
    QCOMPARE(m_fileManager->received(),
             QStringList({QStringLiteral("ShowItems %1/Mes%20vid%C3%A9os/%E5%BD%95%E5%B1%8F%201/a%23b.mp4").arg(root),
                          QStringLiteral("ShowFolders %1/Mes%20vid%C3%A9os").arg(root),
                          QStringLiteral("ShowItems %1/Mes%20vid%C3%A9os/missing.mp4").arg(root)}));
    QVERIFY(m_launches.isEmpty());
}

void TestFileManagerActions::fallbackOpensTheFolder()
{
    // A bus without a file manager: the folder goes to xdg-open as one argument.
    QProcess emptyBus;
    emptyBus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                   QStringLiteral("--print-address=1")});
    QVERIFY(emptyBus.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(emptyBus.canReadLine(), 30000);
    const QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(emptyBus.readLine()).trimmed(),
                                                              QStringLiteral("empty"));
    QVERIFY(bus.isConnected());

    // Both paths were created by serviceReceivesExactUris, which runs earlier because it is
    // declared earlier.
    const QString file = m_dir.filePath(QStringLiteral("Mes vidéos/录屏 1/a#b.mp4"));
    const QString folder = m_dir.filePath(QStringLiteral("Mes vidéos"));
    m_launches.clear();
    const FileManagerActions manager = actions(bus);
    QVERIFY(manager.openFolderAndSelectFile(file));
    QVERIFY(manager.openFolderAndSelectFile(folder));
    QCOMPARE(m_launches.size(), 2);
    QCOMPARE(m_launches.at(0).program, QStringLiteral("xdg-open"));
    // The opener gets the folder that holds the file, not the file, which it would open in a
    // player.
    QCOMPARE(m_launches.at(0).arguments, QStringList{m_dir.filePath(QStringLiteral("Mes vidéos/录屏 1"))});
    QCOMPARE(m_launches.at(1).arguments, QStringList{folder});

    // A launcher that cannot start the opener makes the call fail.
    const FileManagerActions refusing(bus, [](const QString &, const QStringList &) { return false; });
    QVERIFY(!refusing.openFolderAndSelectFile(file));
    emptyBus.kill();
    emptyBus.waitForFinished();
}

void TestFileManagerActions::emptyPathStartsNothing()
{
    const QDBusConnection caller = QDBusConnection::connectToBus(m_address, QStringLiteral("caller"));
    // Earlier tests may have left calls in the record, so it is compared with its own state and
    // not with an empty list.
    const QStringList before = m_fileManager->received();
    m_launches.clear();
    const FileManagerActions manager = actions(caller);
    QVERIFY(!manager.openFolderAndSelectFile(QString()));
    manager.locationFile(QString());
    manager.openDir(QString());
    QVERIFY(m_launches.isEmpty());
    QCOMPARE(m_fileManager->received(), before);
}

void TestFileManagerActions::openDirAndLocation()
{
    const QDBusConnection caller = QDBusConnection::connectToBus(m_address, QStringLiteral("caller"));
    // Never created; only its folder exists.
    const QString deleted = m_dir.filePath(QStringLiteral("Mes vidéos/gone.mp4"));
    m_launches.clear();
    const FileManagerActions manager = actions(caller);
    // A deleted file: its folder opens instead.
    manager.locationFile(deleted);
    // A path that reads like an option or an address is made absolute first.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    // Read back after the change, because the system reports the folder with symbolic links
    // resolved and that can differ from m_dir.path().
    const QString current = QDir::currentPath();
    manager.openDir(QStringLiteral("--help"));
    manager.openDir(QStringLiteral("https://example.invalid/x"));
    // Restored before the comparisons, so a failing one does not leave the process in the
    // temporary folder.
    QVERIFY(QDir::setCurrent(previous));
    // These two methods go straight to the opener, although a file manager answers on this bus.
    QCOMPARE(m_launches.size(), 3);
    QCOMPARE(m_launches.at(0).arguments, QStringList{m_dir.filePath(QStringLiteral("Mes vidéos"))});
    QCOMPARE(m_launches.at(1).arguments, QStringList{current + QStringLiteral("/--help")});
    // Cleaning the path folds the double slash after "https:" into one, which leaves a plain local
    // path.
    QCOMPARE(m_launches.at(2).arguments, QStringList{current + QStringLiteral("/https:/example.invalid/x")});
    for (const Launch &launch : m_launches)
        QCOMPARE(launch.program, QStringLiteral("xdg-open"));
}

QTEST_GUILESS_MAIN(TestFileManagerActions)
#include "tst_file_manager_actions.moc"
