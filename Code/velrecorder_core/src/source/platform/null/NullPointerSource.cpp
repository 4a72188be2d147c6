/*
 * Simulates a pointer as one sample shared by all sources made through share(). Moves, cursor
 * changes and button calls edit that sample, and poll() returns a copy of it. A mutex stored
 * beside the sample lets one thread drive the pointer while another polls.
 */
#include "platform/null/NullPointerSource.h"

NullPointerSource::NullPointerSource()
    : NullPointerSource(std::make_shared<Pointer>())
{
}

NullPointerSource::NullPointerSource(std::shared_ptr<Pointer> pointer)
    : m_pointer(std::move(pointer))
{
    // share() also comes through here, with a sample that other sources may be using, so the lock
    // is needed even in a constructor.
    QMutexLocker locker(&m_pointer->mutex);
    m_pointer->now.valid = true;
}

std::unique_ptr<NullPointerSource> NullPointerSource::share() const
{
    return std::unique_ptr<NullPointerSource>(new NullPointerSource(m_pointer));
}

void NullPointerSource::moveTo(const QPoint &nativePosition)
{
    QMutexLocker locker(&m_pointer->mutex);
    m_pointer->now.nativePosition = nativePosition;
}

void NullPointerSource::setCursorType(uint8_t cursorType)
{
    QMutexLocker locker(&m_pointer->mutex);
    m_pointer->now.cursorType = cursorType;
}

void NullPointerSource::press(uint8_t button)
{
    setButton(button, true);
}

void NullPointerSource::release(uint8_t button)
{
    setButton(button, false);
}

void NullPointerSource::setButton(uint8_t button, bool pressed)
{
    QMutexLocker locker(&m_pointer->mutex);
    MouseTrack::PointerSample &now = m_pointer->now;
    // Pressing a button that is already down adds no transition. A press and release between two
    // polls leaves the button bits unchanged but records both transitions, so a quick click is not
    // lost.
    if (bool(now.buttons & button) == pressed)
        return;
    now.buttons = pressed ? uint8_t(now.buttons | button) : uint8_t(now.buttons & ~button);
    now.transitions.append({button, pressed});
}

MouseTrack::PointerSample NullPointerSource::poll()
{
    QMutexLocker locker(&m_pointer->mutex);
    MouseTrack::PointerSample sample = m_pointer->now;
    // Only the transitions are consumed; position, held buttons and cursor type carry over to the
    // next poll.
    m_pointer->now.transitions.clear();
    return sample;
}
