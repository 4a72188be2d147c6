/*
 * Runs one export at a time on a std::thread and turns its outcome into a single end signal.
 * load() creates the composer and connects to it, the setters store choices, and startExport()
 * checks them, hands them over as ExportSettings and starts the worker, which calls
 * startCompose(). The composer's signals and the worker's own closing report return through the
 * event queue of the controller's thread, where takeTerminal() lets only the first ending pass.
 * m_running and m_cancelRequested are atomic because both threads use them, while m_exportId ties
 * a closing report to its export.
 */
#include "export/ExportController.h"

#include "export/ComposerExportFrameSource.h"
#include "export/ExportLoop.h"
#include "project/RecordMetadata.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace {

// The real composition: the project's own composer behind the export loop.
ExportComposerFactory &defaultFactory()
{
    // Built on first use and returned by reference, so setDefaultComposerFactory() can replace it
    // for the whole process.
    static ExportComposerFactory factory = [] {
        return std::make_unique<ExportLoop>(std::make_unique<ComposerExportFrameSource>());
    };
    return factory;
}

// Gives the enumerator's name for the log, or "?" for a number that has none.
template <typename E>
const char *keyOf(E value)
{
    const char *key = QMetaEnum::fromType<E>().valueToKey(int(value));
    return key ? key : "?";
}

} // namespace

ExportController::ExportController(const QString &metaPath, ExportComposerFactory factory)
    : m_metaPath(metaPath)
    , m_factory(std::move(factory))
{
}

ExportController::~ExportController()
{
    // A worker still running would outlive the composer and this object.
    stopWorker();
}

// Takes effect at the next load() of a controller without its own factory; composers already made
// are kept. An empty factory makes such a load() fail.
void ExportController::setDefaultComposerFactory(ExportComposerFactory factory)
{
    defaultFactory() = std::move(factory);
}

void ExportController::stopWorker()
{
    if (m_composer && m_running.load()) {
        // Set before the composer is told, so that a worker returning early already finds the flag
        // and does not log the cancel as a failure.
        m_cancelRequested = true;
        m_composer->requestCancel();
    }
    // Needed even when nothing is running: a finished thread stays joinable, and destroying a
    // joinable std::thread terminates the program.
    waitForWorker();
}

void ExportController::waitForWorker()
{
    // The worker may be waiting for the GUI thread (a GL surface is made there): serve those
    // calls while waiting, or the two threads would wait for each other.
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        while (m_running.load()) {
            // Only calls queued to the application object are delivered. The controller's own
            // queued progress and end signals stay in the queue, so none of its slots run in the
            // middle of the wait.
            QCoreApplication::sendPostedEvents(app, QEvent::MetaCall);
            QThread::msleep(2);
        }
    }
    // On the application's thread the worker is practically done by now, so the join is short. On
    // another thread this is the whole wait.
    if (m_exportThread.joinable())
        m_exportThread.join();
}

bool ExportController::load()
{
    if (m_metaPath.isEmpty()) {
        qCritical() << "m_metaPath is empty";
        return false;
    }
    if (!QFileInfo::exists(m_metaPath)) {
        qCritical().noquote() << "元数据文件不存在:" << m_metaPath;
        return false;
    }
    // The old export must have ended before its composer is replaced, and stale signals must be
    // shut out before new connections are made.
    stopWorker();
    m_terminalSent = true;  // anything still queued from the old composer is stale
    m_composer.reset();
    const ExportComposerFactory &factory = m_factory ? m_factory : defaultFactory();
    std::unique_ptr<ExportComposer> composer = factory ? factory() : nullptr;
    if (!composer) {
        qCritical() << "[ExportController] 没有可用的合成器";
        return false;
    }
    m_composer = std::shared_ptr<ExportComposer>(std::move(composer));
    // The composer emits these from the worker thread, so Qt queues them and the slots run on the
    // controller's thread. That is why the slots can use m_terminalSent and m_lastProgress without
    // a lock.
    connect(m_composer.get(), &ExportComposer::progressUpdated, this, &ExportController::onComposeProgressUpdated);
    connect(m_composer.get(), &ExportComposer::composingFinished, this, &ExportController::onComposeFinished);
    connect(m_composer.get(), &ExportComposer::composingError, this, &ExportController::onComposeError);
    connect(m_composer.get(), &ExportComposer::composingCancelled, this, &ExportController::onComposeCancelled);
    if (!m_composer->loadMetadata(m_metaPath)) {
        qCritical().noquote() << "VideoComposer::loadMetadata failed, meta path: " << m_metaPath;
        return false;
    }
    m_loaded = true;
    emit defaultExportFileNameChanged();
    return true;
}

void ExportController::close()
{
    if (!m_loaded)
        return;
    stopWorker();
    // Signals of the stopped export that are still queued will now be ignored, including the
    // worker's closing report.
    m_terminalSent = true;
    m_composer.reset();
    m_loaded = false;
}

QString ExportController::defaultExportFileName() const
{
    const auto metadata = m_composer ? m_composer->metadata() : nullptr;
    return metadata ? metadata->projectName : QString();
}

void ExportController::setOutputFileName(const QString &outputFileName)
{
    m_outputFileName = outputFileName;
}

void ExportController::setOutputPath(const QString &outputPath)
{
    m_outputPath = outputPath;
}

void ExportController::setFileFormat(FileFormat format)
{
    m_fileFormat = format;
    emit exportFileSizeEstimateChanged();
}

void ExportController::setResolution(Resolution resolution)
{
    m_resolution = resolution;
    emit exportFileSizeEstimateChanged();
}

void ExportController::setFrameRate(FrameRate frameRate)
{
    m_frameRate = frameRate;
    emit exportFileSizeEstimateChanged();
}

void ExportController::setQuality(Quality quality)
{
    m_quality = quality;
    emit exportFileSizeEstimateChanged();
}

// Sets all four choices with one change signal, so the size estimate is evaluated once for the
// final combination instead of after each step.
void ExportController::setExportParam(FileFormat format, Resolution resolution, FrameRate frameRate, Quality quality)
{
    m_fileFormat = format;
    m_resolution = resolution;
    m_frameRate = frameRate;
    m_quality = quality;
    emit exportFileSizeEstimateChanged();
}

// The resolution names the short side, and the long side follows the canvas's aspect ratio. A
// smaller canvas is scaled up, while Original or an unknown value returns the canvas unchanged.
QSize ExportController::exportSize(const QSize &canvas, int resolution)
{
    int side = 0;
    switch (resolution) {
    case Res_4K: side = 2160; break;
    case Res_2K: side = 1440; break;
    case Res_1080P: side = 1080; break;
    case Res_720P: side = 720; break;
    default: return canvas;
    }
    const int w = canvas.width(), h = canvas.height();
    // An empty canvas has no aspect ratio, and the division below would be by zero.
    if (w <= 0 || h <= 0)
        return canvas;
    auto longSide = int(double(side) / double(std::min(w, h)) * double(std::max(w, h)));
    // Rounds down to an even number. A 1366x768 canvas at Res_4K gives 2160 / 768 * 1366 =
    // 3841.875, cut to 3841 and then to 3840.
    longSide = longSide / 2 * 2;
    if (w > h)
        return QSize(longSide, side);
    if (w < h)
        return QSize(side, longSide);
    return QSize(side, side);
}

int ExportController::frameRateValue(int frameRate)
{
    // Indexed by the FrameRate enumerators, so both must keep the same order: Fps_30 is 2 and
    // gives 30. An index outside the table also gives 30.
    static const int values[] = {60, 50, 30, 25, 24, 20, 10};
    return frameRate >= 0 && frameRate < 7 ? values[frameRate] : 30;
}

// Tries the plain name first, then counts up: if clip.mp4 and clip(1).mp4 are taken, the result is
// clip(2).mp4. Nothing is created here.
QString ExportController::uniqueOutputPath(const QString &folder, const QString &name)
{
    const QString base = folder + QLatin1Char('/') + name;
    QString path = base + QStringLiteral(".mp4");
    // A broken link counts as taken: writing it would create its target, wherever it points.
    for (int n = 1; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = QStringLiteral("%1(%2)%3").arg(base).arg(n).arg(QStringLiteral(".mp4"));
    return path;
}

qint64 ExportController::estimateBytes(qint64 durationMs, int audioBitRate, const QSize &canvas, int resolution,
                                       int frameRate, int quality)
{
    const qint64 seconds = durationMs / 1000;
    const qint64 audio = seconds * qint64(audioBitRate) / 8;
    float r = 1.0f;
    switch (resolution) {
    // The factor is the ratio to 3840x2160, taking the smaller of the two sides. A 1920x1080
    // canvas gives 0.5, the same as Res_1080P.
    case Original: r = std::min(float(canvas.width()) / 3840.0f, float(canvas.height()) / 2160.0f); break;
    case Res_4K: r = 1.0f; break;
    case Res_2K: r = 0.6667f; break;
    case Res_1080P: r = 0.5f; break;
    case Res_720P: r = 0.3333f; break;
    default: break;
    }
    // Each factor is the frame rate divided by 60, in the order of the FrameRate enum: 25 / 60 is
    // 0.41666666.
    static const float fpsFactors[] = {1.0f, 0.8333333f, 0.5f, 0.41666666f, 0.4f, 0.33333334f, 0.16666667f};
    const float f = frameRate >= 0 && frameRate < 7 ? fpsFactors[frameRate] : 1.0f;
    static const float qualityFactors[] = {1.0f, 0.7f, 0.5f, 0.3f};
    const float q = quality >= 0 && quality < 4 ? qualityFactors[quality] : 1.0f;
    const float video = float(seconds * 3750000) * r * f * q;
    return audio + qint64(video);
}

qint64 ExportController::exportFileSizeEstimate() const
{
    const auto metadata = m_composer ? m_composer->metadata() : nullptr;
    if (!metadata)
        return 0;
    // The project's canvas, never the size an earlier export was scaled to.
    return estimateBytes(metadata->duration, m_composer->audioBitRate(), m_composer->canvasSize(), m_resolution,
                         m_frameRate, m_quality);
}

void ExportController::startExport()
{
    if (!m_loaded || !m_composer) {
        qCritical() << "ExportController not loaded";
        return;
    }
    qInfo().noquote() << "开始导出，参数:" << "格式=" << keyOf(m_fileFormat) << "分辨率=" << keyOf(m_resolution)
                      << "帧率=" << keyOf(m_frameRate) << "质量=" << keyOf(m_quality) << "输出路径=" << m_outputPath
                      << "文件名=" << m_outputFileName;
    // Both tests are needed: a worker that is still running after its end signal was relayed does
    // not block a new export.
    if (m_running.load() && !m_terminalSent) {
        // Waiting here would freeze the dialog for a whole export.
        qWarning() << "[ExportController] 导出正在进行中，忽略新的导出请求";
        emit exportError(QStringLiteral("导出正在进行中"));
        return;
    }
    // The previous export has reported its end, but its worker may still be winding down: an
    // export asked for right after the last one finished goes ahead.
    waitForWorker();
    // The previous export's last signals may still wait in the queue; they must not be taken
    // for this export's.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);

    // The name becomes a file inside the chosen folder, never a path of its own.
    const QString name = m_outputFileName.trimmed();
    // A slash would let the name reach another folder, and "." or ".." would name a folder itself.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".")
        || name == QLatin1String("..")) {
        qWarning().noquote() << "[ExportController] 无效的文件名:" << m_outputFileName;
        emit exportError(QStringLiteral("无效的文件名: %1").arg(m_outputFileName));
        return;
    }
    QString folder = m_outputPath;
    const auto metadata = m_composer->metadata();
    // Only this fallback folder has to lie inside the project; a folder set through
    // setOutputPath() is used as given.
    if (folder.isEmpty() && metadata) {
        folder = metadata->assetPath();
        qInfo().noquote() << "输出路径为空，使用 assets 项目目录:" << folder;
        // The project's own folder, not one a link from a copied project leads to.
        if (!metadata->holdsPath(folder)) {
            qWarning().noquote() << "[ExportController] 资源目录不在工程目录内:" << folder;
            emit exportError(QStringLiteral("资源目录不在工程目录内: %1").arg(folder));
            return;
        }
    }
    if (!QDir().mkpath(folder)) {
        emit exportError(QStringLiteral("无法创建输出目录: %1").arg(folder));
        return;
    }
    const QString path = uniqueOutputPath(folder, name);
    qInfo().noquote() << "导出文件路径:" << path;
    // Remembered so that a cancel can delete the file. uniqueOutputPath() has just found the name
    // unused, so the deletion is aimed at this export's output and not at an earlier file.
    m_currentOutputPath = path;

    ExportSettings settings;
    const QSize canvas = m_composer->canvasSize();
    const QSize size = exportSize(canvas, m_resolution);
    if (size != canvas)
        qInfo() << "导出分辨率调整:" << canvas.width() << "x" << canvas.height() << "->" << size.width() << "x"
                << size.height() << "(目标短边:" << std::min(size.width(), size.height()) << ")";
    settings.width = size.width();
    settings.height = size.height();
    settings.frameRate = frameRateValue(m_frameRate);
    settings.quality = int(m_quality);
    settings.outputPath = path;
    qInfo().noquote() << "Export config: " << "OutputPath=" << path << "Resolution=" << settings.width << "x"
                      << settings.height << "FPS=" << settings.frameRate << "Quality=" << settings.quality;
    m_composer->setExportSettings(settings);

    // A new number makes a late closing report from an earlier worker recognisable in
    // onWorkerEnded().
    ++m_exportId;
    m_terminalSent = false;
    // No real progress is negative, so the first update is passed on even when it is 0.
    m_lastProgress = -1.0f;
    m_cancelRequested = false;
    // Must be set before the thread starts. A worker that fails at once could otherwise clear it
    // first, and it would then stay true with nothing running.
    m_running = true;
    m_exportThread = std::thread(&ExportController::exportThread, this, m_exportId);
}

void ExportController::exportThread(quint64 exportId)
{
    // This reference keeps the composer alive until the function returns, whatever happens to the
    // member meanwhile.
    std::shared_ptr<ExportComposer> composer = m_composer;
    const bool ok = composer && composer->startCompose();
    const QString error = composer ? composer->lastError() : QString();
    // A cancel also ends the composer early; it is not an error.
    if (!ok && !m_cancelRequested.load())
        qCritical().noquote() << "VideoComposer::startCompose failed, error: " << error;
    // Posted after every signal the composer emitted, so it arrives after them.
    QMetaObject::invokeMethod(
        this, [this, exportId, ok, error] { onWorkerEnded(exportId, ok, error); }, Qt::QueuedConnection);
    // Cleared last, because waitForWorker() stops serving GUI-thread calls once it is false.
    // Nothing after this point may wait for that thread.
    m_running = false;
}

// Returns true to the first caller for each export and false afterwards. A normal export ends
// twice, with the composer's signal and then onWorkerEnded(), and QML must hear of it once.
bool ExportController::takeTerminal()
{
    if (m_terminalSent)
        return false;
    m_terminalSent = true;
    return true;
}

void ExportController::onWorkerEnded(quint64 exportId, bool ok, const QString &error)
{
    // The number is checked first, so that a stale report cannot use up the current export's one
    // ending.
    if (exportId != m_exportId || !takeTerminal())
        return;
    // The composer ended before composing (no signal of its own): report it once here.
    if (m_cancelRequested.load()) {
        deletePartialFile();
        emit exportCancelled();
    } else if (ok) {
        const QString path = m_currentOutputPath;
        m_currentOutputPath.clear();
        emit exportFinished(path);
    } else {
        // The path is forgotten but the file is not touched; deletion is reserved for cancelled
        // exports.
        m_currentOutputPath.clear();
        emit exportError(error.isEmpty() ? QStringLiteral("导出失败") : error);
    }
}

// Works out the percentage from the frame counts and ignores the composer's own value: frame 45 of
// 180 gives 25. Repeated values are not sent again, nor is anything after the end signal.
void ExportController::onComposeProgressUpdated(double, qlonglong currentFrame, qlonglong totalFrames)
{
    if (m_terminalSent || totalFrames <= 0)
        return;
    const float p = std::clamp(float(currentFrame) / float(totalFrames), 0.0f, 1.0f) * 100.0f;
    if (p == m_lastProgress)
        return;
    m_lastProgress = p;
    emit updateProgress(p);
}

void ExportController::onComposeFinished(QString outputPath)
{
    if (!takeTerminal())
        return;
    // Once the path is cleared, deletePartialFile() can no longer reach the finished file.
    m_currentOutputPath.clear();
    emit exportFinished(outputPath);
}

void ExportController::onComposeError(QString error)
{
    if (!takeTerminal())
        return;
    m_currentOutputPath.clear();
    emit exportError(error);
}

void ExportController::onComposeCancelled()
{
    if (!takeTerminal())
        return;
    deletePartialFile();
    emit exportCancelled();
}

// Does nothing when the path is empty, and clears it afterwards so that a second call has no
// effect.
void ExportController::deletePartialFile()
{
    if (!m_currentOutputPath.isEmpty() && QFileInfo::exists(m_currentOutputPath)) {
        QFile::remove(m_currentOutputPath);
        qInfo().noquote() << "[ExportController] 导出已取消，删除文件:" << m_currentOutputPath;
    }
    m_currentOutputPath.clear();
}

// Only asks the composer to stop and returns at once. exportCancelled follows later, from
// onComposeCancelled() or, if composing had not begun, from onWorkerEnded().
void ExportController::cancelExport()
{
    if (!m_loaded || !m_composer) {
        qCritical() << "ExportController not loaded";
        return;
    }
    if (m_running.load()) {
        m_cancelRequested = true;
        m_composer->requestCancel();
    }
}
