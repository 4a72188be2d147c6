/*
 * Draws the subtitle text for a given time through the compositor, from a published copy of the
 * list rather than the list itself. reloadSubtitleConfig is the way in: it stores the settings,
 * readies the compositor's text rendering with a font and creates or updates the layout. Until it
 * has succeeded once, renderSubtitleAt draws nothing, as there is no layout. The layout measures
 * text through the compositor, so the two are connected again whenever either is replaced.
 */
#include "SubtitleRenderer.h"

#include "GPUCompositor.h"
#include "SubtitleDrawParams.h"
#include "SubtitleTrack.h"
#include "subtitles/SubtitleLayoutManager.h"
#include "subtitles/SubtitleListModel.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const char kBuiltInFont[] = ":/velrecorder_core/src/resources/fonts/NotoSans-Bold.ttf";

std::array<float, 4> toFloats(const QColor &c)
{
    return {float(c.redF()), float(c.greenF()), float(c.blueF()), float(c.alphaF())};
}

} // namespace

// An empty track and default parameters exist from the start, so track() and lastParams() can be
// used before a list is attached or anything is drawn.
SubtitleRenderer::SubtitleRenderer()
    : m_track(SubtitleTrack::fromList(nullptr))
    , m_lastParams(std::make_unique<SubtitleDrawParams>())
{
}

void SubtitleRenderer::attachList(SubtitleListModel *list)
{
    m_list = list;
    publishList();
}

// Builds a fresh copy and swaps the pointer atomically. A frame being drawn holds its own
// reference to the earlier copy, so that copy lives until the frame is done with it.
void SubtitleRenderer::publishList()
{
    std::atomic_store(&m_track, SubtitleTrack::fromList(m_list));
}

SubtitleRenderer::~SubtitleRenderer() = default;

const SubtitleDrawParams &SubtitleRenderer::lastParams() const
{
    return *m_lastParams;
}

QString SubtitleRenderer::extractBuiltInFont()
{
    QFile resource(QString::fromLatin1(kBuiltInFont));
    if (!resource.exists()) {
        qDebug() << "[Compositor] 使用系统默认字体";
        return {};
    }
    // A per-user folder: a font file planted by someone else in a shared /tmp is never loaded.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("orvane_NotoSans-Bold.ttf"));
    // The file is complete when it has the resource's size; anything else is written again.
    if (QFileInfo(path).size() == resource.size()) {
        qDebug() << "[Compositor] 使用已提取的内置字体:" << path;
        return path;
    }
    if (!resource.open(QIODevice::ReadOnly)) {
        qWarning() << "[Compositor] 无法读取内置字体";
        return {};
    }
    // QSaveFile writes to a temporary file and renames it on commit, so an interrupted write does
    // not leave a partial font under the final name.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        qWarning() << "[Compositor] 无法创建字体文件:" << path;
        return {};
    }
    const QByteArray bytes = resource.readAll();
    if (bytes.isEmpty() || out.write(bytes) != bytes.size() || !out.commit()) {
        qWarning() << "[Compositor] 无法读取内置字体";
        out.cancelWriting();
        return {};
    }
    qDebug() << "[Compositor] 内置字体已提取:" << path;
    return path;
}

// Without a layout only the pointer is stored; the measure is installed later, when the layout is
// created.
void SubtitleRenderer::setCompositor(GPUCompositor *compositor)
{
    m_compositor = compositor;
    if (!m_layout)
        return;
    if (compositor)
        installMeasure();
    else
        m_layout->setMeasureFunction({});
}

// Needs both the layout and the compositor. The lambda captures the compositor pointer itself, not
// this object, so a later change of m_compositor has no effect on it until this runs again.
void SubtitleRenderer::installMeasure()
{
    GPUCompositor *compositor = m_compositor;
    m_layout->setMeasureFunction([compositor](const QString &text, const QString &family, float size, bool bold,
                                              bool italic, float maxWidth) {
        return compositor->measureSubtitleTextSize(text, family, size, bold, italic, maxWidth);
    });
}

bool SubtitleRenderer::initSubtitleRenderer()
{
    if (!m_compositor) {
        qWarning() << "[Compositor] GPU 未初始化，无法初始化字幕渲染器";
        return false;
    }
    QString fontPath = m_config.style.fontPath;
    // A font named by the settings is used as it is. Otherwise the extracted file is written into
    // the config along with its family and bold weight, so that layout and drawing ask for the
    // same face. If extraction fails, initSubtitle gets the empty path.
    if (fontPath.isEmpty()) {
        fontPath = extractBuiltInFont();
        if (!fontPath.isEmpty()) {
            m_config.style.fontPath = fontPath;
            m_config.style.fontFamily = QStringLiteral("Noto Sans");
            m_config.style.bold = true;
        }
    }
    if (!m_compositor->initSubtitle(fontPath)) {
        qWarning() << "[Compositor] 字幕渲染器初始化失败";
        return false;
    }
    m_ready = true;
    qDebug() << "[Compositor] 字幕渲染器就绪";
    // On the first reload there is no layout yet, and reloadSubtitleConfig connects it after
    // creating it. After release() the layout is still there, so it is given its measure and
    // canvas size again here.
    if (m_layout) {
        installMeasure();
        qDebug() << "[Compositor] 字幕度量已设置";
        const QSize canvas = m_compositor->canvasSize();
        if (!canvas.isEmpty()) {
            m_layout->setCanvasSize(canvas);
            qDebug() << "[Compositor] 字幕画布已同步至 GPU 输出尺寸:" << canvas;
        }
    }
    return true;
}

bool SubtitleRenderer::reloadSubtitleConfig(const SubtitleSettings &settings, const QSize &composerCanvas)
{
    // A font extracted earlier stays in use when the project names none.
    const QString extracted = m_config.style.fontPath;
    m_config = settings;
    // Before the renderer is ready the path stays empty, which is what makes initSubtitleRenderer
    // extract the built-in font and set its family and weight.
    if (m_config.style.fontPath.isEmpty() && m_ready)
        m_config.style.fontPath = extracted;
    if (!m_config.enabled) {
        qDebug() << "[Compositor] 字幕未启用";
        return false;
    }
    // Must come before the style is handed to the layout, since initialization may change the font
    // in m_config.
    if (!m_ready && !initSubtitleRenderer()) {
        qWarning() << "[Compositor] 字幕渲染器初始化失败";
        return false;
    }
    if (m_layout) {
        m_layout->setStyle(m_config.style);
        m_layout->setPosition(m_config.position);
    } else {
        m_layout = std::make_unique<SubtitleLayoutManager>();
        QSize canvas = m_compositor ? m_compositor->canvasSize() : QSize();
        if (canvas.width() <= 0 || canvas.height() <= 0)
            canvas = composerCanvas;
        m_layout->setCanvasSize(canvas);
        m_layout->setStyle(m_config.style);
        m_layout->setPosition(m_config.position);
        if (m_compositor)
            installMeasure();
        qDebug() << "[Compositor] 字幕布局管理器已创建";
    }
    qDebug() << "[Compositor] 字幕配置已重载";
    return true;
}

// Early returns leave lastParams() at the previous draw, so it does not tell whether this time had
// a subtitle.
void SubtitleRenderer::renderSubtitleAt(qint64 timeMs)
{
    if (!m_compositor || !m_compositor->isSubtitleInitialized() || !m_layout)
        return;
    const QString text = track()->textAt(timeMs);
    if (text.isEmpty())
        return;
    // The layout answers with the box for this text under its current canvas, style and position,
    // so those must be set beforehand.
    const SubtitleRect rect = m_layout->setSubtitleText(text);
    const SubtitleStyle &style = m_config.style;
    SubtitleDrawParams &p = *m_lastParams;
    p = SubtitleDrawParams();
    p.text = text;
    p.x = rect.x;
    p.y = rect.y;
    p.width = rect.width;
    p.height = rect.height;
    p.fontFamily = style.fontFamily;
    p.fontSize = style.fontSize;
    p.bold = style.bold;
    p.italic = style.italic;
    p.textColor = toFloats(style.textColor);
    p.outlineColor = toFloats(style.outlineColor);
    p.outlineWidth = style.outlineWidth;
    p.showBackground = style.showBackground;
    p.backgroundColor = toFloats(style.backgroundColor);
    p.backgroundPadding = style.backgroundPadding;
    p.backgroundCornerRadius = style.backgroundCornerRadius;
    p.alignment = style.alignment;
    m_compositor->renderSubtitle(p);
}

// Stops neither the layout nor the compositor link: both are kept, and the next enabled reload
// initializes the text rendering again. Detaching the list publishes a track built from no list.
void SubtitleRenderer::release()
{
    m_ready = false;
    attachList(nullptr);
}
