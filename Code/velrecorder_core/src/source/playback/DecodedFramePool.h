#pragma once

#include "playback/FrameWrapper.h"
#include "velrecorder_core_global.h"

#include <cstdint>
#include <map>
#include <vector>

// The bounded, pts-ordered queue of decoded frames between a decode thread and its consumer.
// Entries plus free slots always equal the capacity, so at most `capacity` decoded frames are
// held; a released frame lives on in its slot until the slot is reused. Not locked: every call
// is made under the owning decoder's lock.
class VELRECORDER_CORE_EXPORT DecodedFramePool
{
public:
    void resize(uint32_t capacity);
    // Dropped (false) when full; an equal pts replaces the entry.
    bool insert(const FrameWrapper &wrapper);
    FrameWrapper front() const;
    FrameWrapper at(uint32_t n) const;
    void release(int64_t pts);
    void flush();
    void clear();

    uint32_t size() const { return uint32_t(m_entries.size()); }
    uint32_t capacity() const { return m_capacity; }
    bool isFull() const { return m_entries.size() >= m_capacity; }
    // Decoded frames still owned by the pool (entries and not yet reused slots).
    uint32_t heldFrames() const;

private:
    uint32_t m_capacity = 0;
    std::map<int64_t, FrameWrapper> m_entries;
    std::vector<FrameWrapper> m_free;
};
