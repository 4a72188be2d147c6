#pragma once

#include "mousetrack/PointerSource.h"
#include "velrecorder_core_global.h"

#include <QMutex>

#include <memory>

// A pointer without a window system, moved and clicked by a test. Every source opened from one
// script (the platform keeps it) reads the same pointer; a press or release is reported once,
// by the next poll of any of them, in the order it was made.
class VELRECORDER_CORE_EXPORT NullPointerSource : public MouseTrack::PointerSource
{
public:
    NullPointerSource();
    // Another source of the same pointer.
    std::unique_ptr<NullPointerSource> share() const;

    void moveTo(const QPoint &nativePosition);
    void setCursorType(uint8_t cursorType);
    // `button` is a MouseTrack::MouseButton bit.
    void press(uint8_t button);
    void release(uint8_t button);

    MouseTrack::PointerSample poll() override;

private:
    struct Pointer
    {
        QMutex mutex;
        MouseTrack::PointerSample now;
    };
    explicit NullPointerSource(std::shared_ptr<Pointer> pointer);
    void setButton(uint8_t button, bool pressed);

    std::shared_ptr<Pointer> m_pointer;
};
