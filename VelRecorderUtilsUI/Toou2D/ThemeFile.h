#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

// One parsed theme INI file: sections of key lines, values kept as text.
class ThemeFile
{
public:
    using Section = QHash<QString, QString>;

    // A line the parser could not use, with its 1-based number.
    struct Problem
    {
        int line = 0;
        QString reason;
    };

    // Parses the file's bytes. Unusable lines are skipped and listed in problems().
    static ThemeFile parse(const QByteArray &content);

    // Reads and parses a file, logging each problem with file name and line; a shared parse
    // is kept per path, so a file is read once per process (files on disk again when they
    // change). Null when the file cannot be read.
    static std::shared_ptr<const ThemeFile> load(const QString &path);

    bool isEmpty() const { return m_sections.isEmpty(); }
    bool hasSection(const QString &name) const { return m_sections.contains(name); }
    const Section *section(const QString &name) const;
    QStringList sectionNames() const { return m_sections.keys(); }
    const QList<Problem> &problems() const { return m_problems; }

    // The value of key for a binder of group and state: the first of the sections
    // "group:state", ":state", "group" and "GENERAL" that holds the key. Null when none does.
    const QString *find(const QString &group, const QString &state, const QString &key) const;

private:
    QHash<QString, Section> m_sections;
    QList<Problem> m_problems;
};
