/*
 * Runs libpulse's asynchronous client as a blocking one. A loop thread handles the server traffic
 * and its callbacks, while callers hold the loop's lock, start an operation and sleep in
 * waitUntil, which releases the lock until a callback signals. A timer on the same loop wakes the
 * sleeper at the deadline. connect() has to succeed before a query, and an object whose connection
 * has failed is not revived: shared() builds a new one.
 */
#include "platform/pulse/PulseConnection.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/operation.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <mutex>

namespace {
struct Deadline
{
    pa_threaded_mainloop *mainloop;
    bool passed = false;
};

void onDeadline(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *userdata)
{
    auto *deadline = static_cast<Deadline *>(userdata);
    deadline->passed = true;
    pa_threaded_mainloop_signal(deadline->mainloop, 0);
}

void onContextState(pa_context *, void *userdata)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(userdata), 0);
}

bool contextEnded(pa_context *context)
{
    const pa_context_state_t state = pa_context_get_state(context);
    return state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED;
}
} // namespace

PulseConnection::PulseConnection()
{
    m_mainloop = pa_threaded_mainloop_new();
}

PulseConnection::~PulseConnection()
{
    if (!m_mainloop)
        return;
    if (m_context) {
        // The lock must be released again before the loop is stopped, because stopping joins the
        // loop thread, which needs the lock to finish.
        pa_threaded_mainloop_lock(m_mainloop);
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
        pa_threaded_mainloop_unlock(m_mainloop);
    }
    pa_threaded_mainloop_stop(m_mainloop);
    pa_threaded_mainloop_free(m_mainloop);
}

std::shared_ptr<PulseConnection> PulseConnection::shared(QString *error)
{
    // Each connection costs a round of handshakes with the server; the device lists of one
    // start-up asked for five.
    static std::mutex mutex;
    static std::shared_ptr<PulseConnection> connection;
    // Held through connect(), so callers that arrive together share one new connection instead of
    // opening several.
    std::lock_guard<std::mutex> lock(mutex);
    if (connection && connection->isConnected())
        return connection;
    auto fresh = std::make_shared<PulseConnection>();
    if (!fresh->connect(QStringLiteral("VelRecorder devices"), error))
        return nullptr;
    // Replaced only after success; holders of the earlier pointer keep their object until they
    // drop it.
    connection = fresh;
    return connection;
}

bool PulseConnection::connect(const QString &clientName, QString *error)
{
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!m_mainloop)
        return fail(QStringLiteral("pa_threaded_mainloop_new failed"));
    if (m_context)
        return isConnected() || fail(QStringLiteral("connection already failed"));

    Locker lock(*this);
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_mainloop), clientName.toUtf8().constData());
    if (!m_context)
        return fail(QStringLiteral("pa_context_new failed"));
    pa_context_set_state_callback(m_context, onContextState, m_mainloop);
    // With NOAUTOSPAWN a missing server is reported, not started.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return fail(errorText());
    // The loop thread starts under our lock; it runs callbacks once we wait.
    if (pa_threaded_mainloop_start(m_mainloop) < 0)
        return fail(QStringLiteral("pa_threaded_mainloop_start failed"));
    const bool ready = waitUntil([this] { return pa_context_get_state(m_context) == PA_CONTEXT_READY; }, 5000);
    // waitUntil also gives up early when the context fails, so a live context here means the 5000
    // ms ran out.
    if (!ready)
        return fail(contextEnded(m_context) ? errorText() : QStringLiteral("timeout"));
    return true;
}

bool PulseConnection::isConnected() const
{
    if (!m_context)
        return false;
    Locker lock(*this);
    return pa_context_get_state(m_context) == PA_CONTEXT_READY;
}

PulseConnection::Locker::Locker(const PulseConnection &connection)
    : m_mainloop(connection.m_mainloop)
{
    pa_threaded_mainloop_lock(m_mainloop);
}

PulseConnection::Locker::~Locker()
{
    pa_threaded_mainloop_unlock(m_mainloop);
}

bool PulseConnection::waitUntil(const std::function<bool()> &done, int timeoutMs) const
{
    if (done())
        return true;
    Deadline deadline{m_mainloop};
    pa_mainloop_api *api = pa_threaded_mainloop_get_api(m_mainloop);
    struct timeval when;
    pa_timeval_add(pa_gettimeofday(&when), pa_usec_t(timeoutMs) * PA_USEC_PER_MSEC);
    pa_time_event *timer = api->time_new(api, &when, onDeadline, &deadline);
    bool result = false;
    // The result is tested before the deadline, so an answer that arrives together with the
    // timeout still counts. A wake-up for another reason just leads to the same tests again.
    for (;;) {
        if (done()) {
            result = true;
            break;
        }
        if (deadline.passed || contextEnded(m_context))
            break;
        pa_threaded_mainloop_wait(m_mainloop);
    }
    // Freed under the lock before the Deadline leaves scope, so the timer cannot fire into a dead
    // stack frame.
    api->time_free(timer);
    return result;
}

bool PulseConnection::waitFor(pa_operation *operation, int timeoutMs) const
{
    if (!operation)
        return false;
    const bool finished = waitUntil([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; },
                                    timeoutMs);
    // Cancelling stops later callbacks, whose userdata may be gone once the caller returns.
    if (!finished)
        pa_operation_cancel(operation);
    const bool ok = finished && pa_operation_get_state(operation) == PA_OPERATION_DONE;
    pa_operation_unref(operation);
    return ok;
}

void PulseConnection::signal() const
{
    pa_threaded_mainloop_signal(m_mainloop, 0);
}

QString PulseConnection::errorText() const
{
    return QString::fromUtf8(pa_strerror(errorCode()));
}

int PulseConnection::errorCode() const
{
    // Without a context there is no error to read; this code still gives errorText() something to
    // translate.
    return m_context ? pa_context_errno(m_context) : PA_ERR_CONNECTIONREFUSED;
}
