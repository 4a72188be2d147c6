/*
 * Keeps one manager per QML engine, found again as a direct child of that engine, and holds the
 * theme sets by name. addThemePath() fills the map, setAppTheme() loads a set's class files and
 * puts it in force, and binders read them through classFile(). The start-up name and its root may
 * come in either order, as both entry points look for a match.
 */
#include "TThemeManager.h"

#include "ThemeFile.h"
#include "ThemeSet.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

TThemeManager::TThemeManager(QObject *parent)
    : QObject(parent)
{
}

TThemeManager *TThemeManager::forEngine(QQmlEngine *engine)
{
    if (!engine)
        return nullptr;
    auto *manager = engine->findChild<TThemeManager *>(QString(), Qt::FindDirectChildrenOnly);
    if (!manager) {
        manager = new TThemeManager(engine);
        // The engine deletes the manager as its child, so the JavaScript garbage collector must
        // not do so as well.
        QQmlEngine::setObjectOwnership(manager, QQmlEngine::CppOwnership);
    }
    return manager;
}

TThemeManager *TThemeManager::create(QQmlEngine *engine, QJSEngine *)
{
    return forEngine(engine);
}

QVariantList TThemeManager::themeList() const
{
    QVariantList list;
    for (const auto &set : m_sets)
        list.append(set->record());
    return list;
}

void TThemeManager::setAppTheme(const QString &name)
{
    if (name == m_appTheme && (m_inForce || name.isEmpty()))
        return;
    // A name with no known set enters neither branch and leaves the present set in force.
    if (name.isEmpty()) {
        m_inForce.reset();
        m_appTheme.clear();
        emit appThemeChanged();
    } else if (const auto set = m_sets.value(name)) {
        // Loaded before the signal, because connected binders call classFile() while it is being
        // emitted.
        set->loadClasses();
        m_inForce = set;
        m_appTheme = name;
        emit appThemeChanged();
    }
    emit appThemeInvalidChanged();
}

void TThemeManager::addThemePath(const QString &root)
{
    QString path = root;
    // "qrc:/themes" becomes ":/themes", the form that Qt's file classes open.
    if (path.startsWith(QLatin1String("qrc:")))
        path.replace(0, 4, QStringLiteral(":"));
    else if (path.startsWith(QLatin1String("file:")))
        path = QUrl(path).toLocalFile();
    if (!QFileInfo(path).isDir()) {
        qDebug().noquote() << "Warning: not directory." << path;
        return;
    }
    const QDir dir(path);
    for (const QString &folder : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (auto set = ThemeSet::read(dir.filePath(folder))) {
            const bool replacesInForce = m_inForce && m_inForce->name() == set->name();
            m_sets.insert(set->name(), set);
            emit themeListChanged();
            if (replacesInForce) {
                // The set in force came again from a later root: the later one serves.
                m_inForce.reset();
                m_appTheme.clear();
                setAppTheme(set->name());
            }
        }
    }
    if (!m_startupTheme.isEmpty() && m_sets.contains(m_startupTheme))
        setAppTheme(m_startupTheme);
}

void TThemeManager::setStartupTheme(const QString &name)
{
    m_startupTheme = name;
    if (m_sets.contains(name))
        setAppTheme(name);
}

// The result belongs to the set, so use it at once and do not keep it across a theme change.
const ThemeFile *TThemeManager::classFile(const QString &className) const
{
    return m_inForce ? m_inForce->classFile(className) : nullptr;
}
