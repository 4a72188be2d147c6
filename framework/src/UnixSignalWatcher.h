#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM (the end of the desktop session, or a plain `kill`) into a Qt signal on the GUI
// thread. The handler only writes one byte into a socket pair; everything else happens in the
// event loop, so the program's exit path runs and files are flushed.
class UnixSignalWatcher : public QObject
{
    Q_OBJECT
public:
    explicit UnixSignalWatcher(QObject *parent = nullptr);
    ~UnixSignalWatcher() override;

    bool isInstalled() const { return m_notifier != nullptr; }

signals:
    void terminationRequested();

private:
    void onSignalByte();

    QSocketNotifier *m_notifier = nullptr;
};
