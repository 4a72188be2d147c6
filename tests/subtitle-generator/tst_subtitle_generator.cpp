// The generator's request flow against the scripted stand-in plug-in: what reaches the plug-in,
// the order of states and callbacks, failures, one request at a time, cancel and destruction.
#include "SubtitleTestSupport.h"

#include "subtitles/SubtitleGenerator.h"
#include "subtitles/SubtitleListModel.h"
#include "subtitles/TranscriberLoader.h"
#include "project/RecordMetadata.h"

#include <QtTest>

using namespace SubtitleTest;

namespace {
// Longest wait in milliseconds for an asynchronous step; a passing test goes on as soon as its
// condition holds.
constexpr int WaitMs = 20000;

// Reads the project file from disk, so a test sees what was saved and not what the metadata holds
// in memory. A missing file, broken JSON or an absent block gives an empty object, which makes the
// comparisons fail without a crash.
QJsonObject projectSubtitle(const QString &projectFile)
{
    QFile file(projectFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("subtitle")).toObject();
}

// Gives an empty array when the file cannot be opened. The before-and-after comparisons rely on
// init() having saved the project file first.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// Each test gets a fresh project from init() but shares one plug-in and one TranscriberLoader with
// the others. The usual course is to script the plug-in, make a generator, send a request and
// compare the recorded callbacks with an exact list of states. A "hold" script or a held model
// load stops the work midway until "release", which lets a test act while it runs; cleanup() then
// brings the shared part back to idle.
class TestSubtitleGenerator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void refusesSourcesWithoutAudio_data();
    void refusesSourcesWithoutAudio();
    void generatesAndRecordsTheResult();
    void defaultsReachThePlugin();
    void failures_data();
    void failures();
    void secondRequestIsRefusedWhileOneRuns();
    void cancelEndsInTheFailureThePluginReports();
    void cancelWhileTheModelLoads();
    void destructionLeavesNothingRunning_data();
    void destructionLeavesNothingRunning();
    void movesTheSubtitleBlock_data();
    void movesTheSubtitleBlock();
    void loadsEarlierSubtitlesWithoutSaving();
    void modelFiles_data();
    void modelFiles();

private:
    std::unique_ptr<SubtitleGenerator> makeGenerator();
    // The source is an int so that data rows can pass it through a plain column; it is cast back
    // to the enum in the call.
    void request(SubtitleGenerator &generator, CallbackLog &log, const QString &language = QStringLiteral("english"),
                 int source = SubtitleGenerator::AudioSource_Microphone);

    QTemporaryDir m_dir;
    QString m_speech;
    QString m_models;
    // Owns the metadata that generators point to, so it has to outlive every generator made from
    // it.
    std::unique_ptr<TestProject> m_project;
};

void TestSubtitleGenerator::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvoli"));
    QCoreApplication::setApplicationName(QStringLiteral("Recorder"));
    QVERIFY(m_dir.isValid());
    QVERIFY(preloadPlugin(fakePluginPath()));
    m_speech = m_dir.filePath(QStringLiteral("microphone.wav"));
    QString error;
    QVERIFY2(ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=3", m_speech}, &error), qPrintable(error));
    m_models = m_dir.filePath(QStringLiteral("models"));
    QDir().mkpath(m_models);
    // The stand-in loads whatever it is given; the file only has to be there.
    QFile model(m_models + QStringLiteral("/ggml-base.bin"));
    QVERIFY(model.open(QIODevice::WriteOnly));
    model.write("lmgg");
}

void TestSubtitleGenerator::init()
{
    static int round = 0;
    m_project = std::make_unique<TestProject>(m_dir.filePath(QStringLiteral("project%1").arg(++round)));
    // Each project gets its own copy inside its asset folder, so a test can change the path
    // without touching the shared recording.
    const QString microphone = m_project->assetFolder + QStringLiteral("/microphone.wav");
    QVERIFY(QFile::copy(m_speech, microphone));
    m_project->metadata->microphonePath = microphone;
    // Puts a project file on disk before the test starts, which the tests comparing its bytes
    // before and after depend on.
    QVERIFY(m_project->metadata->save());
    // The plug-in keeps its script and load result between tests, so both are set back here in
    // case the last test ended early with others.
    scriptFake(QStringLiteral("complete"));
    QMetaObject::invokeMethod(transcriber(), "setLoadModelResult", Q_ARG(bool, true));
}

void TestSubtitleGenerator::cleanup()
{
    // Every test leaves the shared plug-in idle for the next.
    QMetaObject::invokeMethod(transcriber(), "release");
    // The project is released only after the task has ended, and the next test's request would be
    // refused if one were still running.
    QTRY_VERIFY_WITH_TIMEOUT(!TranscriberLoader::instance()->isTaskRunning(), WaitMs);
    m_project.reset();
}

std::unique_ptr<SubtitleGenerator> TestSubtitleGenerator::makeGenerator()
{
    auto generator = std::make_unique<SubtitleGenerator>(m_project->metadata.get());
    generator->setModelStoragePath(m_models);
    return generator;
}

// Connects every callback to the log, so an unexpected one shows up as an extra entry.
void TestSubtitleGenerator::request(SubtitleGenerator &generator, CallbackLog &log, const QString &language,
                                    int source)
{
    generator.doGenerate(language, SubtitleGenerator::WhisperModel_Base,
                         SubtitleGenerator::SubtitleAudioSource(source), log.onProgress(), log.onSuccess(),
                         log.onFailure(), log.onDownloadProgress(), log.onStateChanged());
}

// The microphone row leaves the system audio available, to show that a missing microphone is not
// quietly replaced by it. The mixed row has neither recording.
void TestSubtitleGenerator::refusesSourcesWithoutAudio_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<bool>("withSystemAudio");
    QTest::addColumn<QString>("message");
    QTest::newRow("microphone") << int(SubtitleGenerator::AudioSource_Microphone) << true
                                << "麦克风音频不可用，无法生成字幕";
    QTest::newRow("system") << int(SubtitleGenerator::AudioSource_System) << false << "系统音频不可用，无法生成字幕";
    QTest::newRow("mixed") << int(SubtitleGenerator::AudioSource_Mixed) << false
                           << "没有可用的音频文件（系统音频和麦克风都不可用），无法生成字幕";
}

void TestSubtitleGenerator::refusesSourcesWithoutAudio()
{
    QFETCH(int, source);
    QFETCH(bool, withSystemAudio);
    QFETCH(QString, message);
    // A path that is set but has no file behind it must count as no audio.
    m_project->metadata->microphonePath = m_project->assetFolder + QStringLiteral("/missing.m4a");
    m_project->metadata->audioPath = withSystemAudio ? m_speech : QString();
    auto generator = makeGenerator();
    QSignalSpy failed(generator.get(), &SubtitleGenerator::subtitleGenerationFailed);
    QSignalSpy states(generator.get(), &SubtitleGenerator::subtitleStateChanged);
    CallbackLog log;
    request(*generator, log, QStringLiteral("auto"), source);
    QCOMPARE(log.failures(), QStringList{message});
    // A refusal calls the failure callback and nothing else. The request never starts, so there is
    // no state change, no failed signal and no Failed state.
    QCOMPARE(log.entries().size(), 1);
    QCOMPARE(generator->subtitleState(), SubtitleGenerator::SubtitleState_Idle);
    QCOMPARE(states.size(), 0);
    QCOMPARE(failed.size(), 0);
    QCOMPARE(generator->canGenerateSubtitle(), false);
    // False because there is neither audio to work on nor an earlier subtitle; with a subtitle
    // present it stays true, as loadsEarlierSubtitlesWithoutSaving() shows.
    QCOMPARE(generator->subtitleFeatureAvailable(), false);
}

// Runs the same request twice on one generator, so that results left by the first run would show
// up in the second: as extra cues, a different file or other states.
void TestSubtitleGenerator::generatesAndRecordsTheResult()
{
    auto generator = makeGenerator();
    QSignalSpy completed(generator.get(), &SubtitleGenerator::subtitleGenerationCompleted);
    QSignalSpy hasSubtitle(generator.get(), &SubtitleGenerator::hasSubtitleChanged);
    const QString srt = m_project->assetFolder + QStringLiteral("/out.srt");
    for (int run = 0; run < 2; ++run) {
        CallbackLog log;
        request(*generator, log, QStringLiteral("haitian creole"));
        QTRY_VERIFY_WITH_TIMEOUT(log.ended(), WaitMs);
        // A second run goes from Completed straight to the model check.
        QCOMPARE(log.states(), (QList<int>{2, 4, 5, 6}));
        QCOMPARE(log.successes(), QStringList{srt});
        const QList<double> progress = log.values(QStringLiteral("progress"));
        // The exact list is expected, so a repeated 0.5 is passed on as it is and not merged.
        QCOMPARE(progress, (QList<double>{0.5, 0.5, 1.0}));
        // Success must be the last callback, after the final state and progress, so that a
        // receiver finds everything else already settled.
        QCOMPARE(log.entries().last().toList().value(0).toString(), QStringLiteral("success"));
    }
    QCOMPARE(completed.size(), 2);
    QCOMPARE(generator->subtitleProgress(), 1.0f);
    QCOMPARE(generator->subtitleState(), SubtitleGenerator::SubtitleState_Completed);

    // Cues are numbered from 1, lines end in CRLF and a blank line follows each cue. Times use a
    // comma before the milliseconds, so 1.5 s is 00:00:01,500.
    const QByteArray expected = "1\r\n00:00:00,000 --> 00:00:01,500\r\none two three\r\n\r\n"
                                "2\r\n00:00:01,500 --> 00:00:03,000\r\nfour five six\r\n\r\n";
    QCOMPARE(readAll(srt), expected);
    // Two cues and not four: the second run replaced the first one's list instead of adding to it.
    QCOMPARE(generator->subtitleListModel()->count(), 2);
    QVERIFY(generator->hasSubtitle());
    QVERIFY(hasSubtitle.size() >= 1);
    QCOMPARE(generator->subtitleFilePath(), srt);
    // Read from disk, so the generator must have saved the result itself; the test does not call
    // save() after the run.
    const QJsonObject subtitle = projectSubtitle(m_project->projectFile());
    QCOMPARE(subtitle.value(QStringLiteral("enabled")).toBool(), true);
    QCOMPARE(subtitle.value(QStringLiteral("srtPath")).toString(), srt);

    const QVariantMap config = fakeConfig();
    QCOMPARE(config.value(QStringLiteral("language")).toString(), QStringLiteral("haitian creole"));
    QCOMPARE(config.value(QStringLiteral("threads")).toInt(), QThread::idealThreadCount());
    // The request sets none of these options, so they must arrive with the values the struct is
    // built with.
    const TranscribeConfig defaults;
    QCOMPARE(config.value(QStringLiteral("optionText")).toString(), defaults.optionText);
    QCOMPARE(config.value(QStringLiteral("optionFlag")).toBool(), defaults.optionFlag);
    QCOMPARE(config.value(QStringLiteral("optionCount")).toInt(), defaults.optionCount);
    QCOMPARE(config.value(QStringLiteral("optionNumber")).toInt(), defaults.optionNumber);
    // The value comes back as a double. Widening a float is exact, so narrowing it again gives the
    // same number to compare.
    QCOMPARE(float(config.value(QStringLiteral("optionRatio")).toDouble()), defaults.optionRatio);
    QCOMPARE(config.value(QStringLiteral("optionSwitch")).toBool(), defaults.optionSwitch);
    QCOMPARE(config.value(QStringLiteral("audioPath")).toString(), m_project->metadata->microphonePath);
}

// Calls doGenerate() with no arguments. Without callbacks the completed signal is the only notice
// of the end that the test can wait for.
void TestSubtitleGenerator::defaultsReachThePlugin()
{
    auto generator = makeGenerator();
    QCOMPARE(generator->optionLanguages().size(), 101);
    QCOMPARE(generator->optionLanguages().first(), QStringLiteral("auto"));
    QCOMPARE(generator->optionLanguages().last(), QStringLiteral("cantonese"));
    QSignalSpy completed(generator.get(), &SubtitleGenerator::subtitleGenerationCompleted);
    generator->doGenerate();
    // wait() counts only signals emitted after it is called, so this also requires that completion
    // is not reported from inside doGenerate().
    QVERIFY(completed.wait(WaitMs));
    const QVariantMap config = fakeConfig();
    QCOMPARE(config.value(QStringLiteral("language")).toString(), QStringLiteral("auto"));
    QCOMPARE(config.value(QStringLiteral("audioPath")).toString(), m_project->metadata->microphonePath);
}

// The states show how far each request got. A model that does not load stops at 4 and never
// reaches transcribing (5), while an unwritable subtitle file is noticed after the transcription.
// In the messages %1 stands for the model folder.
void TestSubtitleGenerator::failures_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("modelLoads");
    QTest::addColumn<bool>("srtWritable");
    QTest::addColumn<QList<int>>("states");
    QTest::addColumn<QString>("message");
    QTest::newRow("plug-in reports failure") << "fail:无法解码音频文件" << true << true << QList<int>{2, 4, 5, 7}
                                             << "无法解码音频文件";
    QTest::newRow("model does not load") << "complete" << false << true << QList<int>{2, 4, 7}
                                         << "无法加载 Whisper 模型: %1/ggml-base.bin";
    QTest::newRow("subtitle file not writable") << "complete" << true << false << QList<int>{2, 4, 5, 7}
                                                << "保存字幕文件失败";
}

void TestSubtitleGenerator::failures()
{
    QFETCH(QString, script);
    QFETCH(bool, modelLoads);
    QFETCH(bool, srtWritable);
    QFETCH(QList<int>, states);
    QFETCH(QString, message);
    scriptFake(script);
    QMetaObject::invokeMethod(transcriber(), "setLoadModelResult", Q_ARG(bool, modelLoads));
    // A folder under the subtitle file's name keeps that name from being opened for writing,
    // whatever the user's rights are.
    if (!srtWritable)
        QVERIFY(QDir().mkpath(m_project->assetFolder + QStringLiteral("/out.srt")));
    const QByteArray projectBefore = readAll(m_project->projectFile());

    auto generator = makeGenerator();
    QSignalSpy failed(generator.get(), &SubtitleGenerator::subtitleGenerationFailed);
    CallbackLog log;
    request(*generator, log);
    QTRY_VERIFY_WITH_TIMEOUT(log.ended(), WaitMs);
    QCOMPARE(log.states(), states);
    // arg() leaves a message without %1 unchanged, so one comparison serves all rows.
    QCOMPARE(log.failures(), QStringList{message.arg(m_models)});
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toString(), message.arg(m_models));
    QCOMPARE(generator->subtitleState(), SubtitleGenerator::SubtitleState_Failed);
    // A failed request must not record anything in the project, so the saved bytes have to be
    // identical.
    QCOMPARE(readAll(m_project->projectFile()), projectBefore);
    QVERIFY(!generator->hasSubtitle());

    // The generator stays usable.
    scriptFake(QStringLiteral("complete"));
    QMetaObject::invokeMethod(transcriber(), "setLoadModelResult", Q_ARG(bool, true));
    // The blocking folder has to go before the retry, or the same failure would come again.
    if (!srtWritable)
        QVERIFY(QDir(m_project->assetFolder + QStringLiteral("/out.srt")).removeRecursively());
    CallbackLog again;
    request(*generator, again);
    QTRY_VERIFY_WITH_TIMEOUT(again.ended(), WaitMs);
    // The retry starts from Failed on the same generator and must take the normal road from the
    // model check on.
    QCOMPARE(again.states(), (QList<int>{2, 4, 5, 6}));
}

void TestSubtitleGenerator::secondRequestIsRefusedWhileOneRuns()
{
    scriptFake(QStringLiteral("hold"));
    // The plug-in counts tasks across tests, so the test compares with the count at its start.
    const int tasksBefore = fakeTasks();
    auto generator = makeGenerator();
    CallbackLog first;
    request(*generator, first);
    // Makes sure that the first task is really inside the plug-in before the others try.
    QTRY_VERIFY_WITH_TIMEOUT(fakeHolding(), WaitMs);

    // Refused by this generator and by another one on the same plug-in.
    auto other = makeGenerator();
    // The busy check has to cover the whole process: the second generator has no request of its
    // own and is refused all the same.
    for (SubtitleGenerator *target : {generator.get(), other.get()}) {
        QSignalSpy states(target, &SubtitleGenerator::subtitleStateChanged);
        CallbackLog second;
        request(*target, second);
        // The refusal is given inside the call, since no event loop runs in between.
        QCOMPARE(second.failures(), QStringList{QStringLiteral("已有字幕生成任务正在进行中")});
        QCOMPARE(second.entries().size(), 1);
        QCOMPARE(states.size(), 0);
    }
    // The refusals must not disturb the state of the running request.
    QCOMPARE(generator->subtitleState(), SubtitleGenerator::SubtitleState_Transcribing);

    QMetaObject::invokeMethod(transcriber(), "release");
    QTRY_VERIFY_WITH_TIMEOUT(first.ended(), WaitMs);
    QCOMPARE(first.states(), (QList<int>{2, 4, 5, 6}));
    QCOMPARE(first.failures(), QStringList());
    // Just one task was added, so neither refused request reached the plug-in or was queued for
    // later.
    QCOMPARE(fakeTasks(), tasksBefore + 1);
}

// Cancelling a running transcription works in two steps. The generator shows idle at once, but the
// request ends only when the plug-in reports the cancelled task, and it then ends as a failure.
void TestSubtitleGenerator::cancelEndsInTheFailureThePluginReports()
{
    scriptFake(QStringLiteral("hold"));
    auto generator = makeGenerator();
    QSignalSpy states(generator.get(), &SubtitleGenerator::subtitleStateChanged);
    QSignalSpy failed(generator.get(), &SubtitleGenerator::subtitleGenerationFailed);
    CallbackLog log;
    request(*generator, log);
    // Waits for both sides, because the generator's state alone does not show that the plug-in has
    // begun to work.
    QTRY_VERIFY_WITH_TIMEOUT(generator->subtitleState() == SubtitleGenerator::SubtitleState_Transcribing
                                 && TranscriberLoader::instance()->status() == TranscribeStatus_Transcribing,
                             WaitMs);
    generator->cancelSubtitleGeneration();
    QCOMPARE(generator->subtitleState(), SubtitleGenerator::SubtitleState_Idle);
    QCOMPARE(states.last().first().value<SubtitleGenerator::SubtitleGenerationState>(),
             SubtitleGenerator::SubtitleState_Idle);
    // The change to idle reached the signal but not the request's state callback.
    QCOMPARE(log.states(), (QList<int>{2, 4, 5}));

    // Until the plug-in has reported, the cancelled request still holds it.
    CallbackLog early;
    request(*generator, early);
    QCOMPARE(early.failures(), QStringList{QStringLiteral("已有字幕生成任务正在进行中")});

    QTRY_VERIFY_WITH_TIMEOUT(log.ended(), WaitMs);
    // State 7 follows directly after 5 in the callback's list, with the failure text coming from
    // the plug-in.
    QCOMPARE(log.states(), (QList<int>{2, 4, 5, 7}));
    QCOMPARE(log.failures(), QStringList{QStringLiteral("转录已取消")});
    QCOMPARE(failed.size(), 1);
    // The late report moves the state from idle to failed, so idle after a cancel is not the final
    // state here.
    QCOMPARE(generator->subtitleState(), SubtitleGenerator::SubtitleState_Failed);
}

// A model load that has begun is not interrupted by a cancel. The request waits for the load to
// end, then fails as cancelled without starting a transcription.
void TestSubtitleGenerator::cancelWhileTheModelLoads()
{
    QMetaObject::invokeMethod(transcriber(), "holdModelLoad");
    const int tasksBefore = fakeTasks();
    auto generator = makeGenerator();
    QSignalSpy failed(generator.get(), &SubtitleGenerator::subtitleGenerationFailed);
    CallbackLog log;
    request(*generator, log);
    // The model is read on another thread: this one goes on meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(fakeLoadingModel(), WaitMs);
    QCOMPARE(generator->subtitleState(), SubtitleGenerator::SubtitleState_LoadingModel);
    // The list stops at loading (4): transcribing (5) may not be announced before the model is
    // there.
    QCOMPARE(log.states(), (QList<int>{2, 4}));

    // The load holds the plug-in for this request: another generator is refused.
    auto other = makeGenerator();
    CallbackLog second;
    request(*other, second);
    QCOMPARE(second.failures(), QStringList{QStringLiteral("已有字幕生成任务正在进行中")});

    generator->cancelSubtitleGeneration();
    QCOMPARE(generator->subtitleState(), SubtitleGenerator::SubtitleState_Idle);
    // The load is still held, so the cancelled request cannot have reported its end yet.
    QVERIFY(!log.ended());
    QMetaObject::invokeMethod(transcriber(), "release");
    QTRY_VERIFY_WITH_TIMEOUT(log.ended(), WaitMs);
    // Ended as a cancelled task ends, and no task was started.
    QCOMPARE(log.states(), (QList<int>{2, 4, 7}));
    QCOMPARE(log.failures(), QStringList{QStringLiteral("转录已取消")});
    QCOMPARE(failed.size(), 1);
    // The load finished, but the unchanged count shows that no transcription was started after it.
    QCOMPARE(fakeTasks(), tasksBefore);
    QVERIFY(!TranscriberLoader::instance()->isTaskRunning());

    // The cancel must not stick to the generator: the next request goes through from the model
    // check to completed.
    CallbackLog again;
    request(*generator, again);
    QTRY_VERIFY_WITH_TIMEOUT(again.ended(), WaitMs);
    QCOMPARE(again.states(), (QList<int>{2, 4, 5, 6}));
}

void TestSubtitleGenerator::destructionLeavesNothingRunning_data()
{
    QTest::addColumn<bool>("whileLoading");
    QTest::newRow("transcribing") << false;
    QTest::newRow("loading the model") << true;
}

// Destroys the generator at one of two moments, in the middle of a transcription or of a model
// load, and checks that the shared loader ends the work by itself and serves the next generator.
void TestSubtitleGenerator::destructionLeavesNothingRunning()
{
    QFETCH(bool, whileLoading);
    if (whileLoading)
        QMetaObject::invokeMethod(transcriber(), "holdModelLoad");
    else
        scriptFake(QStringLiteral("hold"));
    auto generator = makeGenerator();
    CallbackLog log;
    request(*generator, log);
    QTRY_VERIFY_WITH_TIMEOUT(whileLoading ? fakeLoadingModel() : fakeHolding(), WaitMs);
    const int tasks = fakeTasks();
    // The spies watch the loader because it outlives the generator. They are set up before the
    // destruction so that a prompt report is not missed.
    QSignalSpy reported(TranscriberLoader::instance(), &TranscriberLoader::transcriptionFailed);
    QSignalSpy loaded(TranscriberLoader::instance(), &TranscriberLoader::modelLoadFinished);
    const int entries = log.entries().size();
    // The log is still alive here, so a callback that came after the destruction would be recorded
    // as a new entry.
    generator.reset();
    // The destruction cancelled the task, or the load ends unheard; no report reaches a handler
    // of the dead generator (AddressSanitizer would see one) nor a callback.
    if (whileLoading) {
        QMetaObject::invokeMethod(transcriber(), "release");
        QVERIFY(loaded.wait(WaitMs));
        // A load that ends without its generator must not lead to a task.
        QCOMPARE(fakeTasks(), tasks);
    } else {
        QVERIFY(reported.wait(WaitMs));
        QCOMPARE(reported.first().first().toString(), QStringLiteral("转录已取消"));
    }
    // Delivers events still in the queue, so a late report has its chance to arrive before the
    // entries are counted.
    QCoreApplication::processEvents();
    QCOMPARE(log.entries().size(), entries);
    QVERIFY(!TranscriberLoader::instance()->isTaskRunning());

    // In the transcribing row the script is still "hold" and would stop the next request as well.
    scriptFake(QStringLiteral("complete"));
    auto next = makeGenerator();
    CallbackLog again;
    request(*next, again);
    QTRY_VERIFY_WITH_TIMEOUT(again.ended(), WaitMs);
    QCOMPARE(again.successes().size(), 1);
}

// One step is 0.05 and y grows downwards, so moving up subtracts. The result is kept within 0 and
// 1: 0.02 - 0.05 = -0.03 becomes 0, and 0.98 + 0.05 = 1.03 becomes 1.
void TestSubtitleGenerator::movesTheSubtitleBlock_data()
{
    QTest::addColumn<float>("from");
    QTest::addColumn<bool>("up");
    QTest::addColumn<float>("to");
    QTest::newRow("up to the top") << 0.02f << true << 0.0f;
    QTest::newRow("down to the bottom") << 0.98f << false << 1.0f;
    QTest::newRow("up one step") << 0.5f << true << 0.45f;
    QTest::newRow("down one step") << 0.5f << false << 0.55f;
}

void TestSubtitleGenerator::movesTheSubtitleBlock()
{
    QFETCH(float, from);
    QFETCH(bool, up);
    QFETCH(float, to);
    m_project->metadata->subtitle.position.y = from;
    auto generator = makeGenerator();
    QSignalSpy moved(generator.get(), &SubtitleGenerator::subtitlePositionChanged);
    generator->adjustSubtitleVerticalPosition(up);
    QCOMPARE(moved.size(), 1);
    QCOMPARE(m_project->metadata->subtitle.position.y, to);
    // Read from disk right after the call, so the move must be saved at once and not only kept in
    // memory.
    const QJsonObject position = projectSubtitle(m_project->projectFile()).value(QStringLiteral("position")).toObject();
    QCOMPARE(float(position.value(QStringLiteral("y")).toDouble()), to);

    // Without metadata there is nothing to move: the call must return quietly and not emit the
    // signal.
    SubtitleGenerator detached(nullptr);
    QSignalSpy notMoved(&detached, &SubtitleGenerator::subtitlePositionChanged);
    detached.adjustSubtitleVerticalPosition(up);
    QCOMPARE(notMoved.size(), 0);
}

// A subtitle file left by an earlier session must be found when the generator is made, with no
// request sent and nothing written back to the project.
void TestSubtitleGenerator::loadsEarlierSubtitlesWithoutSaving()
{
    const QString srt = m_project->assetFolder + QStringLiteral("/out.srt");
    QFile file(srt);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("1\r\n00:00:00,000 --> 00:00:01,000\r\nhello\r\n\r\n");
    file.close();
    m_project->metadata->microphonePath.clear();
    // Saved before the snapshot is taken, so that the cleared path does not itself count as a
    // difference.
    QVERIFY(m_project->metadata->save());
    const QByteArray before = readAll(m_project->projectFile());

    auto generator = makeGenerator();
    QVERIFY(generator->hasSubtitle());
    QCOMPARE(generator->subtitleFilePath(), srt);
    // No recording is left to transcribe, yet the feature stays available because there are
    // subtitles to show.
    QCOMPARE(generator->canGenerateSubtitle(), false);
    QCOMPARE(generator->subtitleFeatureAvailable(), true);
    QCOMPARE(readAll(m_project->projectFile()), before);
}

// The rows cover the fallback to the application's data folder when no folder is set, a folder
// that is set, and type 7, which matches no model and falls back to the Base file name.
void TestSubtitleGenerator::modelFiles_data()
{
    QTest::addColumn<QString>("storage");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expected");
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QTest::newRow("default folder, small") << QString() << 1 << appData + "/models/ggml-small.bin";
    QTest::newRow("set folder, medium") << "/data/models" << 2 << "/data/models/ggml-medium.bin";
    QTest::newRow("unknown type") << "/data/models" << 7 << "/data/models/ggml-base.bin";
}

void TestSubtitleGenerator::modelFiles()
{
    QFETCH(QString, storage);
    QFETCH(int, type);
    QFETCH(QString, expected);
    // File names and the storage path need no project, so the generator is made without metadata.
    SubtitleGenerator generator(nullptr);
    QSignalSpy changed(&generator, &SubtitleGenerator::modelStoragePathChanged);
    generator.setModelStoragePath(storage);
    // Setting the same path again must not emit the signal a second time. The empty path equals
    // the starting value, so that row expects no signal at all.
    generator.setModelStoragePath(storage);
    QCOMPARE(changed.size(), storage.isEmpty() ? 0 : 1);
    QCOMPARE(generator.modelFileName(SubtitleGenerator::WhisperModelType(type)), expected);
}

QTEST_GUILESS_MAIN(TestSubtitleGenerator)
#include "tst_subtitle_generator.moc"
