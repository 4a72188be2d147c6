#pragma once

#include "project/SubtitleSettings.h"
#include "velrecorder_core_global.h"

#include <QSize>
#include <QString>

#include <memory>

class GPUCompositor;
class SubtitleLayoutManager;
class SubtitleListModel;
class SubtitleTrack;
struct SubtitleDrawParams;

// The composer's subtitle burn-in: prepares the compositor's text rendering with the built-in
// font, keeps a layout manager in step with canvas, style and position, and draws the entry
// shown at a frame's time. Lives on the composing thread with its composer.
class VELRECORDER_CORE_EXPORT SubtitleRenderer
{
public:
    SubtitleRenderer();
    ~SubtitleRenderer();

    // The text measure follows the compositor, so none is left pointing at a replaced one.
    void setCompositor(GPUCompositor *compositor);
    // Not owned; may be null. Called on the list's thread, which also republishes its entries
    // after each edit: frames are drawn from the copy published last.
    void attachList(SubtitleListModel *list);
    void publishList();
    SubtitleListModel *list() const { return m_list; }
    // The copy drawn from; never null.
    std::shared_ptr<const SubtitleTrack> track() const { return std::atomic_load(&m_track); }
    SubtitleSettings &config() { return m_config; }

    bool initSubtitleRenderer();
    // Takes the project's settings; composerCanvas is used when the compositor has no size.
    bool reloadSubtitleConfig(const SubtitleSettings &settings, const QSize &composerCanvas);
    void renderSubtitleAt(qint64 timeMs);
    void release();

    bool isReady() const { return m_ready; }
    SubtitleLayoutManager *layoutManager() const { return m_layout.get(); }
    // The parameters the last renderSubtitleAt handed to the compositor.
    const SubtitleDrawParams &lastParams() const;

    // The built-in font copied to a per-user folder; empty when there is none.
    static QString extractBuiltInFont();

private:
    void installMeasure();

    GPUCompositor *m_compositor = nullptr;
    SubtitleListModel *m_list = nullptr;
    std::shared_ptr<const SubtitleTrack> m_track; // read and swapped atomically
    SubtitleSettings m_config;
    std::unique_ptr<SubtitleLayoutManager> m_layout;
    std::unique_ptr<SubtitleDrawParams> m_lastParams;
    bool m_ready = false;
};
