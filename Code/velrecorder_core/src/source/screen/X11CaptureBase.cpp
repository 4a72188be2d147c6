#include "X11CaptureBase.h"

#include "CaptureExclusionRegistry.h"
#include "frames/CpuFrameData.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11ExclusionScene.h"
#include "platform/x11/X11ScreenGeometry.h"

#include <QDateTime>
#include <QDebug>
#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

X11CaptureBase::X11CaptureBase(QObject *parent)
    : ScreenCapture(parent)
    , m_pool(FrameBufferPool::create(kPoolCapacity))
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::screenAdded, this, &X11CaptureBase::refreshScreen);
        connect(app, &QGuiApplication::screenRemoved, this, &X11CaptureBase::refreshScreen);
    }
}

X11CaptureBase::~X11CaptureBase()
{
    // A back-end's own destructor stops it; this is for one that did not, before its parts go.
    m_ticks.stop();
}

bool X11CaptureBase::openConnection(const QString &logPrefix)
{
    QString error;
    if (!m_connection)
        m_connection = X11Connection::open(&error);
    if (!m_connection) {
        qWarning().noquote() << logPrefix << error;
        emit captureFailed(error);
        return false;
    }
    return true;
}

bool X11CaptureBase::openForScreen(int screenIndex, const QRect &region, const QString &layerId, const QString &logPrefix)
{
    setScreenIndex(screenIndex);
    m_region = region;
    setLayerId(layerId);
    if (!openConnection(logPrefix))
        return false;
    const int count = QGuiApplication::screens().size();
    if (screenIndex < 0 || screenIndex >= count) {
        qWarning() << "屏幕索引越界:" << screenIndex << "总屏幕数:" << count;
        emit captureFailed(QStringLiteral("无法找到目标屏幕"));
        return false;
    }
    refreshScreen();
    return true;
}

void X11CaptureBase::refreshScreen()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    const int index = screenIndex();
    QScreen *screen = index >= 0 && index < screens.size() ? screens.at(index) : nullptr;
    if (m_watchedScreen != screen) {
        // A mode change or a move of the screen changes what the next frame reads.
        QObject::disconnect(m_screenWatch);
        if (screen)
            m_screenWatch = connect(screen, &QScreen::geometryChanged, this, &X11CaptureBase::refreshScreen);
        m_watchedScreen = screen;
    }
    ScreenCopy copy;
    if (screen) {
        copy.present = true;
        copy.name = screen->name();
        copy.geometry = screen->geometry();
        copy.ratio = screen->devicePixelRatio();
    }
    {
        QMutexLocker lock(&m_screenMutex);
        m_screen = copy;
    }
    m_screenStale = true;
}

void X11CaptureBase::beginTimer()
{
    m_capturing = true;
    m_failureReported = false;
    m_tickPending = false;
    m_tickNs = 0;
    const qint64 periodNs = 1000000000LL / captureFps();
    m_periodNs = periodNs;
    // A late tick is a lost or mistimed frame, whatever else the machine is busy with.
    m_ticks.setRealtimePreferred(true);
    m_ticks.start(
        periodNs,
        [this, periodNs](qint64 tickNs) {
            if (deliversOnCaptureThread()) {
                onTick(tickNs);
                return;
            }
            // Frames for this object's thread are taken there too, so that they show the
            // screen as it is when they arrive; a tick still waiting there takes this one's place.
            if (m_tickPending.exchange(true))
                return;
            QMetaObject::invokeMethod(
                this,
                [this, periodNs] {
                    m_tickPending = false;
                    // A tick that waited here does not crowd the one after it.
                    const qint64 now = TickThread::nowNs();
                    if (m_tickNs > 0 && now - m_tickNs < periodNs - 1000000)
                        return;
                    onTick(now);
                },
                Qt::QueuedConnection);
        },
        "velrec-capture");
}

void X11CaptureBase::stop()
{
    if (!m_capturing)
        return;
    closeCapture();
    emit captureStopped();
}

void X11CaptureBase::closeCapture()
{
    m_capturing = false;
    // Nothing below may be released while a tick still reads into it.
    m_ticks.stop();
    if (m_counts.ticks > 0)
        qDebug().noquote() << "[X11] 捕获结束" << (m_ticks.isRealtime() ? "实时优先级" : "普通优先级") << "tick:" << m_counts.ticks << "帧:" << m_counts.frames << "漏掉的 tick:"
                           << m_counts.missedTicks << "最长间隔:" << m_counts.longestGapNs / 1000000 << "ms 缓冲用尽:"
                           << m_dropped.load();
    m_counts = {};
    m_tickNs = 0;
    releaseCapture();
    if (m_scratch && m_connection)
        xcb_free_pixmap(m_connection->get(), m_scratch);
    m_scratch = 0;
    m_scratchSize = QSize();
    m_scene.reset();
    m_previousFrame.reset();
    // A new start opens a fresh connection, so nothing of this capture's leaks into it.
    m_connection.reset();
}

void X11CaptureBase::onTick(qint64 tickNs)
{
    if (!m_capturing)
        return;
    if (m_tickNs > 0 && m_periodNs > 0) {
        const qint64 gap = tickNs - m_tickNs;
        m_counts.longestGapNs = qMax(m_counts.longestGapNs, gap);
        m_counts.missedTicks += qMax<qint64>(0, (gap + m_periodNs / 2) / m_periodNs - 1);
    }
    ++m_counts.ticks;
    m_tickNs = tickNs;
    m_tickWallMs = QDateTime::currentMSecsSinceEpoch();
    if (!hasFrameReceivers())
        return;
    if (m_connection && m_connection->hasError()) {
        reportRuntimeFailure(QStringLiteral("X 服务器连接中断"));
        return;
    }
    for (int read = 0; read < kReadsPerTick; ++read) {
        m_readAgain = false;
        m_rereading = read > 0;
        captureOnce();
        if (!m_readAgain || !m_capturing)
            break;
    }
    m_rereading = false;
    m_movedFrom = QRegion();
}

void X11CaptureBase::readAgainAtOnce()
{
    m_readAgain = true;
    if (m_scene)
        m_movedFrom += m_scene->excludedArea();
}

bool X11CaptureBase::currentSource(QRect *source, QRect *geometry)
{
    ScreenCopy screen;
    {
        QMutexLocker lock(&m_screenMutex);
        screen = m_screen;
    }
    if (!screen.present)
        return false;
    if (m_screenStale.exchange(false) || !m_screenPhysical.isValid())
        m_screenPhysical = X11ScreenGeometry::physicalRect(m_connection->get(), m_connection->root(), screen.name,
                                                           screen.geometry, screen.ratio);
    *source = X11ScreenGeometry::sourceRect(m_screenPhysical, m_region);
    *geometry = m_region.isEmpty() ? screen.geometry : m_region;
    return source->isValid();
}

std::shared_ptr<FrameBuffer> X11CaptureBase::takePixels(const uint8_t *pixels, int stride, const QSize &size, bool forceOpaque)
{
    std::shared_ptr<FrameBuffer> buffer = m_pool->acquire(FrameData::TextureFormat_BGRA8, size);
    if (!buffer) {
        ++m_dropped;
        return nullptr;
    }
    const int rowBytes = size.width() * 4;
#ifdef __SSE2__
    const bool aligned = (reinterpret_cast<quintptr>(buffer->data(0)) & 15) == 0 && buffer->stride(0) % 16 == 0;
#endif
    for (int y = 0; y < size.height(); ++y) {
        const uint8_t *src = pixels + std::size_t(y) * stride;
        uint8_t *dst = buffer->data(0) + std::size_t(y) * buffer->stride(0);
        if (!forceOpaque) {
            std::memcpy(dst, src, rowBytes);
            continue;
        }
        int x = 0;
#ifdef __SSE2__
        // The X server leaves the padding byte of depth-24 pixels undefined; four at a time.
        // Where rows are 16-byte aligned the stores bypass the cache: a whole frame does not
        // fit in it, and reading the old contents before overwriting them would cost as much
        // memory traffic as the copy itself.
        const __m128i opaque = _mm_set1_epi32(int(0xff000000u));
        if (aligned) {
            for (; x + 4 <= size.width(); x += 4) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + x * 4));
                _mm_stream_si128(reinterpret_cast<__m128i *>(dst + x * 4), _mm_or_si128(v, opaque));
            }
        } else {
            for (; x + 4 <= size.width(); x += 4) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + x * 4));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + x * 4), _mm_or_si128(v, opaque));
            }
        }
#endif
        const uint32_t *s = reinterpret_cast<const uint32_t *>(src);
        uint32_t *d = reinterpret_cast<uint32_t *>(dst);
        for (; x < size.width(); ++x)
            d[x] = s[x] | 0xff000000u;
    }
#ifdef __SSE2__
    // Streaming stores are weakly ordered: they must land before another thread reads the frame.
    _mm_sfence();
#endif
    return buffer;
}

QRegion X11CaptureBase::excludedArea(const QRect &source)
{
    QList<quint32> shownBefore;
    const QList<quint32> ids = CaptureExclusionRegistry::switchedOff()
        ? QList<quint32>()
        : CaptureExclusionRegistry::instance().windowIds(&shownBefore);
    // The windows are redirected only once something is to be left out: a redirected window
    // costs the server a second copy of everything it draws.
    if (!m_scene && ids.isEmpty())
        return {};
    if (!m_scene)
        m_scene = std::make_unique<X11ExclusionScene>(m_connection.get());
    m_scene->update(ids, shownBefore);
    // Right after a window moved, what lay beneath where it stood may not be repainted yet: a
    // read made again at once leaves both places out.
    QRegion area = m_scene->excludedArea();
    if (m_rereading)
        area += m_movedFrom;
    return area & source;
}

bool X11CaptureBase::exclusionSettling() const
{
    return m_scene && m_scene->settling();
}

X11CaptureBase::BeneathReads X11CaptureBase::sendBeneathReads(const QRect &source, const QRegion &area)
{
    BeneathReads reads = sendReadsUnder(source, area);
    // The excluded windows were found before the frame's pixels were asked for; one that
    // moved in between (a busy machine can hold this thread up for long) would show there.
    if (m_scene)
        reads.places = m_scene->sendPlaceCheck();
    return reads;
}

X11CaptureBase::BeneathReads X11CaptureBase::sendReadsUnder(const QRect &source, const QRegion &area)
{
    BeneathReads reads;
    reads.source = source;
    if (area.isEmpty() || !m_scene)
        return reads;
    const QRegion uncovered = m_scene->uncovered(area);
    reads.unknown = uncovered.translated(-source.topLeft());
    reads.shownBefore = m_scene->shownBeforeArea().translated(-source.topLeft());
    const QRegion known = area - uncovered;
    if (known.isEmpty())
        return reads;
    xcb_connection_t *c = m_connection->get();
    if (m_scratchSize != source.size()) {
        if (m_scratch)
            xcb_free_pixmap(c, m_scratch);
        m_scratch = xcb_generate_id(c);
        xcb_create_pixmap(c, m_connection->screen()->root_depth, m_scratch, m_connection->root(), uint16_t(source.width()),
                          uint16_t(source.height()));
        m_scratchSize = source.size();
    }
    m_scene->paint(m_scratch, source.topLeft(), known);
    for (const QRect &rect : known) {
        const QRect inFrame = rect.translated(-source.topLeft());
        reads.reads.push_back(xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_scratch, int16_t(inFrame.x()),
                                            int16_t(inFrame.y()), uint16_t(inFrame.width()), uint16_t(inFrame.height()),
                                            ~0u));
        reads.rects.push_back(inFrame);
    }
    return reads;
}

bool X11CaptureBase::applyBeneathReads(BeneathReads &reads, FrameBuffer *buffer)
{
    const bool held = !m_scene || m_scene->placesHeld(reads.places);
    if (!held) {
        buffer = nullptr;
        readAgainAtOnce();
    }
    xcb_connection_t *c = m_connection->get();
    for (std::size_t i = 0; i < reads.reads.size(); ++i) {
        const QRect &rect = reads.rects[i];
        xcb_get_image_reply_t *reply = xcb_get_image_reply(c, reads.reads[i], nullptr);
        const int rowBytes = rect.width() * 4;
        if (!buffer) {
            std::free(reply);
            continue;
        }
        if (!reply || xcb_get_image_data_length(reply) < rowBytes * rect.height()) {
            reads.unknown += rect;
            std::free(reply);
            continue;
        }
        const uint8_t *data = xcb_get_image_data(reply);
        for (int y = 0; y < rect.height(); ++y) {
            const auto *src = reinterpret_cast<const uint32_t *>(data + std::size_t(y) * rowBytes);
            auto *dst = reinterpret_cast<uint32_t *>(buffer->data(0) + std::size_t(rect.y() + y) * buffer->stride(0)) + rect.x();
            for (int x = 0; x < rect.width(); ++x)
                dst[x] = src[x] | 0xff000000u;
        }
        std::free(reply);
    }
    if (!buffer || reads.unknown.isEmpty())
        return held;
    const std::shared_ptr<const FrameBuffer> previous = m_previousFrame;
    const QRegion fromPrevious = previous && previous->size() == buffer->size() ? reads.unknown - reads.shownBefore : QRegion();
    // Without an earlier picture of the place (the first frame, or the window showed there).
    paintBlack(*buffer, reads.unknown - fromPrevious);
    for (const QRect &rect : fromPrevious) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            std::memcpy(buffer->data(0) + std::size_t(y) * buffer->stride(0) + std::size_t(rect.x()) * 4,
                        previous->constData(0) + std::size_t(y) * previous->stride(0) + std::size_t(rect.x()) * 4,
                        std::size_t(rect.width()) * 4);
        }
    }
    return true;
}

void X11CaptureBase::drainEvents()
{
    // Errors of requests nobody checks (a window gone between two requests) end up here.
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection->get())) {
        if (m_scene)
            m_scene->handleEvent(event);
        std::free(event);
    }
}

void X11CaptureBase::paintBlack(FrameBuffer &buffer, const QRegion &frameArea)
{
    for (const QRect &area : frameArea) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            uint32_t *row = reinterpret_cast<uint32_t *>(buffer.data(0) + std::size_t(y) * buffer.stride(0));
            std::fill(row + area.left(), row + area.left() + area.width(), 0xff000000u);
        }
    }
}

void X11CaptureBase::emitFrame(std::shared_ptr<const FrameBuffer> buffer, const QRect &geometry)
{
    // No parent: the receiver owns the frame, and a frame it keeps must survive this back-end
    // being replaced or deleted.
    if (m_keepPrevious)
        m_previousFrame = buffer;
    auto *frame = new CpuFrameData(std::move(buffer));
    frame->setGeometry(geometry);
    // The moment the pixels were asked for: ticks are at least one interval apart, so frames are too.
    frame->setTimestampMs(m_tickWallMs);
    frame->setCaptureTimeNs(m_tickNs);
    frame->setSourceType(FrameData::SourceType_Screen);
    frame->setLayerId(layerId());
    frame->setTextureFormat(FrameData::TextureFormat_BGRA8);
    ++m_counts.frames;
    emit frameCaptured(frame);
}

void X11CaptureBase::reportRuntimeFailure(const QString &reason)
{
    // One report per start: the owner replaces this back-end at the first one.
    if (m_failureReported.exchange(true))
        return;
    QMetaObject::invokeMethod(this, [this, reason] { emit captureFailed(reason); }, Qt::QueuedConnection);
}
