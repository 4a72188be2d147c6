// history_writer STORAGE_DIR PROJECT_FILE...: adds each project to the history kept in
// STORAGE_DIR, as the recorder does after each recording, then exits (which saves again).
#include "history/HistoryListModel.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    HistoryListModel model;
    model.setStoragePath(args.at(1));
    for (const QString &path : args.mid(2)) {
        if (!model.addHistory(path))
            return 1;
    }
    return 0;
}
