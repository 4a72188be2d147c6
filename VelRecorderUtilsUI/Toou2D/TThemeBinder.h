#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlListProperty>
#include <QQmlParserStatus>
#include <QStringList>
#include <QVariant>

#include <vector>

class TThemeManager;

// Writes theme values into properties. The properties a binder declares in QML (plain or
// alias) are the themed ones; their values are looked up by class, group, state and name in
// the set in force. A binder declared inside another one is its child: it takes over the
// parent's class, group, state and switches and prefixes its keys with its childName.
class TThemeBinder : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString className READ className WRITE setClassName NOTIFY classNameChanged)
    Q_PROPERTY(QString groupName READ groupName WRITE setGroupName NOTIFY groupNameChanged)
    Q_PROPERTY(QString state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(QString childName READ childName WRITE setChildName NOTIFY childNameChanged)
    Q_PROPERTY(QObject *target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool stateAsynchronous READ stateAsynchronous WRITE setStateAsynchronous NOTIFY stateAsynchronousChanged)
    Q_PROPERTY(QStringList filterPropertyName READ filterPropertyName WRITE setFilterPropertyName NOTIFY filterPropertyNameChanged)
    Q_PROPERTY(QStringList dynamicListener READ dynamicListener WRITE setDynamicListener NOTIFY dynamicListenerChanged)
    Q_PROPERTY(QQmlListProperty<QObject> childs READ childs)
    Q_CLASSINFO("DefaultProperty", "childs")

public:
    explicit TThemeBinder(QObject *parent = nullptr);
    ~TThemeBinder() override;

    QString className() const { return m_className; }
    void setClassName(const QString &name);
    QString groupName() const { return m_groupName; }
    void setGroupName(const QString &name);
    QString state() const { return m_state; }
    void setState(const QString &state);
    QString childName() const { return m_childName; }
    void setChildName(const QString &name);
    QObject *target() const { return m_target; }
    void setTarget(QObject *target);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool stateAsynchronous() const { return m_stateAsynchronous; }
    void setStateAsynchronous(bool on);
    QStringList filterPropertyName() const { return m_filter; }
    void setFilterPropertyName(const QStringList &names);
    QStringList dynamicListener() const { return m_dynamicListener; }
    void setDynamicListener(const QStringList &names);
    QQmlListProperty<QObject> childs();

    void classBegin() override {}
    void componentComplete() override { m_complete = true; }

    // Records the themed properties with their current values as fallbacks, hands the
    // settings to the child binders and initialises them, and applies the theme. A property
    // keeps the fallback recorded first (the widget's own value), so that a later group
    // change does not take the old group's theme values for the widget's. Calls before the
    // binder's document is complete are ignored: the widget's own values are not set yet.
    Q_INVOKABLE void initialize();
    // Applies the set in force (or the fallbacks when none is in force).
    Q_INVOKABLE void refresh();
    // The family name of the font loader that a theme's font index stands for (0 semibold,
    // 1 norbold, 2 medium, 3 light, 4 regular), found by id in the QML documents around the
    // binder; empty when the index means no loader or the document defines none.
    Q_INVOKABLE QString fontFamilyName(int index) const;

signals:
    void classNameChanged();
    void groupNameChanged();
    void stateChanged();
    void childNameChanged();
    void targetChanged();
    void enabledChanged();
    void stateAsynchronousChanged();
    void filterPropertyNameChanged();
    void dynamicListenerChanged();

private:
    struct Themed
    {
        QByteArray name;
        int index = -1; // in this binder's meta-object
        QVariant fallback;
    };

    static void appendChild(QQmlListProperty<QObject> *list, QObject *child);
    static qsizetype childCount(QQmlListProperty<QObject> *list);
    static QObject *childAt(QQmlListProperty<QObject> *list, qsizetype index);
    static void clearChildren(QQmlListProperty<QObject> *list);

    QList<TThemeBinder *> childBinders() const;
    void takeSettingsFrom(const TThemeBinder *parent);
    QString keyPrefix() const;
    void scheduleRefresh();
    void watch(Themed &themed);
    void themedPropertyChanged(int index);
    bool themeValue(const Themed &themed, QVariant &value) const;
    QObject *writeTarget() const;
    void attachToManager();

    QString m_className;
    QString m_groupName;
    QString m_state;
    QString m_childName;
    QPointer<QObject> m_target;
    bool m_enabled = true;
    bool m_stateAsynchronous = true;
    QStringList m_filter;
    QStringList m_dynamicListener{QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("x"),
                                  QStringLiteral("y")};

    QList<QObject *> m_children;
    TThemeBinder *m_parentBinder = nullptr;
    QPointer<TThemeManager> m_manager;
    std::vector<Themed> m_themed;
    QList<QMetaObject::Connection> m_watches;
    bool m_complete = false;
    bool m_initialized = false;
    bool m_refreshQueued = false;
    bool m_applying = false;
};
