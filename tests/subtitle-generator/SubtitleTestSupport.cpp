/*
 * Lets the subtitle tests steer a scripted transcriber plug-in, set up a project folder and record
 * what JavaScript callbacks receive. The plug-in is reached through the process-wide
 * TranscriberLoader, so a test loads it first and the other helpers then act on that one shared
 * object. They call it by method name through Qt's meta-object system, which spares the tests from
 * linking against its class. Two further helpers run external programs, to make audio and model
 * files.
 */
#include "SubtitleTestSupport.h"

#include "FfmpegTool.h"
#include "subtitles/TranscriberLoader.h"
#include "project/RecordMetadata.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace SubtitleTest {

bool preloadPlugin(const QString &path)
{
    return TranscriberLoader::instance()->load(path);
}

QString fakePluginPath(const char *variant)
{
    return QStringLiteral(FAKE_PLUGIN_DIR "/libFakeTranscriber%1.so").arg(QString::fromLatin1(variant));
}

QObject *transcriber()
{
    return TranscriberLoader::instance()->transcriber();
}

void scriptFake(const QString &mode)
{
    // A task copies the mode when it starts, so a script set now affects the next task and not one
    // already running.
    QMetaObject::invokeMethod(transcriber(), "script", Q_ARG(QString, mode));
}

QVariantMap fakeConfig()
{
    QVariantMap config;
    // If the call cannot be made, the map stays empty; the helpers below likewise fall back to
    // false or 0.
    QMetaObject::invokeMethod(transcriber(), "lastConfig", Q_RETURN_ARG(QVariantMap, config));
    return config;
}

bool fakeHolding()
{
    bool holding = false;
    QMetaObject::invokeMethod(transcriber(), "isHolding", Q_RETURN_ARG(bool, holding));
    return holding;
}

bool fakeLoadingModel()
{
    bool loading = false;
    QMetaObject::invokeMethod(transcriber(), "isLoadingModel", Q_RETURN_ARG(bool, loading));
    return loading;
}

int fakeTasks()
{
    int tasks = 0;
    QMetaObject::invokeMethod(transcriber(), "taskCount", Q_RETURN_ARG(int, tasks));
    return tasks;
}

TestProject::TestProject(const QString &projectFolder)
    : folder(projectFolder)
    , metadata(std::make_unique<RecordMetadata>())
{
    // The session id and folder are filled in before the metadata is asked for any path.
    metadata->sessionId = QStringLiteral("session_1");
    metadata->projectFolder = folder;
    assetFolder = metadata->assetPath();
    QDir().mkpath(assetFolder);
}

// Defined here because the header only forward-declares RecordMetadata, and unique_ptr needs the
// complete type to delete it.
TestProject::~TestProject() = default;

QString TestProject::projectFile() const
{
    return metadata->projectFilePath();
}

CallbackLog::CallbackLog()
    : m_engine(std::make_unique<QJSEngine>())
{
    // The five functions share one log array through their closure. Calling state(2) appends
    // ["state", 2]. The values belong to m_engine, which is declared before m_callbacks and so is
    // destroyed after it.
    m_callbacks = m_engine->evaluate(QStringLiteral(
        "(function() {"
        "  var log = [];"
        "  function named(name) { return function() { log.push([name].concat(Array.prototype.slice.call(arguments))); }; }"
        "  return { log: log, progress: named('progress'), success: named('success'), failure: named('failure'),"
        "           download: named('download'), state: named('state') };"
        "})()"));
}

QVariantList CallbackLog::entries() const
{
    return m_callbacks.property(QStringLiteral("log")).toVariant().toList();
}

// Field 0 is the callback's name, so argument 0 is field 1: from ["progress", 0.5] the default
// gives 0.5. An argument that was not passed counts as 0.
QList<double> CallbackLog::values(const QString &name, int argument) const
{
    QList<double> result;
    for (const QVariant &entry : entries()) {
        const QVariantList fields = entry.toList();
        if (fields.value(0).toString() == name)
            result.append(fields.value(argument + 1).toDouble());
    }
    return result;
}

QList<int> CallbackLog::states() const
{
    QList<int> result;
    for (double value : values(QStringLiteral("state")))
        result.append(int(value));
    return result;
}

QStringList CallbackLog::failures() const
{
    QStringList result;
    for (const QVariant &entry : entries()) {
        const QVariantList fields = entry.toList();
        if (fields.value(0).toString() == QLatin1String("failure"))
            result.append(fields.value(1).toString());
    }
    return result;
}

QStringList CallbackLog::successes() const
{
    QStringList result;
    for (const QVariant &entry : entries()) {
        const QVariantList fields = entry.toList();
        if (fields.value(0).toString() == QLatin1String("success"))
            result.append(fields.value(1).toString());
    }
    return result;
}

bool ffmpeg(const QStringList &arguments, QString *error)
{
    return VelRecTest::runFfmpeg(arguments, error);
}

bool makeModel(const QString &path, const QString &shape)
{
    // Debian's interpreter, which has numpy, before whatever python3 comes first on PATH.
    const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                 : QStringLiteral("python3");
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(python,
                  {QStringLiteral(TEST_MODEL_TOOL), QStringLiteral("--shape"), shape, path});
    // A program that cannot start or needs more than 300 seconds makes waitForFinished() return
    // false. The exit status is checked as well, since the exit code means nothing after a crash.
    return process.waitForFinished(300000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

} // namespace SubtitleTest
