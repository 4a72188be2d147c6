#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM (the end of the desktop session, or a plain `kill`) into an orderly end of the
// event loop with exit code 143, so the exit path of the program runs and files are flushed.
// The handler only writes one byte into a pipe; everything else happens on the GUI thread.
class UnixSignalWatcher : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTerminatedExitCode = 143;

    explicit UnixSignalWatcher(QObject *parent = nullptr);
    ~UnixSignalWatcher() override;

    bool isInstalled() const { return m_notifier != nullptr; }

signals:
    void terminationRequested();

private:
    void onSignalByte();

    QSocketNotifier *m_notifier = nullptr;
};
