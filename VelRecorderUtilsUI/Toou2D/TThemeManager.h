#pragma once

#include <QMap>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantList>

#include <memory>

class ThemeFile;
class ThemeSet;

// The theme sets found under the theme roots and the one in force. One per QML engine.
class TThemeManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString appTheme READ appTheme WRITE setAppTheme NOTIFY appThemeChanged)
    Q_PROPERTY(bool appThemeInvalid READ appThemeInvalid NOTIFY appThemeInvalidChanged)
    Q_PROPERTY(QVariantList themeList READ themeList NOTIFY themeListChanged)

public:
    // The manager of an engine, made on first use and owned by the engine.
    static TThemeManager *forEngine(QQmlEngine *engine);
    static TThemeManager *create(QQmlEngine *engine, QJSEngine *);

    QString appTheme() const { return m_appTheme; }
    void setAppTheme(const QString &name);
    bool appThemeInvalid() const { return !m_inForce; }
    QVariantList themeList() const;

    // Reads the sets under one theme root ("qrc:" for resources) and puts the start-up set in
    // force when it is among them.
    void addThemePath(const QString &root);
    // Puts the set in force now if it is known, else once a root provides it.
    void setStartupTheme(const QString &name);

    // The file of a class in the set in force; null without a set or without that class.
    const ThemeFile *classFile(const QString &className) const;

signals:
    void appThemeChanged();
    void appThemeInvalidChanged();
    void themeListChanged();

private:
    explicit TThemeManager(QObject *parent);

    QMap<QString, std::shared_ptr<ThemeSet>> m_sets;
    std::shared_ptr<ThemeSet> m_inForce;
    QString m_appTheme;
    QString m_startupTheme;
};
