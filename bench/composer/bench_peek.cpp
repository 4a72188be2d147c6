// Random access into a recorded layer: PeekVideoDecoder against FFmpeg's command line asked for
// the same frames ("ffmpeg -ss T -i layer.mp4 -frames:v 1 -f null -"), on a generated 60 s
// 1080p30 video with a key frame every 30 frames.
#include "FfmpegTool.h"
#include "ProjectFixture.h"

#include "playback/PeekVideoDecoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const size_t i = std::min(values.size() - 1, size_t(p * (values.size() - 1) + 0.5));
    return values[i];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    VelRecTest::ProjectFixtureOptions o;
    o.durationMs = 60000;
    o.screenSize = QSize(1920, 1080);
    // At 30 fps a GOP of 30 means one key frame per second, so a random time can lie up to 29
    // frames past the one decoding has to start from.
    o.fps = 30;
    o.gop = 30;
    const QString video = dir.filePath(QStringLiteral("layer.mp4"));
    QString error;
    std::printf("generating %s ...\n", "60 s 1080p30 GOP 30");
    std::fflush(stdout);
    if (!VelRecTest::generateScreenVideo(video, o, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }

    // The fixed seed repeats the same times on every run with the same standard library, which
    // keeps results comparable.
    std::mt19937 random(20261217);
    // The last 100 ms, three frames at 30 fps, are left out so that no time falls at the very end
    // of the video.
    std::uniform_int_distribution<int64_t> pick(0, o.durationMs - 100);
    std::vector<int64_t> times(100);
    for (int64_t &t : times)
        t = pick(random);

    QElapsedTimer timer;
    // Peek times of one decoder over all the times; false when a time gives no frame.
    auto peekAll = [&](PeekVideoDecoder &decoder, std::vector<double> *out) {
        for (int64_t t : times) {
            timer.start();
            const FrameWrapper frame = decoder.peek(t);
            out->push_back(timer.nsecsElapsed() / 1e6);
            if (frame.isEmpty()) {
                std::fprintf(stderr, "no frame at %lld ms\n", static_cast<long long>(t));
                return false;
            }
        }
        return true;
    };

    PeekVideoDecoder decoder;
    std::vector<double> ours;
    // init() runs before the first timed peek, so opening the file is not part of these figures.
    if (!decoder.init({ video, false, nullptr }) || !peekAll(decoder, &ours))
        return 1;
    PeekVideoDecoder hardwareDecoder;
    std::vector<double> hardware;
    if (!hardwareDecoder.init({ video, true, nullptr }))
        return 1;
    // With decode kind 0 the peeks are skipped and the vector stays empty, which the report below
    // relies on.
    if (hardwareDecoder.decodeKind() != 0 && !peekAll(hardwareDecoder, &hardware))
        return 1;

    std::vector<double> peer;
    for (int64_t t : times) {
        timer.start();
        // Placed before -i, -ss seeks in the input instead of decoding up to the time. It takes
        // seconds: 12345 ms becomes "12.345". Each measurement covers a complete run, opening the
        // file included.
        if (!VelRecTest::runFfmpeg({ QStringLiteral("-ss"), QString::number(t / 1000.0, 'f', 3), QStringLiteral("-i"),
                                     video, QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
                                     QStringLiteral("null"), QStringLiteral("-") },
                                   &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        peer.push_back(timer.nsecsElapsed() / 1e6);
    }

    const double oursP50 = percentile(ours, 0.5);
    const double peerP50 = percentile(peer, 0.5);
    std::printf("peek (ours)   p50 %.2f ms  p95 %.2f ms  (100 random times)\n", oursP50, percentile(ours, 0.95));
    if (hardware.empty())
        std::printf("peek (VAAPI)  no hardware decoder\n");
    else
        std::printf("peek (VAAPI)  p50 %.2f ms  p95 %.2f ms  (same times)\n", percentile(hardware, 0.5),
                    percentile(hardware, 0.95));
    std::printf("ffmpeg -ss    p50 %.2f ms  p95 %.2f ms  (same times)\n", peerP50, percentile(peer, 0.95));
    std::printf("ratio %.3f (peek p50 ours/ffmpeg)\n", oursP50 / peerP50);
    return 0;
}
