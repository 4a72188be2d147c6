/*
 * Holds the start time, end time and text of a subtitle; only the text is writable as a property,
 * and its setter signals real changes alone.
 */
#pragma once

#include "velrecorder_core_global.h"

#include <QObject>
#include <QString>

// One subtitle entry. Copies are new objects with the same parent and values.
class VELRECORDER_CORE_EXPORT SubtitleItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 startTimeMs READ startTimeMs CONSTANT)
    Q_PROPERTY(qint64 endTimeMs READ endTimeMs CONSTANT)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    SubtitleItem(qint64 startTimeMs = 0, qint64 endTimeMs = 0, const QString &text = QString());
    SubtitleItem(const SubtitleItem &other);
    SubtitleItem &operator=(const SubtitleItem &other);

    qint64 startTimeMs() const { return m_startTimeMs; }
    qint64 endTimeMs() const { return m_endTimeMs; }
    QString text() const { return m_text; }
    void setText(const QString &text);

    // The end is exclusive: with 1000 to 2000, t = 1000 is covered and t = 2000 is not, so of two
    // back-to-back entries just one matches.
    bool covers(qint64 t) const { return m_startTimeMs <= t && t < m_endTimeMs; }

signals:
    void textChanged();

private:
    qint64 m_startTimeMs = 0;
    qint64 m_endTimeMs = 0;
    QString m_text;
};
