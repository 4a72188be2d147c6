#pragma once

class QQmlEngine;

// Keeps NaroTheme.layerEnable of an engine in step with the compositing manager: shadows and
// their transparent margins only while one runs. Where the window system cannot be watched the
// theme keeps its own value.
namespace ThemeLayerSync {

void attach(QQmlEngine *engine);

} // namespace ThemeLayerSync
