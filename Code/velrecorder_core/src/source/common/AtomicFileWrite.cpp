#include "AtomicFileWrite.h"

#include <QSaveFile>

AtomicFileWrite::Result AtomicFileWrite::write(const QString &path, const QByteArray &bytes,
                                               QString *errorText)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (errorText)
            *errorText = file.errorString();
        return OpenFailed;
    }
    // Flushed by hand: commit() in Qt 6.4 ignores a failure of its own final flush and would
    // put a cut-off file in place of the previous one.
    if (file.write(bytes) != bytes.size() || !file.flush() || !file.commit()) {
        if (errorText)
            *errorText = file.errorString();
        file.cancelWriting();
        return WriteFailed;
    }
    return Written;
}
