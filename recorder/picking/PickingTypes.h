#pragma once

class QQmlEngine;

// Registers the picking screens' native types (HolderWindow in "Orvane.Window" 1.0,
// PixmapDisplay in "Orvane.Control" 1.0) and publishes gCursorWindowRect to the engine's root
// context; call before the root QML file is loaded.
void registerPickingTypes(QQmlEngine &engine);
