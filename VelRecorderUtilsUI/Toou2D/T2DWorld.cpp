/*
 * Carries the theme roots and the start-up theme name from QML to the engine's TThemeManager.
 * Before the component is complete the setters only store and signal. componentComplete() then
 * delivers both, and later changes go straight through.
 */
#include "T2DWorld.h"

#include "TThemeManager.h"

T2DWorld::T2DWorld(QObject *parent)
    : QObject(parent)
{
}

TThemeManager *T2DWorld::manager()
{
    return TThemeManager::forEngine(qmlEngine(this));
}

void T2DWorld::setAppThemePaths(const QStringList &paths)
{
    if (paths == m_paths)
        return;
    m_paths = paths;
    emit appThemePathsChanged();
    if (!m_complete)
        return;
    // The manager only adds: sets from a path dropped from the list stay known to it.
    if (TThemeManager *themes = manager()) {
        for (const QString &path : m_paths)
            themes->addThemePath(path);
    }
}

void T2DWorld::setAppStartupTheme(const QString &name)
{
    if (name == m_startupTheme)
        return;
    m_startupTheme = name;
    emit appStartupThemeChanged();
    if (!m_complete)
        return;
    if (TThemeManager *themes = manager())
        themes->setStartupTheme(name);
}

void T2DWorld::setMouseAreaCursorShape(int shape)
{
    if (shape == m_cursorShape)
        return;
    m_cursorShape = shape;
    emit mouseAreaCursorShapeChanged();
}

void T2DWorld::componentComplete()
{
    m_complete = true;
    TThemeManager *themes = manager();
    if (!themes)
        return;
    // The name goes first, so the root that provides that set puts it in force.
    themes->setStartupTheme(m_startupTheme);
    for (const QString &path : m_paths)
        themes->addThemePath(path);
}
