/*
 * Sorts the source's rows by a column picked through a role name. setSort() turns the name into a
 * role and the role into a column, and sort() then orders the rows through lessThan(), which uses
 * naturalCompare() for strings. setModel() has to come first, since setSort() does nothing without
 * a source model.
 */
#include "AppSortFilterProxyModel.h"


namespace {
constexpr int kFirstUserRole = Qt::UserRole + 1; // 257: roles below it are Qt's own

// "item9" before "item10": runs of digits compare by value, the rest without regard to case.
int naturalCompare(const QString &a, const QString &b)
{
    // The two positions move separately because equal numbers can have runs of different length,
    // such as 7 and 007.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            const qsizetype startA = i;
            const qsizetype startB = j;
            while (i < a.size() && a.at(i).isDigit())
                ++i;
            while (j < b.size() && b.at(j).isDigit())
                ++j;
            // Without leading zeros the longer run is the larger number.
            QStringView runA = QStringView(a).mid(startA, i - startA);
            QStringView runB = QStringView(b).mid(startB, j - startB);
            while (runA.size() > 1 && runA.front() == QLatin1Char('0'))
                runA = runA.mid(1);
            while (runB.size() > 1 && runB.front() == QLatin1Char('0'))
                runB = runB.mid(1);
            if (runA.size() != runB.size())
                return runA.size() < runB.size() ? -1 : 1;
            // Runs of equal length compare digit by digit, which for 0 to 9 is also their order by
            // value. 10 against 9 was already settled above, by 2 digits against 1.
            if (const int order = runA.compare(runB))
                return order;
            continue;
        }
        const QChar ca = a.at(i).toCaseFolded();
        const QChar cb = b.at(j).toCaseFolded();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // One text ran out first and sorts before the longer one: item before item2.
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    // Texts equal so far can still differ in leading zeros: 07 against 7 is decided here, and 07
    // comes first. Texts that differ in case alone give 0.
    return QString::compare(a, b, Qt::CaseInsensitive);
}
} // namespace

AppSortFilterProxyModel::AppSortFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    setFilterKeyColumn(0);
}

void AppSortFilterProxyModel::setModel(QAbstractItemModel *model)
{
    // A null model is ignored, so the source once set stays until another replaces it.
    if (!model || model == m_model)
        return;
    m_model = model;
    setSourceModel(model);
    emit modelChanged();
}

void AppSortFilterProxyModel::setWildcard(const QString &wildcard)
{
    if (wildcard == m_wildcard)
        return;
    m_wildcard = wildcard;
    setFilterFixedString(wildcard);
    emit wildcardChanged();
}

int AppSortFilterProxyModel::getGlobalCurrentIndex(int currentRow)
{
    const QModelIndex proxyIndex = index(currentRow, 0);
    if (!proxyIndex.isValid())
        return -1;
    const QModelIndex sourceIndex = mapToSource(proxyIndex);
    return sourceIndex.isValid() ? sourceIndex.row() : -1;
}

void AppSortFilterProxyModel::setSort(const QString &sortName)
{
    setSort(sortName, Qt::AscendingOrder);
}

void AppSortFilterProxyModel::setSort(const QString &sortName, Qt::SortOrder order)
{
    if (!m_model)
        return;
    int role = -1;
    if (!sortName.isEmpty()) {
        const QHash<int, QByteArray> roles = m_model->roleNames();
        const QByteArray wanted = sortName.toUtf8();
        for (auto it = roles.cbegin(); it != roles.cend(); ++it) {
            if (it.value() == wanted) {
                role = it.key();
                break;
            }
        }
    }
    // An empty or unknown name leaves -1 and ends here, as do Qt's own roles: sorting by column -1
    // puts the rows back in the source's order.
    if (role < kFirstUserRole) {
        setSortRole(Qt::InitialSortOrderRole);
        sort(-1, Qt::DescendingOrder);
        return;
    }
    // The role number gives the column: 257 sorts column 1, 258 column 2.
    sort(role - Qt::UserRole, order);
}

bool AppSortFilterProxyModel::filterAcceptsRow(int, const QModelIndex &) const
{
    return true;
}

bool AppSortFilterProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // The chosen column compares by what it shows, also after an empty sort left the role at
    // InitialSortOrderRole. Texts compare as a person reads them (digits by value, case aside).
    const int role = sortRole() == Qt::InitialSortOrderRole ? int(Qt::DisplayRole) : sortRole();
    const QVariant a = left.data(role);
    const QVariant b = right.data(role);
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString) {
        return naturalCompare(a.toString(), b.toString()) < 0;
    }
    // Values that cannot be ordered against each other count as not less.
    return QVariant::compare(a, b) == QPartialOrdering::Less;
}
