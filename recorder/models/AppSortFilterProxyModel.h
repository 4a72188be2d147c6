#pragma once

#include <QSortFilterProxyModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

// A sort proxy that QML drives by role name and whose rows map back to the source's rows.
// Every row stays visible: the wildcard is kept and signalled for the screens, not applied.
class AppSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel *model READ model WRITE setModel NOTIFY modelChanged FINAL)
    Q_PROPERTY(QString wildcard READ wildcard WRITE setWildcard NOTIFY wildcardChanged FINAL)
public:
    explicit AppSortFilterProxyModel(QObject *parent = nullptr);

    QAbstractItemModel *model() const { return m_model; }
    void setModel(QAbstractItemModel *model);
    QString wildcard() const { return m_wildcard; }
    void setWildcard(const QString &wildcard);

    // Source row of proxy row currentRow, -1 when the proxy has no such row.
    Q_INVOKABLE int getGlobalCurrentIndex(int currentRow);
    Q_INVOKABLE void setSort(const QString &sortName, Qt::SortOrder order);
    Q_INVOKABLE void setSort(const QString &sortName);

signals:
    void modelChanged();
    void wildcardChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    QAbstractItemModel *m_model = nullptr;
    QString m_wildcard;
};
