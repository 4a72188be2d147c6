// Runs the transcriber loader from wherever this program was copied to, so that the plug-in is
// looked up beside it. Prints one JSON object with what it saw; log lines go to stderr.
//   loader_probe load|twice|model-before-load|progress|search|exit
#include "subtitles/SubtitleGenerator.h"
#include "subtitles/TranscriberLoader.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

namespace {
// Whether a library of that path is mapped into this process.
bool isMapped(const QString &path)
{
    // The kernel lists mapped files by their resolved path, so callers pass a canonical one. The
    // empty path is ruled out first because every byte array contains the empty string.
    QFile maps(QStringLiteral("/proc/self/maps"));
    return !path.isEmpty() && maps.open(QIODevice::ReadOnly) && maps.readAll().contains(QFile::encodeName(path));
}
} // namespace

// "exit" and "search" have branches of their own. Any other word, even an unknown one, takes the
// last branch and does at least a plain load.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Qt builds the application's standard data paths from these two names, so they are set before
    // anything is looked up.
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvoli"));
    QCoreApplication::setApplicationName(QStringLiteral("Recorder"));
    const QString command = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("load");
    QJsonObject out;
    out[QStringLiteral("found")] = TranscriberLoader::findPluginPath();

    if (command == QLatin1String("exit")) {
        // A task still runs when the program ends.
        TranscriberLoader *loader = TranscriberLoader::instance();
        QSignalSpy failed(loader, &TranscriberLoader::transcriptionFailed);
        out[QStringLiteral("ok")] = loader->load();
        // The scripted task would run until it is cancelled or released, so it is certainly still
        // active when the event loop ends.
        QMetaObject::invokeMethod(loader->transcriber(), "script", Q_ARG(QString, QStringLiteral("hold")));
        loader->startTranscription(QStringLiteral("/nowhere.wav"), TranscribeConfig());
        // quit() has no effect before exec() is running, so it is posted and ends the loop on its
        // first pass. What is recorded afterwards shows how the loader treated the unfinished
        // task.
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
        app.exec();
        out[QStringLiteral("taskRunningAfterExit")] = loader->isTaskRunning();
        out[QStringLiteral("failures")] = int(failed.size());
        out[QStringLiteral("failure")] = failed.isEmpty() ? QString() : failed.first().first().toString();
    } else if (command == QLatin1String("search")) {
        SubtitleGenerator generator(nullptr);
        out[QStringLiteral("loaded")] = generator.loadWhisperModel();
        QString modelPath;
        // The path is asked of the transcriber itself, so it shows which file really reached the
        // plug-in. It stays empty when no plug-in was loaded.
        if (QObject *transcriber = TranscriberLoader::instance()->transcriber())
            QMetaObject::invokeMethod(transcriber, "lastModelPath", Q_RETURN_ARG(QString, modelPath));
        out[QStringLiteral("modelPath")] = modelPath;
    } else {
        // A loader of its own instead of the shared instance, so that it can be deleted below to
        // see whether the library is unmapped.
        auto *loader = new TranscriberLoader;
        QSignalSpy loaded(loader, &TranscriberLoader::loadedChanged);
        QSignalSpy errors(loader, &TranscriberLoader::loadError);
        if (command == QLatin1String("model-before-load"))
            out[QStringLiteral("modelLoaded")] = loader->loadModel(QStringLiteral("/nowhere/ggml-base.bin"));
        const bool ok = loader->load();
        out[QStringLiteral("ok")] = ok;
        out[QStringLiteral("isLoaded")] = loader->isLoaded();
        out[QStringLiteral("isAvailable")] = loader->isAvailable();
        out[QStringLiteral("lastError")] = loader->lastError();
        const QString canonical = QFileInfo(out[QStringLiteral("found")].toString()).canonicalFilePath();
    out[QStringLiteral("mappedAfterLoad")] = isMapped(canonical);
        if (command == QLatin1String("twice")) {
            // From here the spy counts only what the second load emits, and loadedSignals below is
            // affected too. The error spy is not cleared, so secondSignals also includes errors
            // from the first load.
            loaded.clear();
            out[QStringLiteral("secondOk")] = loader->load();
            out[QStringLiteral("secondSignals")] = int(loaded.size() + errors.size());
        }
        out[QStringLiteral("loadedSignals")] = int(loaded.size());
        out[QStringLiteral("errorSignals")] = int(errors.size());
        if (command == QLatin1String("progress") && loader->transcriber()) {
            QSignalSpy progress(loader, &TranscriberLoader::progressChanged);
            QSignalSpy completed(loader, &TranscriberLoader::transcriptionCompleted);
            loader->startTranscription(QStringLiteral("/nowhere.wav"), TranscribeConfig());
            // The task reports from another thread, so the event loop must run for its signals to
            // be delivered. The wait ends after ten seconds, and "completed" is then 0.
            completed.wait(10000);
            QJsonArray values;
            for (const QList<QVariant> &args : std::as_const(progress))
                values.append(args.at(0).toDouble());
            out[QStringLiteral("progress")] = values;
            out[QStringLiteral("completed")] = int(completed.size());
        }
        delete loader;
        out[QStringLiteral("mappedAfterDelete")] = isMapped(canonical);
    }
    std::fputs(QJsonDocument(out).toJson(QJsonDocument::Compact).constData(), stdout);
    // The exit code is 0 even when loading failed, so a caller has to read the outcome from the
    // JSON.
    std::fputs("\n", stdout);
    return 0;
}
