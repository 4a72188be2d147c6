#pragma once

#include "velrecorder_core_global.h"
#include "history/HistoryEntry.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class HistoryItemInfo;

// The recorded projects, newest first, kept in "history.json" in the application-data folder
// and shared by the recorder and the editor. A row's name and times live in that file; its
// duration and thumbnail are read from the project file. Removing a row deletes the project.
//
// Both programs write the file: every save merges this model's changes into what is on disk
// under a lock (HistoryStore), and takes up rows the other program added meanwhile.
class VELRECORDER_CORE_EXPORT HistoryListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString storagePath READ storagePath WRITE setStoragePath NOTIFY storagePathChanged)

public:
    enum HistoryListModelRoles {
        ProjectNameRole = Qt::UserRole + 1,
        FilePathRole,
        CreatedTimeRole,
        ModifiedTimeRole,
        DurationRole,
        ThumbnailPathRole,
        CreatedTimeStringRole,
        ModifiedTimeStringRole,
        DurationStringRole,
        FileExistsRole,
    };
    Q_ENUM(HistoryListModelRoles)

    explicit HistoryListModel(QObject *parent = nullptr);
    ~HistoryListModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_items.size()); }
    QString storagePath() const { return m_storagePath; }
    void setStoragePath(const QString &path);

    // Only the path is used: name, duration and thumbnail come from the project file.
    Q_INVOKABLE bool addHistory(const QString &filePath, const QString &projectName = QString(),
                                qlonglong duration = 0, const QString &thumbnailPath = QString());
    Q_INVOKABLE bool removeHistory(int index);
    Q_INVOKABLE bool removeHistoryByPath(const QString &filePath);
    Q_INVOKABLE void clear();
    Q_INVOKABLE QVariantMap get(int index) const;
    Q_INVOKABLE void refresh();
    Q_INVOKABLE bool updateProjectName(const QString &filePath, const QString &projectName);
    Q_INVOKABLE void load();
    Q_INVOKABLE void save();

    // "mm:ss", or "hh:mm:ss" from an hour on; "00:00" for nothing.
    static QString durationText(qint64 durationMs);

signals:
    void countChanged();
    void storagePathChanged();
    void historyAdded(const QString &filePath);
    void historyRemoved(const QString &filePath);

private:
    QString historyFilePath() const;
    int indexOfPath(const QString &filePath) const;
    HistoryItemInfo *makeItem(const HistoryEntry &entry);
    void adopt(const QList<HistoryEntry> &entries);
    void reorder(const QList<HistoryItemInfo *> &ordered);

    QList<HistoryItemInfo *> m_items;
    QString m_storagePath;
    // The file's entries as this model last read or wrote them: what the merge compares with.
    QHash<QString, HistoryEntry> m_synced;
};
