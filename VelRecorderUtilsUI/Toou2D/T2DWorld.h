#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QStringList>

class TThemeManager;

// The program's hold on the kit: the theme roots to read and the set to put in force. Either
// order of setting the two ends with that set in force.
class T2DWorld : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QStringList appThemePaths READ appThemePaths WRITE setAppThemePaths NOTIFY appThemePathsChanged)
    Q_PROPERTY(QString appStartupTheme READ appStartupTheme WRITE setAppStartupTheme NOTIFY appStartupThemeChanged)
    Q_PROPERTY(int mouseAreaCursorShape READ mouseAreaCursorShape WRITE setMouseAreaCursorShape NOTIFY
                   mouseAreaCursorShapeChanged)

public:
    explicit T2DWorld(QObject *parent = nullptr);

    QStringList appThemePaths() const { return m_paths; }
    void setAppThemePaths(const QStringList &paths);
    QString appStartupTheme() const { return m_startupTheme; }
    void setAppStartupTheme(const QString &name);
    int mouseAreaCursorShape() const { return m_cursorShape; }
    void setMouseAreaCursorShape(int shape);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void appThemePathsChanged();
    void appStartupThemeChanged();
    void mouseAreaCursorShapeChanged();

private:
    TThemeManager *manager();

    QStringList m_paths;
    QString m_startupTheme;
    int m_cursorShape = Qt::ArrowCursor;
    bool m_complete = false;
};
