#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QString>

class QLocalServer;
class QLockFile;

// The application object of both programs. It keeps one running instance per key (a lock file
// plus a local server that a second start connects to, which brings the first one forward),
// and reports every left or right mouse press of the process for QML screens.
class COrvaneApplication : public QApplication
{
    Q_OBJECT
public:
    static const QString kDefaultLockKey;  // "Tarvoli.Recorder.Lock"

    COrvaneApplication(int &argc, char **argv);
    ~COrvaneApplication() override;

    // Takes the lock of this key (a relative key names a file in the user's private runtime
    // folder, an absolute one is the lock path itself); afterwards anotherInstanceRunning() tells
    // whether another process holds it, in which case that process has been told about this
    // start. Without a private runtime folder it takes nothing and reports no other instance.
    void checkSingleInstance(const QString &key);
    bool anotherInstanceRunning() const { return m_anotherInstanceRunning; }
    void clearAnotherInstanceRunning() { m_anotherInstanceRunning = false; }
    // Unlocks the lock file and closes the local server; the recorder does this after its loop.
    void releaseSingleInstance();

    QElapsedTimer &runTimer() { return m_runTimer; }
    QString serverName() const { return m_serverName; }
    QString lockFilePath() const;

    // Both empty when the user has no private runtime folder; the server name is a socket path
    // in that folder.
    static QString lockPathForKey(const QString &key);
    static QString serverNameForLockPath(const QString &lockPath);

    bool notify(QObject *receiver, QEvent *event) override;

signals:
    void showActionDeskSignal();
    void mousePressSignal(QString objectName, int buttons, int x, int y);

private slots:
    void newLocalConnection();

private:
    void wakeRunningInstance();
    void startLocalServer();

    bool m_anotherInstanceRunning = false;
    QElapsedTimer m_runTimer;
    QLocalServer *m_localServer = nullptr;
    QLockFile *m_lockFile = nullptr;
    QString m_serverName;
};
