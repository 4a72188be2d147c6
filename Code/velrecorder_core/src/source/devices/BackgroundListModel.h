#pragma once

#include "devices/ObjectListModel.h"
#include "values/BackgroundInfo.h"

#include <QtQml/qqmlregistration.h>

// Background images offered as a gallery with one selected entry. The model deletes the items it
// holds (on removeBackground, clear and destruction) without becoming their parent.
class VELRECORDER_CORE_EXPORT BackgroundListModel : public ObjectListModel
{
    Q_OBJECT
    QML_ELEMENT

public:
    enum BackgroundListModelRoles {
        BackgroundIndexRole = Qt::UserRole + 1,
        BackgroundIdRole,
        BackgroundImagePathRole,
        BackgroundThumbnailUrlRole,
        BackgroundSelectedRole,
    };
    Q_ENUM(BackgroundListModelRoles)

    explicit BackgroundListModel(QObject *parent = nullptr);
    ~BackgroundListModel() override;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Appends one entry per built-in picture, in the library's order, none selected; the
    // number of entries added.
    int addBuiltinBackgrounds();

    Q_INVOKABLE bool addBackground(BackgroundInfo *background);
    Q_INVOKABLE bool removeBackground(int backgroundIndex);
    Q_INVOKABLE void clear();
    Q_INVOKABLE QString getFirstBackgroundImagePath() const;
    Q_INVOKABLE QString getFirstBackgroundId() const;
    Q_INVOKABLE QString getBackgroundImagePathById(QString id) const;
    Q_INVOKABLE bool setSelectedById(QString id);
    Q_INVOKABLE QString getSelectedBackgroundId() const;
    Q_INVOKABLE void clearSelection();

signals:
    void selectionChanged(QString id);

private:
    BackgroundInfo *backgroundAt(int row) const;
    void setRowSelected(int row, bool selected);
};
