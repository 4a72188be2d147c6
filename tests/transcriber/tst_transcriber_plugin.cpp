// The speech-to-text plug-in as the core uses it: loaded at run time, reached through its four
// C functions, driven by method names and heard through signals connected by signature, with
// the value types crossing the library boundary by their metatype names.
#include "TranscriberEvents.h"

#include <QtTest>

#include <QLibrary>
#include <QProcess>

#include <atomic>
#include <thread>

namespace {

using CreateFunction = void *(*)();
using DestroyFunction = void (*)(void *);
using GetObjectFunction = QObject *(*)(void *);
using VersionFunction = const char *(*)();

// The path is only put together, not checked, so the failure rows can also use it for files that
// do not exist.
QString fixture(const QString &name)
{
    return QDir(qEnvironmentVariable("VELREC_TRANSCRIBER_FIXTURES")).filePath(name);
}

// Finds both ends by name in the meta-objects, as code without the plug-in's header has to.
// Returns false, with a warning naming the pair, if either is missing. The default connection type
// decides at each emission: a signal from another thread is queued to the receiver's thread, one
// from the same thread is a plain call.
bool connectBySignature(QObject *sender, const char *signal, QObject *receiver, const char *slot,
                        Qt::ConnectionType type = Qt::AutoConnection)
{
    const QMetaObject *from = sender->metaObject();
    const QMetaObject *to = receiver->metaObject();
    // Normalizing removes differences in spacing and const references, so that the text matches
    // the form stored in the meta-object. An unknown signature gives -1.
    const int signalIndex = from->indexOfSignal(QMetaObject::normalizedSignature(signal));
    const int slotIndex = to->indexOfSlot(QMetaObject::normalizedSignature(slot));
    if (signalIndex < 0 || slotIndex < 0) {
        qWarning() << "no such signal or slot:" << signal << slot;
        return false;
    }
    return QObject::connect(sender, from->method(signalIndex), receiver, to->method(slotIndex), type);
}

// Sets only the two fields the tests vary; the others keep the defaults that
// valueTypesAndSignatures() pins down.
TranscribeConfig configFor(const QString &language, int threads)
{
    TranscribeConfig config;
    config.language = language;
    config.threads = threads;
    return config;
}

} // namespace

// The library is loaded once in initTestCase(). A test that needs a transcriber makes one with
// createTranscriber(), which connects it to the shared m_events, and cleanup() destroys it after
// each test function and data row. Calls go in by method name; results come back as events, so a
// test has to let the event loop run before it looks at m_events.
class TestTranscriberPlugin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void exportsOnlyTheCInterface();
    void valueTypesAndSignatures();
    void transcribes_data();
    void transcribes();
    void failsWithTheTaskTexts_data();
    void failsWithTheTaskTexts();
    void failedModelLoadFreesThePreviousModel_data();
    void failedModelLoadFreesThePreviousModel();
    void loadsModelOnAThreadOfItsOwn();
    void cancels_data();
    void cancels();
    void acceptsOneTaskAtATime_data();
    void acceptsOneTaskAtATime();
    void destructionJoinsRunningThreads_data();
    void destructionJoinsRunningThreads();

private:
    QObject *createTranscriber();
    void destroyTranscriber();
    bool loadModel(const QString &path);
    void transcribeQueued(const QString &audio, const TranscribeConfig &config);
    bool waitForTasks(int count);

    QLibrary m_library;
    // Set once by initTestCase() and used by the tests after that; they stay valid because the
    // library is not unloaded between tests.
    CreateFunction m_create = nullptr;
    DestroyFunction m_destroy = nullptr;
    GetObjectFunction m_getObject = nullptr;
    VersionFunction m_version = nullptr;
    // The handle owns the transcriber: it is what m_destroy takes, and m_transcriber, obtained
    // from it, must not be deleted on its own.
    void *m_handle = nullptr;
    QObject *m_transcriber = nullptr;
    // One recorder serves every test, which is why tests clear it between preparation and the part
    // they check. It lives on the main thread, where queued signals are delivered.
    TranscriberEvents m_events;
};

// QtTest runs no test function if this one fails, so the others can rely on the library and the
// four function pointers.
void TestTranscriberPlugin::initTestCase()
{
    QVERIFY2(QFileInfo::exists(fixture("model-small.bin")), "fixtures missing");
    // The core registers the value types by name when it loads, before the plug-in does.
    registerTranscriptionTypes();
    m_library.setFileName(QStringLiteral(TRANSCRIBER_PLUGIN_PATH));
    QVERIFY2(m_library.load(), qPrintable(m_library.errorString()));
    // resolve() finds a symbol by name alone and gives null if it is not exported. The cast is
    // unchecked: if a C function changes its parameters or result, the alias above must change
    // with it, because the compiler cannot notice.
    m_create = reinterpret_cast<CreateFunction>(m_library.resolve("createTranscriberPlugin"));
    m_destroy = reinterpret_cast<DestroyFunction>(m_library.resolve("destroyTranscriberPlugin"));
    m_getObject = reinterpret_cast<GetObjectFunction>(m_library.resolve("getTranscriberFromPlugin"));
    m_version = reinterpret_cast<VersionFunction>(m_library.resolve("getTranscriberPluginVersion"));
    QVERIFY(m_create && m_destroy && m_getObject && m_version);
}

// The transcriber goes first: its destruction ends its threads, so nothing can add new events
// while or after the recorder is emptied.
void TestTranscriberPlugin::cleanup()
{
    destroyTranscriber();
    m_events.clear();
}

// Returns null if the plug-in gives no object or a connection cannot be made. The handle is
// already stored by then, so cleanup() still releases it. The chain of && stops at the first
// failure, so the warning names the first signal that does not fit.
QObject *TestTranscriberPlugin::createTranscriber()
{
    m_handle = m_create();
    m_transcriber = m_getObject(m_handle);
    if (!m_transcriber)
        return nullptr;
    const bool connected =
        connectBySignature(m_transcriber, "statusChanged(TranscribeStatus)", &m_events,
                           "onStatusChanged(TranscribeStatus)")
        && connectBySignature(m_transcriber, "progressChanged(float)", &m_events,
                              "onProgressChanged(float)")
        && connectBySignature(m_transcriber, "segmentReady(TranscriptSegment)", &m_events,
                              "onSegmentReady(TranscriptSegment)")
        && connectBySignature(m_transcriber, "transcriptionCompleted(TranscriptResult)", &m_events,
                              "onCompleted(TranscriptResult)")
        && connectBySignature(m_transcriber, "transcriptionFailed(QString)", &m_events,
                              "onFailed(QString)")
        && connectBySignature(m_transcriber, "modelLoaded(bool,QString)", &m_events,
                              "onModelLoaded(bool,QString)")
        && connectBySignature(m_transcriber, "modelLoadedChanged(bool)", &m_events,
                              "onModelLoadedChanged(bool)");
    return connected ? m_transcriber : nullptr;
}

// Can be called repeatedly, since the handle is reset after use. destructionJoinsRunningThreads()
// needs that: it destroys the transcriber itself, and cleanup() then calls this again.
void TestTranscriberPlugin::destroyTranscriber()
{
    if (m_handle)
        m_destroy(m_handle);
    m_handle = nullptr;
    m_transcriber = nullptr;
}

// Loads on the calling thread and returns when the load is over. The call has to be direct, as a
// queued one cannot hand back a return value. A method that cannot be invoked counts as a failed
// load.
bool TestTranscriberPlugin::loadModel(const QString &path)
{
    bool loaded = false;
    const bool invoked = QMetaObject::invokeMethod(m_transcriber, "loadModel", Qt::DirectConnection,
                                                   Q_RETURN_ARG(bool, loaded), Q_ARG(QString, path));
    return invoked && loaded;
}

// Posts the call, which runs at the next turn of the event loop. The arguments are copied into the
// event, which needs TranscribeConfig as a registered metatype. A failing QVERIFY leaves only this
// helper; the calling test goes on to its wait.
void TestTranscriberPlugin::transcribeQueued(const QString &audio, const TranscribeConfig &config)
{
    QVERIFY(QMetaObject::invokeMethod(m_transcriber, "transcribeAsync", Qt::QueuedConnection,
                                      Q_ARG(QString, audio), Q_ARG(TranscribeConfig, config)));
}

bool TestTranscriberPlugin::waitForTasks(int count)
{
    // Waiting runs the event loop, which both the queued call and the signals coming back need. A
    // refused task counts as finished too. The comparison is >= so that surplus results end the
    // wait; the tests check the exact numbers afterwards.
    return QTest::qWaitFor([&] { return m_events.finishedTasks() >= count; }, 60000);
}

void TestTranscriberPlugin::exportsOnlyTheCInterface()
{
    QCOMPARE(QByteArray(m_version()), QByteArray("1.0.0"));
    // A null handle must be accepted by both functions: one returns null for it, the other does
    // nothing visible.
    QCOMPARE(m_getObject(nullptr), nullptr);
    m_destroy(nullptr);

    QProcess nm;
    // Lists the dynamic symbols the library itself defines, which are the ones another module
    // could bind to.
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                                     QStringLiteral(TRANSCRIBER_PLUGIN_PATH)});
    QVERIFY(nm.waitForFinished(30000));
    QCOMPARE(nm.exitCode(), 0);
    QStringList exported;
    for (const QByteArray &line : nm.readAllStandardOutput().split('\n')) {
        // A defined symbol prints as address, type letter and name, so three fields. The empty
        // piece after the last line break gives one field and is passed over.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() == 3)
            exported.append(QString::fromLatin1(fields.at(2)));
    }
    // The order of nm's output does not matter; the expected list is in alphabetical order.
    exported.sort();
    QCOMPARE(exported, QStringList({"createTranscriberPlugin", "destroyTranscriberPlugin",
                                    "getTranscriberFromPlugin", "getTranscriberPluginVersion"}));
}

// Pins the defaults and the names the core depends on at run time. A renamed method or property
// would still compile on both sides and fail only when it is called, so it has to be caught here.
void TestTranscriberPlugin::valueTypesAndSignatures()
{
    const TranscribeConfig config;
    QCOMPARE(config.optionText, QString());
    QCOMPARE(config.language, QStringLiteral("auto"));
    QCOMPARE(config.optionFlag, false);
    QCOMPARE(config.threads, 4);
    QCOMPARE(config.optionCount, 5000);
    QCOMPARE(config.optionNumber, 42);
    QCOMPARE(config.optionRatio, 0.2f);
    QCOMPARE(config.optionSwitch, true);
    const TranscriptResult result;
    QVERIFY(result.segments.isEmpty() && result.language.isEmpty() && result.fullText.isEmpty());
    QCOMPARE(result.durationMs, 0);
    QVERIFY(!result.success);

    QObject *transcriber = createTranscriber();
    QVERIFY(transcriber);
    const QMetaObject *meta = transcriber->metaObject();
    // transcribeAsync appears with one and with two arguments because a call by name must match a
    // signature with exactly the arguments given; transcribes() uses both forms.
    for (const char *method : {"loadModel(QString)", "loadModelAsync(QString)", "unloadModel()",
                               "isModelLoaded()", "currentModelPath()",
                               "transcribeAsync(QString,TranscribeConfig)",
                               "transcribeAsync(QString)", "cancel()"})
        QVERIFY2(meta->indexOfMethod(method) >= 0, method);
    QCOMPARE(transcriber->property("status").value<TranscribeStatus>(), TranscribeStatus_Idle);
    QCOMPARE(transcriber->property("progress").toFloat(), 0.0f);
    QCOMPARE(transcriber->property("isModelLoaded").toBool(), false);
    // The type's name is checked as well as its value, because the core reaches the value types by
    // name.
    QCOMPARE(meta->property(meta->indexOfProperty("status")).typeName(), "TranscribeStatus");
}

// The tolerance is in milliseconds. The 64 ms for the MP4 equal 1024 samples at 16 kHz, the slack
// the decoder test gives the same file. That row also runs without a config, so language detection
// is left on "auto".
void TestTranscriberPlugin::transcribes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("defaultConfig");
    QTest::addColumn<qint64>("durationTolerance");

    QTest::newRow("speech WAV, 16 kHz mono") << "speech.wav" << false << qint64(0);
    // 48 kHz stereo must be resampled; whatever the resampler holds at the end belongs to it
    QTest::newRow("speech WAV, 48 kHz stereo") << "speech-48k-stereo.wav" << false << qint64(0);
    // H.264 + AAC; a second, 6 s audio track follows the first and must not be read
    QTest::newRow("MP4 video with AAC") << "clip.mp4" << true << qint64(64);
}

// Follows one task from request to result and compares three views of it: the segments sent along
// the way, the final result and the status and progress signals.
void TestTranscriberPlugin::transcribes()
{
    QFETCH(QString, file);
    QFETCH(bool, defaultConfig);
    QFETCH(qint64, durationTolerance);

    QVERIFY(createTranscriber());
    QVERIFY(loadModel(fixture("model-small.bin")));
    QCOMPARE(m_transcriber->property("isModelLoaded").toBool(), true);
    // The load has already returned, but its signal may still be waiting in the event queue.
    QTRY_COMPARE(m_events.modelLoads, QList<bool>{true});
    // Dropping the events of the load leaves only the task's own for the exact status list below.
    m_events.clear();

    if (defaultConfig)
        QVERIFY(QMetaObject::invokeMethod(m_transcriber, "transcribeAsync", Qt::QueuedConnection,
                                          Q_ARG(QString, fixture(file))));
    else
        transcribeQueued(fixture(file), configFor(QStringLiteral("english"), 2));
    QVERIFY(waitForTasks(1));
    // Checked before the completed list, so that a failed task shows its error text rather than
    // just a wrong count.
    QCOMPARE(m_events.failed, QStringList());
    QCOMPARE(m_events.completed.size(), 1);

    // The model gives contiguous 1.5 s segments of three words, whatever the audio.
    const TranscriptResult result = m_events.completed.first();
    QVERIFY(result.success);
    QCOMPARE(result.errorMessage, QString());
    QVERIFY2(qAbs(result.durationMs - 3000) <= durationTolerance,
             qPrintable(QString::number(result.durationMs)));
    QCOMPARE(result.language, QStringLiteral("en"));
    QCOMPARE(result.segments.size(), 2);
    QStringList texts;
    for (int i = 0; i < result.segments.size(); ++i) {
        const TranscriptSegment &segment = result.segments.at(i);
        // With i = 0 and 1 this gives 0 to 1500 ms and 1500 to 3000 ms: no gap, no overlap, and
        // together the 3 s of audio.
        QCOMPARE(segment.startMs, 1500 * i);
        QCOMPARE(segment.endMs, 1500 * (i + 1));
        QCOMPARE(segment.text.split(' ').size(), 3);
        QCOMPARE(segment.text, segment.text.trimmed());
        QCOMPARE(segment.confidence, 1.0f);
        // value() gives a default segment if the signal list is too short, so a missing signal
        // fails the comparison instead of reading past the end. The size check after the loop
        // catches surplus ones.
        QCOMPARE(m_events.segments.value(i).text, segment.text);
        texts.append(segment.text);
    }
    QCOMPARE(m_events.segments.size(), 2);
    // The full text is the segments joined by single spaces, which works out only because each
    // segment is trimmed.
    QCOMPARE(result.fullText, texts.join(' '));

    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(m_events.statuses,
             (QList<TranscribeStatus>{TranscribeStatus_Transcribing, TranscribeStatus_Completed}));
    QVERIFY(!m_events.progress.isEmpty());
    QCOMPARE(m_events.progress.last(), 1.0f);
    for (float value : m_events.progress)
        QVERIFY(value >= 0.0f && value <= 1.0f);
    // The status stays at Completed after the task and does not return to Idle.
    QCOMPARE(m_transcriber->property("status").value<TranscribeStatus>(), TranscribeStatus_Completed);
    QVERIFY2(!m_events.offThread, "signals reached the receiver on another thread");
}

// The messages for files that cannot be opened contain the full path, so the same variable serves
// as input and as part of the expected text.
void TestTranscriberPlugin::failsWithTheTaskTexts_data()
{
    QTest::addColumn<bool>("withModel");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");

    const QString missing = fixture("no-such-file.wav");
    const QString notMedia = fixture("not-media.mp3");
    QTest::newRow("no model loaded") << false << fixture("speech.wav") << QStringLiteral("模型未加载");
    QTest::newRow("missing audio file")
        << true << missing << QStringLiteral("音频文件不存在: %1").arg(missing);
    QTest::newRow("not a media file")
        << true << notMedia << QStringLiteral("无法打开音频文件: %1").arg(notMedia);
    QTest::newRow("video without audio")
        << true << fixture("video-only.mp4") << QStringLiteral("未找到音频流");
    QTest::newRow("nothing decodable")
        << true << fixture("empty.wav") << QStringLiteral("未能解码任何音频数据");
}

// Each row must end in exactly one failure with its own text. With a model the task starts and
// then fails; without one it never starts, so no status is reported.
void TestTranscriberPlugin::failsWithTheTaskTexts()
{
    QFETCH(bool, withModel);
    QFETCH(QString, file);
    QFETCH(QString, expected);

    QVERIFY(createTranscriber());
    if (withModel)
        QVERIFY(loadModel(fixture("model-small.bin")));
    // Delivers what loading the model has queued, so that clear() removes it and it cannot turn up
    // among the task's events.
    QCoreApplication::processEvents();
    m_events.clear();

    transcribeQueued(file, TranscribeConfig());
    QVERIFY(waitForTasks(1));
    QCOMPARE(m_events.failed, QStringList{expected});
    QVERIFY(m_events.completed.isEmpty());
    if (withModel) {
        QCOMPARE(m_events.statuses,
                 (QList<TranscribeStatus>{TranscribeStatus_Transcribing, TranscribeStatus_Failed}));
        // A failed task must not cost the user the loaded model.
        QCOMPARE(m_transcriber->property("isModelLoaded").toBool(), true);
    } else {
        QVERIFY(m_events.statuses.isEmpty()); // refused on the caller's thread, status unchanged
    }
}

// A missing file has a message of its own; garbage and a truncated model share one, as both exist
// but cannot be loaded.
void TestTranscriberPlugin::failedModelLoadFreesThePreviousModel_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("expected");

    const QString missing = fixture("no-such-model.bin");
    QTest::newRow("missing file") << missing << QStringLiteral("模型文件不存在: %1").arg(missing);
    const QString garbage = fixture("model-garbage.bin");
    QTest::newRow("not a model") << garbage << QStringLiteral("无法加载模型: %1").arg(garbage);
    const QString truncated = fixture("model-truncated.bin");
    QTest::newRow("truncated model") << truncated << QStringLiteral("无法加载模型: %1").arg(truncated);
}

// Loading replaces the model in any case: if the new one fails, the old one is gone too. The test
// checks this from each side: the signals, the property, the path and a following task, which is
// refused.
void TestTranscriberPlugin::failedModelLoadFreesThePreviousModel()
{
    QFETCH(QString, model);
    QFETCH(QString, expected);

    QVERIFY(createTranscriber());
    QVERIFY(loadModel(fixture("model-small.bin")));
    QCOMPARE(m_transcriber->property("isModelLoaded").toBool(), true);
    QCoreApplication::processEvents();
    m_events.clear();

    QVERIFY(!loadModel(model));
    QCoreApplication::processEvents();
    QCOMPARE(m_events.modelLoads, QList<bool>{false});
    QCOMPARE(m_events.modelLoadErrors, QStringList{expected});
    // One change, from loaded to not loaded; the failed load must not report a second one.
    QCOMPARE(m_events.modelLoadedChanges, QList<bool>{false});
    QCOMPARE(m_events.statuses,
             (QList<TranscribeStatus>{TranscribeStatus_LoadingModel, TranscribeStatus_Failed}));
    QCOMPARE(m_transcriber->property("isModelLoaded").toBool(), false);
    // Starts out empty as well, so the QVERIFY on the call is what shows that the method was
    // really reached.
    QString path;
    QVERIFY(QMetaObject::invokeMethod(m_transcriber, "currentModelPath", Qt::DirectConnection,
                                      Q_RETURN_ARG(QString, path)));
    QCOMPARE(path, QString());

    transcribeQueued(fixture("speech.wav"), TranscribeConfig());
    QVERIFY(waitForTasks(1));
    QCOMPARE(m_events.failed, QStringList{QStringLiteral("模型未加载")});
}

void TestTranscriberPlugin::loadsModelOnAThreadOfItsOwn()
{
    QVERIFY(createTranscriber());
    // The call returns before the model is loaded; the outcome arrives later through modelLoaded.
    QVERIFY(QMetaObject::invokeMethod(m_transcriber, "loadModelAsync", Qt::DirectConnection,
                                      Q_ARG(QString, fixture("model-small.bin"))));
    QTRY_COMPARE_WITH_TIMEOUT(m_events.modelLoads, QList<bool>{true}, 30000);
    // Compared without waiting, so this change has to be delivered no later than the modelLoaded
    // event awaited above.
    QCOMPARE(m_events.modelLoadedChanges, QList<bool>{true});
    QCOMPARE(m_transcriber->property("isModelLoaded").toBool(), true);
    QVERIFY(!m_events.offThread);

    QVERIFY(QMetaObject::invokeMethod(m_transcriber, "unloadModel", Qt::DirectConnection));
    QCOMPARE(m_transcriber->property("isModelLoaded").toBool(), false);
    // The list was not cleared, so the first entry is still the one from loading.
    QTRY_COMPARE(m_events.modelLoadedChanges, (QList<bool>{true, false}));
    // unloading again changes nothing and says nothing
    QVERIFY(QMetaObject::invokeMethod(m_transcriber, "unloadModel", Qt::DirectConnection));
    // Gives an unwanted signal time to arrive; checking at once would miss one still in the queue.
    QTest::qWait(50);
    QCOMPARE(m_events.modelLoadedChanges.size(), 2);
}

// The hook chooses the phase that is interrupted, and the texts differ: decoding reports the
// decoder's own message, recognition another one.
void TestTranscriberPlugin::cancels_data()
{
    QTest::addColumn<QString>("hook");
    QTest::addColumn<QString>("expected");

    QTest::newRow("while decoding") << "statusChanged(TranscribeStatus)" << QStringLiteral("已取消");
    QTest::newRow("while recognising") << "progressChanged(float)" << QStringLiteral("转录已取消");
}

// Cancels from inside the transcriber's own signal, so the request falls into the intended phase
// without any timing. Afterwards a second task shows that the cancel request does not linger.
void TestTranscriberPlugin::cancels()
{
    QFETCH(QString, hook);
    QFETCH(QString, expected);

    QVERIFY(createTranscriber());
    QVERIFY(loadModel(fixture("model-small.bin")));
    QCoreApplication::processEvents();
    m_events.clear();

    CancelOnSignal canceller(m_transcriber);
    const QByteArray signal = hook.toLatin1();
    // Builds the slot's name from the signal's: "progressChanged(float)" becomes
    // "onProgressChanged(float)", a slot of CancelOnSignal.
    const QByteArray slot = "on" + signal.left(1).toUpper() + signal.mid(1);
    // The connection must be direct: cancel() then runs during the emission, on the emitting
    // thread. Queued to the main thread, it could come when the phase is already over.
    QVERIFY(connectBySignature(m_transcriber, signal.constData(), &canceller, slot.constData(),
                               Qt::DirectConnection));

    transcribeQueued(fixture("long.wav"), configFor(QStringLiteral("english"), 2));
    QVERIFY(waitForTasks(1));
    QCOMPARE(m_events.failed, QStringList{expected});
    QVERIFY(m_events.completed.isEmpty());
    QVERIFY(m_events.segments.isEmpty());
    // Cancelling arrives through the failure signal, but the status is Cancelled, not Failed.
    QCOMPARE(m_events.statuses,
             (QList<TranscribeStatus>{TranscribeStatus_Transcribing, TranscribeStatus_Cancelled}));

    // The model stays, and a new task is accepted and not cancelled by the old request.
    QObject::disconnect(m_transcriber, nullptr, &canceller, nullptr);
    m_events.clear();
    transcribeQueued(fixture("speech.wav"), configFor(QStringLiteral("english"), 2));
    QVERIFY(waitForTasks(1));
    QCOMPARE(m_events.completed.size(), 1);
}

void TestTranscriberPlugin::acceptsOneTaskAtATime_data()
{
    QTest::addColumn<bool>("fromTwoThreads");
    QTest::newRow("two requests in one event-loop turn") << false;
    QTest::newRow("two requests from two threads") << true;
}

// Of two overlapping requests one must run to the end and the other be refused, no matter which.
// The refusal must not disturb the running task, whose result still has its two segments.
void TestTranscriberPlugin::acceptsOneTaskAtATime()
{
    QFETCH(bool, fromTwoThreads);

    QVERIFY(createTranscriber());
    QVERIFY(loadModel(fixture("model-small.bin")));
    const TranscribeConfig config = configFor(QStringLiteral("english"), 2);
    const QString audio = fixture("speech.wav");

    // The one-turn case is deterministic; the race between threads gets a few rounds.
    for (int round = 0; round < (fromTwoThreads ? 3 : 1); ++round) {
        QCoreApplication::processEvents();
        m_events.clear();
        if (fromTwoThreads) {
            // Both threads spin on this flag until it is set, so that their calls start as close
            // together as possible.
            std::atomic<bool> go{false};
            auto request = [&] {
                while (!go)
                    std::this_thread::yield();
                // A direct call runs on the requesting thread, so it is the transcriber itself
                // that has to decide between the two; the event loop does not put them in order.
                QMetaObject::invokeMethod(m_transcriber, "transcribeAsync", Qt::DirectConnection,
                                          Q_ARG(QString, audio), Q_ARG(TranscribeConfig, config));
            };
            std::thread first(request);
            std::thread second(request);
            go = true;
            // Both threads use the flag and the lambda by reference, so they must be joined before
            // this block ends.
            first.join();
            second.join();
        } else {
            // Both calls are posted before the event loop runs again, and then handled one right
            // after the other.
            transcribeQueued(audio, config);
            transcribeQueued(audio, config);
        }
        // The refused request counts as one finished task and the completed one as the other.
        QVERIFY(waitForTasks(2));
        QCOMPARE(m_events.failed, QStringList{QStringLiteral("已有转录任务正在进行中")});
        QCOMPARE(m_events.completed.size(), 1);
        QCOMPARE(m_events.completed.first().segments.size(), 2);
    }
}

// The phases differ in what the thread is doing when the transcriber is destroyed: it has just
// been started, it has reported progress above zero, or it is loading a model.
void TestTranscriberPlugin::destructionJoinsRunningThreads_data()
{
    QTest::addColumn<QString>("phase");
    QTest::newRow("task starting") << "start";
    QTest::newRow("task recognising") << "recognition";
    QTest::newRow("model loading") << "load";
}

void TestTranscriberPlugin::destructionJoinsRunningThreads()
{
    QFETCH(QString, phase);

    QVERIFY(createTranscriber());
    if (phase == QLatin1String("load")) {
        QVERIFY(QMetaObject::invokeMethod(m_transcriber, "loadModelAsync", Qt::DirectConnection,
                                          Q_ARG(QString, fixture("model-small.bin"))));
    } else {
        QVERIFY(loadModel(fixture("model-small.bin")));
        // Called directly so that the task is accepted before the destruction below; a queued call
        // would still be waiting then.
        QVERIFY(QMetaObject::invokeMethod(m_transcriber, "transcribeAsync", Qt::DirectConnection,
                                          Q_ARG(QString, fixture("long.wav")),
                                          Q_ARG(TranscribeConfig, configFor("english", 2))));
        if (phase == QLatin1String("recognition"))
            QTRY_VERIFY_WITH_TIMEOUT(!m_events.progress.isEmpty() && m_events.progress.last() > 0.0f,
                                     60000);
    }
    // The destructor must stop and wait for the thread, which still uses the transcriber: once
    // it returns, the thread has sent its last signal.
    destroyTranscriber();
    // Signals the thread sent are queued for m_events, which outlives the transcriber, so they can
    // be delivered now.
    QCoreApplication::processEvents();
    if (phase == QLatin1String("load")) {
        // A load is not broken off: destruction waits for it, and it still reports success.
        QCOMPARE(m_events.modelLoads, QList<bool>{true});
    } else {
        // The task must report its end exactly once. Only the early phase fixes how: cancelled
        // while decoding, with the decoder's text.
        QCOMPARE(m_events.finishedTasks(), 1);
        if (phase == QLatin1String("start"))
            QCOMPARE(m_events.failed, QStringList{QStringLiteral("已取消")});
    }
}

QTEST_GUILESS_MAIN(TestTranscriberPlugin)
#include "tst_transcriber_plugin.moc"
