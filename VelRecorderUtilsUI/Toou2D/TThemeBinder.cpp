/*
 * Moves theme text into QML properties. initialize() records the properties to be themed with
 * their fallbacks, and refresh() looks each one up through themeValue() and writes the converted
 * value to the target. Class, group, state and switches flow from a binder down to its child
 * binders, which look up and write for themselves. A new state, re-enabling or a theme change
 * leads to a refresh, while a new class or group waits for the next one. Before initialize() has
 * succeeded, refresh() does nothing.
 */
#include "TThemeBinder.h"

#include "TThemeManager.h"
#include "ThemeFile.h"
#include "ThemeValue.h"

#include <QDebug>
#include <QMetaProperty>
#include <QQmlContext>
#include <QQuickItem>
#include <QSet>

#include <algorithm>

namespace {

// Calls back when a watched property's change signal fires.
class PropertyWatch : public QObject
{
    Q_OBJECT

public:
    PropertyWatch(QObject *parent, std::function<void()> callback)
        : QObject(parent)
        , m_callback(std::move(callback))
    {
    }

public slots:
    // watch() finds this slot by its text name at run time, so renaming it breaks the connection
    // without a compile error.
    void changed() { m_callback(); }

private:
    std::function<void()> m_callback;
};

} // namespace

TThemeBinder::TThemeBinder(QObject *parent)
    : QObject(parent)
{
}

TThemeBinder::~TThemeBinder() = default;

void TThemeBinder::setClassName(const QString &name)
{
    if (name == m_className)
        return;
    m_className = name;
    // The children get the value before this binder signals, so a handler of the signal finds the
    // whole tree in step.
    for (TThemeBinder *child : childBinders())
        child->setClassName(name);
    emit classNameChanged();
}

void TThemeBinder::setGroupName(const QString &name)
{
    if (name == m_groupName)
        return;
    m_groupName = name;
    for (TThemeBinder *child : childBinders())
        child->setGroupName(name);
    emit groupNameChanged();
}

void TThemeBinder::setState(const QString &state)
{
    // An empty state keeps the last one.
    if (state.isEmpty() || state == m_state)
        return;
    m_state = state;
    for (TThemeBinder *child : childBinders())
        child->setState(state);
    emit stateChanged();
    if (!m_initialized)
        return;
    // In asynchronous mode several state changes in one turn of the event loop end in a single
    // refresh with the last state.
    if (m_stateAsynchronous)
        scheduleRefresh();
    else
        refresh();
}

void TThemeBinder::setChildName(const QString &name)
{
    if (name == m_childName)
        return;
    m_childName = name;
    emit childNameChanged();
}

void TThemeBinder::setTarget(QObject *target)
{
    if (target == m_target)
        return;
    m_target = target;
    emit targetChanged();
}

void TThemeBinder::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    for (TThemeBinder *child : childBinders())
        child->setEnabled(enabled);
    emit enabledChanged();
    // The theme-change handler passes over a disabled binder, so a set that came in force
    // meanwhile is applied here. Child binders catch up in their own setEnabled().
    if (enabled && m_initialized)
        refresh();
}

void TThemeBinder::setStateAsynchronous(bool on)
{
    if (on == m_stateAsynchronous)
        return;
    m_stateAsynchronous = on;
    for (TThemeBinder *child : childBinders())
        child->setStateAsynchronous(on);
    emit stateAsynchronousChanged();
}

void TThemeBinder::setFilterPropertyName(const QStringList &names)
{
    if (names == m_filter)
        return;
    m_filter = names;
    emit filterPropertyNameChanged();
}

void TThemeBinder::setDynamicListener(const QStringList &names)
{
    if (names == m_dynamicListener)
        return;
    m_dynamicListener = names;
    emit dynamicListenerChanged();
}

QQmlListProperty<QObject> TThemeBinder::childs()
{
    return {this, nullptr, &TThemeBinder::appendChild, &TThemeBinder::childCount, &TThemeBinder::childAt,
            &TThemeBinder::clearChildren};
}

void TThemeBinder::appendChild(QQmlListProperty<QObject> *list, QObject *child)
{
    auto *self = static_cast<TThemeBinder *>(list->object);
    self->m_children.append(child);
    // Other objects may be declared inside a binder too. They are kept in the list, but only
    // binders get the link that keyPrefix() follows.
    if (auto *binder = qobject_cast<TThemeBinder *>(child))
        binder->m_parentBinder = self;
}

qsizetype TThemeBinder::childCount(QQmlListProperty<QObject> *list)
{
    return static_cast<TThemeBinder *>(list->object)->m_children.size();
}

QObject *TThemeBinder::childAt(QQmlListProperty<QObject> *list, qsizetype index)
{
    return static_cast<TThemeBinder *>(list->object)->m_children.value(index);
}

void TThemeBinder::clearChildren(QQmlListProperty<QObject> *list)
{
    auto *self = static_cast<TThemeBinder *>(list->object);
    // The back links go first, because childBinders() reads the list that is emptied next.
    for (TThemeBinder *binder : self->childBinders())
        binder->m_parentBinder = nullptr;
    self->m_children.clear();
}

QList<TThemeBinder *> TThemeBinder::childBinders() const
{
    QList<TThemeBinder *> binders;
    for (QObject *child : m_children) {
        if (auto *binder = qobject_cast<TThemeBinder *>(child))
            binders.append(binder);
    }
    return binders;
}

void TThemeBinder::takeSettingsFrom(const TThemeBinder *parent)
{
    setClassName(parent->m_className);
    setGroupName(parent->m_groupName);
    // Written directly instead of through setState(), which could refresh an already initialised
    // child before its initialize() has recorded the properties anew. Grandchildren receive the
    // state when the child initialises in its turn. An empty parent state leaves the child's own
    // in place.
    if (!parent->m_state.isEmpty() && parent->m_state != m_state) {
        m_state = parent->m_state;
        emit stateChanged();
    }
    setEnabled(parent->m_enabled);
    setStateAsynchronous(parent->m_stateAsynchronous);
}

QString TThemeBinder::keyPrefix() const
{
    QString prefix = m_childName;
    // Only the direct parent counts, not binders further up. A binder named "label" inside one
    // named "icon" looks up its property color as "icon.label.color"; when neither has a name the
    // key is plain "color".
    if (m_parentBinder && !m_parentBinder->m_childName.isEmpty())
        prefix = m_parentBinder->m_childName + u'.' + prefix;
    return prefix.isEmpty() ? prefix : prefix + u'.';
}

QObject *TThemeBinder::writeTarget() const
{
    // Without a target the binder writes to itself, which reaches other objects through its alias
    // properties. The cast is needed because the const lookup shares this method with refresh(),
    // which writes.
    return m_target ? m_target.data() : const_cast<TThemeBinder *>(this);
}

void TThemeBinder::attachToManager()
{
    // The connection below is made once per manager, however often initialize() runs. When there
    // was no engine yet, the next initialize() tries again.
    if (m_manager)
        return;
    m_manager = TThemeManager::forEngine(qmlEngine(this));
    if (!m_manager)
        return;
    // Also fires when the theme is cleared; refresh() then puts the fallbacks back.
    connect(m_manager, &TThemeManager::appThemeChanged, this, [this] {
        if (m_enabled)
            refresh();
    });
}

void TThemeBinder::initialize()
{
    if (!m_complete)
        return;
    attachToManager();
    // A repeated initialize() must drop the old connections and watchers first, or each change
    // would be reported more than once.
    for (const QMetaObject::Connection &connection : std::as_const(m_watches))
        disconnect(connection);
    m_watches.clear();
    qDeleteAll(findChildren<PropertyWatch *>(QString(), Qt::FindDirectChildrenOnly));
    // Fallbacks of an earlier run are carried over by name. If the widget's width was 40 and the
    // theme has since written 60, the property reads 60 now but its fallback stays 40.
    QHash<QByteArray, QVariant> recorded;
    for (const Themed &themed : m_themed)
        recorded.insert(themed.name, themed.fallback);
    m_themed.clear();

    // The properties declared in QML follow the C++ ones in the meta-object.
    const QMetaObject *meta = metaObject();
    // Starting after this class's own properties keeps className, state and the other settings
    // from being themed.
    for (int i = staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QByteArray name = property.name();
        // The filter is read only here, and dynamicListener only in the loop below, so a change to
        // either takes hold at the next initialize().
        if (name == "parent" || name == "childs" || name == "objectName"
            || m_filter.contains(QString::fromLatin1(name)))
            continue;
        m_themed.push_back({name, i, recorded.value(name, property.read(this))});
    }
    // Sorting gives refresh() a fixed order of writing, whatever the order of declaration in QML.
    // The stored index still leads to the property in the meta-object.
    std::sort(m_themed.begin(), m_themed.end(), [](const Themed &a, const Themed &b) { return a.name < b.name; });
    for (Themed &themed : m_themed) {
        if (m_dynamicListener.contains(QString::fromLatin1(themed.name)))
            watch(themed);
    }
    m_initialized = true;

    for (TThemeBinder *child : childBinders()) {
        // The settings must come before the child's initialize(), which may end in a refresh that
        // already needs the class, group and state.
        child->takeSettingsFrom(this);
        child->initialize();
    }
    // With no set in force the first run writes nothing, as the properties still hold the widget's
    // own values.
    if (m_manager && !m_manager->appThemeInvalid())
        refresh();
}

void TThemeBinder::watch(Themed &themed)
{
    const QMetaProperty property = metaObject()->property(themed.index);
    if (!property.hasNotifySignal())
        return;
    // The callback keeps the index and not the reference, because m_themed is rebuilt by each
    // initialize().
    const int index = themed.index;
    auto *watcher = new PropertyWatch(this, [this, index] { themedPropertyChanged(index); });
    // Connected by meta-object index, since the change signals of properties declared in QML have
    // no C++ name to refer to.
    m_watches.append(QMetaObject::connect(this, property.notifySignalIndex(), watcher,
                                          watcher->metaObject()->indexOfSlot("changed()")));
}

void TThemeBinder::themedPropertyChanged(int index)
{
    // Changes made by refresh() itself are theme values and must not become fallbacks.
    if (m_applying)
        return;
    const auto themed = std::find_if(m_themed.begin(), m_themed.end(),
                                     [index](const Themed &t) { return t.index == index; });
    if (themed == m_themed.end())
        return;
    const QVariant now = metaObject()->property(index).read(this);
    QVariant fromTheme;
    // A value that differs from the theme's is the widget's own and becomes the new fallback. With
    // a theme width of 60, a change to 80 is recorded, while a change to 60 leaves the fallback
    // alone. When the theme has no value to compare with, the change is recorded too.
    if (!m_manager || m_manager->appThemeInvalid() || !themeValue(*themed, fromTheme) || fromTheme != now)
        themed->fallback = now;
}

bool TThemeBinder::themeValue(const Themed &themed, QVariant &value) const
{
    const ThemeFile *file = m_manager ? m_manager->classFile(m_className) : nullptr;
    if (!file)
        return false;
    const QString key = keyPrefix() + QString::fromLatin1(themed.name);
    const QString *text = file->find(m_groupName, m_state, key);
    if (!text)
        return false;
    // The type comes from the object that will be written to, so a target needs a property of the
    // same name; without one the lookup fails.
    const QMetaProperty property = writeTarget()->metaObject()->property(
        writeTarget()->metaObject()->indexOfProperty(themed.name.constData()));
    if (!property.isValid())
        return false;
    return ThemeValue::convert(*text, property.metaType(), value);
}

void TThemeBinder::scheduleRefresh()
{
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QMetaObject::invokeMethod(this, [this] {
        // Lowered before the refresh, so that a state change caused by the writes can queue
        // another one. Whether the binder is enabled is tested now, not when the call was queued.
        // Qt drops the call if the binder is destroyed first.
        m_refreshQueued = false;
        if (m_enabled)
            refresh();
    }, Qt::QueuedConnection);
}

void TThemeBinder::refresh()
{
    if (!m_initialized)
        return;
    const bool inForce = m_manager && !m_manager->appThemeInvalid();
    // Without a class no file can be chosen, so nothing is written. Fallbacks need no class, which
    // is why this matters only while a set is in force.
    if (inForce && m_className.isEmpty()) {
        for (const Themed &themed : m_themed)
            qDebug().noquote() << "Warning:Binder className cannot be null." << themed.name;
        return;
    }
    QObject *out = writeTarget();
    // Change signals can fire inside setProperty(), so the flag has to span the whole loop for
    // themedPropertyChanged() to ignore them.
    m_applying = true;
    for (const Themed &themed : m_themed) {
        QVariant value;
        if (inForce) {
            // A property without a usable theme value keeps what it holds now; its fallback is not
            // written.
            if (!themeValue(themed, value))
                continue;
        } else {
            value = themed.fallback;
        }
        out->setProperty(themed.name.constData(), value);
    }
    m_applying = false;
}

QString TThemeBinder::fontFamilyName(int index) const
{
    static const char *const ids[] = {"semibold", "norbold", "medium", "light", "regular"};
    // 4 is the last index of ids, so both bounds must follow any change to that array.
    if (index < 0 || index > 4)
        return {};
    const QString id = QLatin1String(ids[index]);
    // The loaders are ids of the program's root document: look through the contexts of the
    // binder and of the items and objects around it, nearest first. Popups put their content
    // under the window's overlay, so both the visual and the object parents are followed.
    QList<const QObject *> pending{this};
    // An item's visual parent and object parent are often the same, and the two chains can meet
    // again further up. Each object is searched once, which also guarantees an end.
    QSet<const QObject *> seen;
    while (!pending.isEmpty()) {
        const QObject *object = pending.takeFirst();
        if (!object || seen.contains(object))
            continue;
        seen.insert(object);
        for (QQmlContext *context = qmlContext(object); context; context = context->parentContext()) {
            // The first match ends the search, even if its name is empty.
            if (QObject *loader = context->objectForName(id))
                return loader->property("name").toString();
        }
        if (const auto *item = qobject_cast<const QQuickItem *>(object))
            pending.append(item->parentItem());
        // Either parent may be null at the top of a chain; the test at the head of the loop
        // discards those.
        pending.append(object->parent());
    }
    return {};
}

#include "TThemeBinder.moc"
