#pragma once

#include "ThemeFile.h"

#include <QHash>
#include <QString>
#include <QVariantMap>

#include <memory>

// One theme set: a folder with main.ini and the class files it names.
class ThemeSet
{
public:
    // Reads folder/main.ini. Null when the folder holds no valid set.
    static std::shared_ptr<ThemeSet> read(const QString &folder);

    QString name() const { return m_name; }
    // The record the theme manager lists: the recognised CONFIG values and name.
    QVariantMap record() const { return m_record; }

    // Reads the class files, once.
    void loadClasses();
    // The parsed file of a class; null when the set has none or it has not been loaded.
    const ThemeFile *classFile(const QString &className) const;

private:
    QString m_folder;
    QString m_name;
    QVariantMap m_record;
    QHash<QString, QString> m_classFileNames;
    QHash<QString, std::shared_ptr<const ThemeFile>> m_classes;
    bool m_classesLoaded = false;
};
