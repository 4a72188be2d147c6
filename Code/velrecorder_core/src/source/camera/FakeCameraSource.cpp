/*
 * Plays a camera from shared state: an accepted request takes the next script entry or, once the
 * script is empty, schedules the steady picture if there is one, and deliver() turns the entry
 * into a result for the handler. Scripted answers reach the handler before requestRead() returns,
 * steady ones later from the event loop. After stop(), requests are refused.
 */
#include "FakeCameraSource.h"

#include <QTimer>

#include <cerrno>

FakeCameraRead FakeCameraRead::picture(const QByteArray &data, int bytesPerLine, CameraColorRange range)
{
    FakeCameraRead read;
    read.data = data;
    read.bytesPerLine = bytesPerLine;
    read.range = range;
    return read;
}

FakeCameraRead FakeCameraRead::failure(CameraReadStatus status, int errorCode)
{
    FakeCameraRead read;
    read.kind = Failure;
    read.status = status;
    read.errorCode = errorCode;
    return read;
}

FakeCameraRead FakeCameraRead::tick()
{
    FakeCameraRead read;
    read.kind = Tick;
    return read;
}

FakeCameraRead FakeCameraRead::endOfStream()
{
    FakeCameraRead read;
    read.kind = EndOfStream;
    return read;
}

FakeCameraRead FakeCameraRead::refusal(int errorCode)
{
    FakeCameraRead read;
    read.kind = Refusal;
    read.errorCode = errorCode;
    return read;
}

FakeCameraSource::FakeCameraSource(std::shared_ptr<FakeCameraState> state)
    : m_state(std::move(state))
    , m_timerContext(std::make_unique<QObject>())
{
    ++m_state->opens;
}

FakeCameraSource::~FakeCameraSource()
{
    stop();
}

CameraFormatList FakeCameraSource::nativeFormats()
{
    return m_state->formats;
}

bool FakeCameraSource::setFormat(const CameraFormat &format)
{
    if (m_state->refuseFormat)
        return false;
    m_state->chosenFormat = format;
    return true;
}

CameraFormat FakeCameraSource::currentFormat() const
{
    return m_state->chosenFormat;
}

void FakeCameraSource::setReadHandler(ReadHandler handler)
{
    m_handler = std::move(handler);
}

int FakeCameraSource::requestRead()
{
    // A non-zero code tells the caller that no answer will follow; such a request is not counted.
    if (m_stopped || !m_handler)
        return ESHUTDOWN;
    ++m_state->requests;
    m_state->streaming = true;
    if (!m_state->script.isEmpty()) {
        // Taken off the script before delivery, because the handler may call requestRead() again
        // from inside deliver() and must then find the next entry.
        const FakeCameraRead read = m_state->script.takeFirst();
        // A refusal uses up its entry and counts as a request, but the handler is not called.
        if (read.kind == FakeCameraRead::Refusal)
            return read.errorCode;
        deliver(read);
    } else if (m_state->hasSteadyPicture) {
        // The steady picture is read when the timer fires, so a change made during the wait is
        // what gets delivered.
        QTimer::singleShot(m_state->steadyIntervalMs, m_timerContext.get(), [this]() {
            deliver(m_state->steadyPicture);
        });
    }
    return 0;
}

void FakeCameraSource::stop()
{
    // The destructor calls stop() too; this guard keeps the stop count at one per source.
    if (m_stopped)
        return;
    m_stopped = true;
    m_timerContext.reset();
    m_state->streaming = false;
    ++m_state->stops;
}

void FakeCameraSource::deliver(const FakeCameraRead &read)
{
    CameraReadResult result;
    // Declared outside the switch because result.sample points to it until the handler has
    // returned.
    CameraSample sample;
    switch (read.kind) {
    case FakeCameraRead::Picture:
        // Layout and size come from the format set last, not from the script entry, so the
        // scripted bytes have to fit that format.
        sample.pixelFormat = m_state->chosenFormat.pixelFormat;
        sample.size = m_state->chosenFormat.size;
        sample.bytesPerLine = read.bytesPerLine;
        sample.range = read.range;
        sample.data = reinterpret_cast<const uint8_t *>(read.data.constData());
        sample.length = std::size_t(read.data.size());
        result.sample = &sample;
        break;
    case FakeCameraRead::Failure:
        result.status = read.status;
        result.errorCode = read.errorCode;
        break;
    case FakeCameraRead::EndOfStream:
        result.endOfStream = true;
        break;
    case FakeCameraRead::Tick:
    case FakeCameraRead::Refusal:
        break;
    }
    m_handler(result);
}
