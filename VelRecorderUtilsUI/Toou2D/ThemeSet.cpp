/*
 * Builds a theme set from a folder with a main.ini, whose CONFIG section fills the descriptive
 * record and whose CONTROLS section maps class names to file names. read() opens no class files,
 * which keeps listing the sets cheap. classFile() finds nothing until loadClasses() has run.
 */
#include "ThemeSet.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

std::shared_ptr<ThemeSet> ThemeSet::read(const QString &folder)
{
    const QDir dir(folder);
    const QString mainPath = dir.filePath(QStringLiteral("main.ini"));
    if (!QFileInfo::exists(mainPath))
        return nullptr;
    const auto main = ThemeFile::load(mainPath);
    if (!main)
        return nullptr;
    const ThemeFile::Section *config = main->section(QStringLiteral("CONFIG"));
    const ThemeFile::Section *controls = main->section(QStringLiteral("CONTROLS"));
    if (!config || !controls)
        return nullptr;

    auto set = std::make_shared<ThemeSet>();
    set->m_folder = folder;
    set->m_name = dir.dirName();
    const bool inResources = folder.startsWith(u':');
    for (const char *key : {"about", "version", "author", "logo", "sample"}) {
        const QString name = QLatin1String(key);
        const auto value = config->constFind(name);
        if (value == config->cend())
            continue;
        QString text = value.value();
        if (name == u"logo" || name == u"sample") {
            // In resources, the folder ":/themes/dark" and the text "logo.png" give
            // "qrc:/themes/dark/logo.png", a URL that QML can load.
            text = inResources ? QStringLiteral("qrc") + dir.path() + u'/' + text
                               : QUrl::fromLocalFile(dir.absoluteFilePath(text)).toString();
        }
        set->m_record.insert(name, text);
    }
    // Tested before the name goes in, since after that the record could not be empty.
    if (set->m_record.isEmpty())
        return nullptr;
    set->m_record.insert(QStringLiteral("name"), set->m_name);
    set->m_classFileNames = *controls;
    return set;
}

void ThemeSet::loadClasses()
{
    if (m_classesLoaded)
        return;
    // Set before the loop, so files that fail to load are not tried again for this set.
    m_classesLoaded = true;
    const QDir dir(m_folder);
    for (auto it = m_classFileNames.cbegin(); it != m_classFileNames.cend(); ++it) {
        auto file = ThemeFile::load(dir.filePath(it.value()));
        // A class whose file is unreadable or has no sections is left out, and classFile() returns
        // null for it.
        if (file && !file->isEmpty())
            m_classes.insert(it.key(), std::move(file));
    }
}

const ThemeFile *ThemeSet::classFile(const QString &className) const
{
    const auto found = m_classes.constFind(className);
    return found == m_classes.cend() ? nullptr : found.value().get();
}
