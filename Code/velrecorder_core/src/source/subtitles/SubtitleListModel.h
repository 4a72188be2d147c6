#pragma once

#include "SubtitleItem.h"
#include "velrecorder_core_global.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class RecordMetadata;

// The subtitles of one SRT file. Every accepted text edit rewrites the file it was loaded from.
// Used from one thread at a time: even lookups move the remembered index.
class VELRECORDER_CORE_EXPORT SubtitleListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString language READ language CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Roles {
        StartTimeMs = Qt::UserRole + 1,
        EndTimeMs,
        Text,
    };
    Q_ENUM(Roles)

    explicit SubtitleListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    bool loadFromFile(const QString &path);
    bool saveToFile(const QString &path);
    // Loads the project's SRT file (a relative path lies in its assets folder). Edits are saved
    // only inside the project folder, links followed: a file from elsewhere is only read, the
    // first save goes to "out.srt" in the assets folder, and the project is saved naming it.
    bool loadForProject(RecordMetadata *metadata);
    // The text shown at t (start inclusive, end exclusive); empty when none. Steady forward
    // playback finds its entry in one step from the remembered index; other times bisect.
    QString subtitleTextAt(qint64 t);

    int count() const { return int(m_items.size()); }
    const QList<SubtitleItem> &items() const { return m_items; }
    QString filePath() const { return m_filePath; }
    int cachedIndex() const { return m_cachedIndex; }
    qint64 cachedTimeMs() const { return m_cachedTimeMs; }
    // Always empty: no screen shows it.
    QString language() const { return QString(); }
    void setLanguage(const QString &language) { m_language = language; }
    // False when the last automatic save after an edit failed (the edit stays in the model).
    bool lastSaveSucceeded() const { return m_lastSaveSucceeded; }
    // How many lookups had to search the whole list (the rest were served by the remembered index).
    int bisectionCount() const { return m_bisectionCount; }

signals:
    void subtitleDataChanged();
    void countChanged();
    // The automatic save after an edit failed; the edit is kept in the model.
    void saveFailed(const QString &path);
    // Edits are now saved to a copy in the project's assets folder.
    void filePathChanged(const QString &path);

private:
    QList<SubtitleItem> m_items;
    // Where the automatic save may write: the loaded file when it lies in the project folder,
    // else the copy in the assets folder; empty when no project was given.
    QString savePath() const;

    QString m_filePath;
    QPointer<RecordMetadata> m_project;
    QString m_language;
    int m_cachedIndex = -1;
    qint64 m_cachedTimeMs = -1;
    bool m_lastSaveSucceeded = true;
    int m_bisectionCount = 0;
};
