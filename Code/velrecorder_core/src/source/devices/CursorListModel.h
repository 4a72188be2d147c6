#pragma once

#include "devices/ObjectListModel.h"
#include "values/CursorInfo.h"

#include <QtQml/qqmlregistration.h>

// The editor's cursor styles, one selected. Deletes its items on destruction.
class VELRECORDER_CORE_EXPORT CursorListModel : public ObjectListModel
{
    Q_OBJECT
    QML_ELEMENT

public:
    enum Roles {
        Id = Qt::UserRole + 1,
        ImagePath,
        ThumbnailUrl,
        IsSelect,
    };
    Q_ENUM(Roles)

    explicit CursorListModel(QObject *parent = nullptr);
    ~CursorListModel() override;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A null item or a repeated id is ignored and stays the caller's.
    void addCursor(CursorInfo *cursor);

    Q_INVOKABLE bool setSelectedById(QString id);
    Q_INVOKABLE QString getSelectedCursorId() const;
    Q_INVOKABLE void clearSelection();

signals:
    void selectionChanged(QString id);

private:
    CursorInfo *cursorAt(int row) const { return static_cast<CursorInfo *>(itemAt(row)); }
    void setRowSelected(int row, bool selected);
};
