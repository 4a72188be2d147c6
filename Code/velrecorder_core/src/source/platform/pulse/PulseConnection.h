#pragma once

#include <QString>

#include <functional>
#include <memory>

struct pa_context;
struct pa_operation;
struct pa_threaded_mainloop;

// One client connection to the sound server: a libpulse threaded main loop and its context.
// libpulse callbacks run on the main-loop thread; everything else touches the context only
// while holding the loop's lock (Locker). The synchronous helpers wait with a deadline, so a
// server that stops answering costs a timeout, not a hang.
class PulseConnection
{
public:
    PulseConnection();
    ~PulseConnection();
    PulseConnection(const PulseConnection &) = delete;
    PulseConnection &operator=(const PulseConnection &) = delete;

    // The process's connection for short queries (device lists, server facts), made at the first
    // call and made again when the server has gone; null with a reason in `error` when it cannot
    // be reached. Streams keep connections of their own.
    static std::shared_ptr<PulseConnection> shared(QString *error = nullptr);

    // Starts the loop and connects; false with a reason in `error` when the server is not there.
    bool connect(const QString &clientName, QString *error = nullptr);
    bool isConnected() const;

    pa_threaded_mainloop *mainloop() const { return m_mainloop; }
    pa_context *context() const { return m_context; }

    class Locker
    {
    public:
        explicit Locker(const PulseConnection &connection);
        ~Locker();
        Locker(const Locker &) = delete;
        Locker &operator=(const Locker &) = delete;

    private:
        pa_threaded_mainloop *m_mainloop;
    };

    // With the lock held: waits until `done` answers true, the context fails or `timeoutMs`
    // passes. Callbacks that change what `done` reads must call signal().
    bool waitUntil(const std::function<bool()> &done, int timeoutMs = 3000) const;
    // With the lock held: waits for an operation to finish, then releases it.
    bool waitFor(pa_operation *operation, int timeoutMs = 3000) const;
    void signal() const;

    // The last error of the context as text.
    QString errorText() const;
    int errorCode() const;

private:
    pa_threaded_mainloop *m_mainloop = nullptr;
    pa_context *m_context = nullptr;
};
