/*
 * Finds a transcriber plug-in, loads it and drives it through C functions and a QObject whose
 * methods are called by name. load has to succeed first: it opens the library, resolves the
 * functions, creates a handle and takes the transcriber from it, whose signals are then forwarded
 * by this object. A transcription is queued to the transcriber, while an asynchronous model load
 * gets its own thread; each sets a flag that its final report clears. cancelAndWait watches those
 * flags, and the destructor waits for the model thread before it takes the plug-in down.
 */
#include "TranscriberLoader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMetaMethod>
#include <QTimer>

namespace {
TranscriberLoader *s_instance = nullptr;

// How long the end of the program waits for a cancelled transcription to stop.
constexpr int ExitWaitMs = 10000;

const char PluginFileName[] = "libVelRecorderTranscriber.so";
} // namespace

TranscriberLoader::TranscriberLoader()
{
    registerTranscriptionTypes();
    // Connected before any user's handlers, so they already see the task as ended.
    connect(this, &TranscriberLoader::transcriptionCompleted, this, [this] { m_taskRunning = false; });
    connect(this, &TranscriberLoader::transcriptionFailed, this, [this] { m_taskRunning = false; });
}

TranscriberLoader::~TranscriberLoader()
{
    // A model load cannot be interrupted; the plug-in must outlive it.
    if (m_modelThread.joinable())
        m_modelThread.join();
    // Cut before the handle is destroyed, so that nothing the transcriber emits on its way out
    // reaches a loader that is going away.
    if (m_transcriber)
        disconnect(m_transcriber, nullptr, this, nullptr);
    m_transcriber = nullptr;
    // Has to run before the unload below, because m_destroy is code inside the library.
    if (m_handle && m_destroy)
        m_destroy(m_handle);
    m_handle = nullptr;
    m_create = nullptr;
    m_destroy = nullptr;
    m_version = nullptr;
    m_getObject = nullptr;
    if (m_library.isLoaded()) {
        m_library.unload();
        qDebug().noquote() << "转录器插件已卸载";
    }
    m_progress = 0.0f;
    m_status = TranscribeStatus_Idle;
    emit loadedChanged(false);
    emit availableChanged(false);
}

TranscriberLoader *TranscriberLoader::instance()
{
    if (!s_instance) {
        s_instance = new TranscriberLoader;
        // The task thread belongs to the plug-in, which outlives everything: stop it before
        // the process tears down what it uses.
        if (QCoreApplication *app = QCoreApplication::instance()) {
            // The connection is made only when the loader is created, so the application object
            // must exist by the first call.
            QObject::connect(app, &QCoreApplication::aboutToQuit, s_instance,
                             [] { s_instance->cancelAndWait(ExitWaitMs); });
        }
    }
    return s_instance;
}

TranscriberLoader *TranscriberLoader::existingInstance()
{
    return s_instance;
}

QString TranscriberLoader::findPluginPath()
{
    const QString folder = QCoreApplication::applicationDirPath();
    const QString name = QString::fromLatin1(PluginFileName);
    // The first existing file wins, so a copy in the plugins folder hides one beside the program.
    const QStringList candidates = {folder + QStringLiteral("/plugins/") + name,
                                    folder + QLatin1Char('/') + name,
                                    folder + QStringLiteral("/../plugins/") + name};
    for (const QString &candidate : candidates) {
        if (QFileInfo::exists(candidate))
            return QDir::cleanPath(candidate);
    }
    return {};
}

// Shared end of the failing steps in load; it returns false so that they can return its result
// directly. With unload set, the function pointers are cleared as well, since they point into the
// library being released.
bool TranscriberLoader::fail(const QString &error, bool unload)
{
    m_lastError = error;
    qWarning().noquote() << error;
    if (unload) {
        m_create = nullptr;
        m_destroy = nullptr;
        m_version = nullptr;
        m_getObject = nullptr;
        m_library.unload();
    }
    emit loadError(error);
    return false;
}

bool TranscriberLoader::load(const QString &pluginPath)
{
    // A loaded plug-in stays, even when the new call names another path.
    if (m_handle) {
        qDebug().noquote() << "转录器插件已加载";
        return true;
    }
    const QString path = pluginPath.isEmpty() ? findPluginPath() : pluginPath;
    if (path.isEmpty())
        return fail(QStringLiteral("未找到转录器插件 (VelRecorderTranscriber)"), false);

    qDebug().noquote() << "正在加载转录器插件:" << path;
    m_library.setFileName(path);
    if (!m_library.load())
        return fail(QStringLiteral("无法加载插件: %1").arg(m_library.errorString()), false);

    m_create = reinterpret_cast<CreateFunction>(m_library.resolve("createTranscriberPlugin"));
    m_destroy = reinterpret_cast<DestroyFunction>(m_library.resolve("destroyTranscriberPlugin"));
    m_version = reinterpret_cast<VersionFunction>(m_library.resolve("getTranscriberPluginVersion"));
    m_getObject = reinterpret_cast<GetObjectFunction>(m_library.resolve("getTranscriberFromPlugin"));
    // The version function is optional; without it the log says "unknown".
    if (!m_create || !m_destroy || !m_getObject)
        return fail(QStringLiteral("插件接口不完整"), true);

    void *handle = m_create();
    if (!handle)
        return fail(QStringLiteral("无法创建插件实例"), true);
    m_handle = handle;
    m_transcriber = m_getObject(handle);
    // A plug-in that yields no transcriber still counts as loaded, but isAvailable stays false and
    // the model, start and cancel calls refuse.
    if (m_transcriber)
        connectTranscriber();

    const QString version = m_version ? QString::fromUtf8(m_version()) : QStringLiteral("unknown");
    qDebug().noquote() << "转录器插件加载成功，版本:" << version;
    emit loadedChanged(true);
    emit availableChanged(isAvailable());
    return true;
}

void TranscriberLoader::connectTranscriber()
{
    const QMetaObject *from = m_transcriber->metaObject();
    const QMetaObject *own = metaObject();
    auto connectSignal = [&](const char *signature, const QMetaMethod &target) {
        // The lookup compares exact signatures, hence the normalizing. A signal the plug-in does
        // not have gives -1 and is skipped.
        const int index = from->indexOfSignal(QMetaObject::normalizedSignature(signature).constData());
        if (index >= 0)
            connect(m_transcriber, from->method(index), this, target, Qt::AutoConnection);
    };
    connectSignal("progressChanged(float)",
                  own->method(own->indexOfSlot("onProgressChanged(float)")));
    connectSignal("statusChanged(TranscribeStatus)",
                  own->method(own->indexOfSlot("onStatusChanged(TranscribeStatus)")));
    // The final reports are joined signal to signal, so re-emitting them also triggers the
    // constructor's handlers, which clear m_taskRunning.
    connectSignal("transcriptionCompleted(TranscriptResult)",
                  QMetaMethod::fromSignal(&TranscriberLoader::transcriptionCompleted));
    connectSignal("transcriptionFailed(QString)",
                  QMetaMethod::fromSignal(&TranscriberLoader::transcriptionFailed));
}

bool TranscriberLoader::loadModel(const QString &modelPath)
{
    if (!isAvailable()) {
        qWarning().noquote() << "转录器不可用";
        return false;
    }
    bool loaded = false;
    // Runs in the caller's thread and blocks until the model is read. invoked tells whether the
    // method could be called, loaded what it returned; success needs both.
    const bool invoked = QMetaObject::invokeMethod(m_transcriber, "loadModel", Qt::DirectConnection,
                                                   Q_RETURN_ARG(bool, loaded), Q_ARG(QString, modelPath));
    return invoked && loaded;
}

bool TranscriberLoader::loadModelAsync(const QString &modelPath)
{
    if (!isAvailable()) {
        qWarning().noquote() << "转录器不可用";
        return false;
    }
    if (m_modelLoading)
        return false;
    // Assigning to a std::thread that is still joinable terminates the program, so the previous
    // one is joined first.
    if (m_modelThread.joinable())
        m_modelThread.join();  // ended: its report has arrived
    m_modelLoading = true;
    QObject *transcriber = m_transcriber;
    m_modelThread = std::thread([this, transcriber, modelPath] {
        bool loaded = false;
        const bool invoked = QMetaObject::invokeMethod(transcriber, "loadModel", Qt::DirectConnection,
                                                       Q_RETURN_ARG(bool, loaded), Q_ARG(QString, modelPath));
        // Posted to the loader's thread, so the flag is cleared and the signal sent there and not
        // on the model thread.
        QMetaObject::invokeMethod(
            this,
            [this, ok = invoked && loaded, modelPath] {
                // Cleared before the signal, so a handler of modelLoadFinished can already start
                // another load.
                m_modelLoading = false;
                emit modelLoadFinished(ok, modelPath);
            },
            Qt::QueuedConnection);
    });
    return true;
}

bool TranscriberLoader::startTranscription(const QString &audioPath, const TranscribeConfig &config)
{
    if (!isAvailable())
        return false;
    // True means only that the call was queued; whether the transcription works is learned from
    // the final signals.
    const bool invoked = QMetaObject::invokeMethod(m_transcriber, "transcribeAsync", Qt::QueuedConnection,
                                                   Q_ARG(QString, audioPath), Q_ARG(TranscribeConfig, config));
    if (invoked)
        m_taskRunning = true;
    return invoked;
}

bool TranscriberLoader::cancel()
{
    if (!isAvailable())
        return false;
    // Called at once in the caller's thread, without waiting for the transcriber's event loop.
    return QMetaObject::invokeMethod(m_transcriber, "cancel", Qt::DirectConnection);
}

bool TranscriberLoader::cancelAndWait(int timeoutMs)
{
    if (!isTaskRunning())
        return true;
    // The end of a model load arrives as a queued event, so the wait runs a nested event loop;
    // plain blocking here would never see it. Other events of this thread are handled meanwhile
    // too.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The constructor's handlers were connected earlier and run first, so the flag is already
    // clear when this ends the loop.
    connect(this, &TranscriberLoader::transcriptionCompleted, &loop, &QEventLoop::quit);
    connect(this, &TranscriberLoader::transcriptionFailed, &loop, &QEventLoop::quit);
    connect(this, &TranscriberLoader::modelLoadFinished, &loop, &QEventLoop::quit);
    // Started once for all rounds, so timeoutMs limits the whole wait and not each single report.
    timer.start(timeoutMs);
    // A task started by the end of a model load is cancelled too.
    while (isTaskRunning() && timer.isActive()) {
        cancel();
        loop.exec();
    }
    // False after a timeout, for example when a model load, which cancel does not end, takes
    // longer.
    return !isTaskRunning();
}

void TranscriberLoader::onProgressChanged(float progress)
{
    // Stored before the signal, so a handler that reads progress() gets the new value.
    m_progress = progress;
    emit progressChanged(progress);
}

void TranscriberLoader::onStatusChanged(TranscribeStatus status)
{
    m_status = status;
    emit statusChanged(status);
}
