/*
 * Keeps decoded frames sorted by pts in a map and recycles their wrappers through a list of free
 * slots. insert() moves a slot from the list to the map, while release() and flush() move it back
 * with its frame still inside. Reads return copies that share the frame, so a consumer's frame
 * outlives its entry.
 */
#include "playback/DecodedFramePool.h"

void DecodedFramePool::resize(uint32_t capacity)
{
    m_capacity = capacity;
    m_free.resize(capacity);
}

bool DecodedFramePool::insert(const FrameWrapper &wrapper)
{
    // A full pool refuses even a pts it already holds.
    if (m_entries.size() >= m_capacity || m_free.empty())
        return false;
    FrameWrapper slot = std::move(m_free.back());
    m_free.pop_back();
    slot = wrapper; // the slot's previous frame loses this owner here
    auto it = m_entries.find(wrapper.pts);
    if (it != m_entries.end()) {
        // The replaced entry's slot returns to the free list, which keeps the total at the
        // capacity.
        m_free.push_back(std::move(it->second));
        it->second = std::move(slot);
    } else {
        m_entries.emplace(wrapper.pts, std::move(slot));
    }
    return true;
}

FrameWrapper DecodedFramePool::front() const
{
    return m_entries.empty() ? FrameWrapper() : m_entries.begin()->second;
}

FrameWrapper DecodedFramePool::at(uint32_t n) const
{
    if (n >= m_entries.size())
        return FrameWrapper();
    auto it = m_entries.begin();
    std::advance(it, n);
    return it->second;
}

void DecodedFramePool::release(int64_t pts)
{
    // An unknown pts is ignored, such as that of a frame flushed by a seek before its consumer
    // released it.
    auto it = m_entries.find(pts);
    if (it == m_entries.end())
        return;
    m_free.push_back(std::move(it->second));
    m_entries.erase(it);
}

void DecodedFramePool::flush()
{
    for (auto &entry : m_entries)
        m_free.push_back(std::move(entry.second));
    m_entries.clear();
}

void DecodedFramePool::clear()
{
    // Slots go as well, so the frames lose this owner now; insert() then refuses until resize()
    // makes new slots.
    m_entries.clear();
    m_free.clear();
}

uint32_t DecodedFramePool::heldFrames() const
{
    uint32_t n = uint32_t(m_entries.size());
    for (const FrameWrapper &slot : m_free) {
        if (slot.frame)
            ++n;
    }
    return n;
}
