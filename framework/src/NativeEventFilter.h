#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>

class UnixSignalWatcher;

// Watches what the desktop tells the program: a window manager's close request while Alt+F4 is
// held is swallowed (our windows close only through their own buttons), and the end of the
// session (SIGTERM) ends the event loop with exit code 143, so the program knows not to send
// its exit event. logind's lock and unlock of the session are reported as signals.
class NativeEventFilter : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    static constexpr int kSessionEndExitCode = 143;

    explicit NativeEventFilter(QObject *parent = nullptr);
    ~NativeEventFilter() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    void systemShutdownRequested();
    void systemUnlockSignal();
    void systemLockSignal();

private:
    void onTerminationRequested();
    void exitOnceTheLoopRuns();
    bool isAltF4Down() const;
    void resolveAtoms();

    UnixSignalWatcher *m_signalWatcher = nullptr;
    uint32_t m_wmProtocolsAtom = 0;
    uint32_t m_wmDeleteWindowAtom = 0;
    bool m_atomsResolved = false;
};
