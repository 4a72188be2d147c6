// A recording that never stops by itself: 30 fps video and 10 ms audio blocks in real time into
// "<dir>/layer.mp4" and "<dir>/system_audio.m4a". It prints "recording" at the start and
// "encoded" once five seconds of both have gone through the encoders. The crash test kills it.
#include "TestFrames.h"
#include "recording/AudioEncoder.h"
#include "recording/VideoEncoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <cmath>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString dir = app.arguments().value(1);
    const QSize size(640, 360);

    VideoEncoderConfig videoConfig;
    videoConfig.width = size.width();
    videoConfig.height = size.height();
    videoConfig.outputPath = QDir(dir).filePath(QStringLiteral("layer.mp4"));
    videoConfig.useHardware = false;
    VideoEncoder video;
    AudioEncoderConfig audioConfig;
    audioConfig.outputPath = QDir(dir).filePath(QStringLiteral("system_audio.m4a"));
    AudioEncoder audio;
    const AudioFormat format;  // 48 kHz stereo s16
    if (!video.initialize(videoConfig) || !video.start() || !audio.initialize(audioConfig, format) || !audio.start())
        return 1;

    auto pool = FrameBufferPool::create(8);
    QElapsedTimer clock;
    clock.start();
    qint64 framesPushed = 0, samplesPushed = 0;
    bool announced = false;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        while (framesPushed * 1000 / 30 <= now) {
            if (auto buffer = pool->acquire(FrameData::TextureFormat_BGRA8, size)) {
                TestFrames::paint(buffer.get(), int(framesPushed));
                CpuFrameData frame(std::move(buffer));
                video.pushFrame(&frame, framesPushed * 1000 / 30);
            }
            ++framesPushed;
        }
        while (samplesPushed * 1000 / 48000 <= now) {
            AudioData block;
            block.format = format;
            block.frameCount = 480;
            block.data.resize(480 * 4);
            auto *samples = reinterpret_cast<int16_t *>(block.data.data());
            for (int i = 0; i < 480; ++i)
                samples[2 * i] = samples[2 * i + 1] =
                    int16_t(8000 * std::sin(2 * M_PI * 440.0 * double(samplesPushed + i) / 48000.0));
            audio.pushAudio(block, now);
            samplesPushed += 480;
        }
        // AAC frames hold 1024 samples.
        if (!announced && video.framesEncoded() >= 5 * 30 && audio.framesEncoded() * 1024 >= 5 * 48000) {
            announced = true;
            std::printf("encoded\n");
            std::fflush(stdout);
        }
    });
    tick.start(5);
    std::printf("recording\n");
    std::fflush(stdout);
    return app.exec();
}
