// Timeline records (slices, zoom events, camera clips, layers, layer events) read from a
// project, then changed as the timeline screens change them: rows inserted from maps, fields
// set by role name, rows removed. The input is a project object with an optional "edits" array
// of {"list": "slices"|"zoomEvents"|"cameraClips", "insert"|"set"|"remove": ..., "row": n}.
#include "FuzzSupport.h"
#include "ProjectRoundTrip.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

ClipListModel *listNamed(const RecordMetadata &meta, const QString &name)
{
    if (name == QLatin1String("slices"))
        return meta.videoClipListModel().get();
    if (name == QLatin1String("zoomEvents"))
        return meta.zoomEventListModel().get();
    if (name == QLatin1String("cameraClips"))
        return meta.cameraClipListModel().get();
    return nullptr;
}

void applyEdit(const RecordMetadata &meta, const QJsonObject &edit)
{
    ClipListModel *list = listNamed(meta, edit.value(QLatin1String("list")).toString());
    if (!list)
        return;
    const int row = edit.value(QLatin1String("row")).toInt();
    if (edit.contains(QLatin1String("insert"))) {
        list->insert(qBound(0, row, list->rowCount()), edit.value(QLatin1String("insert")).toObject().toVariantMap());
    } else if (edit.contains(QLatin1String("set"))) {
        const QVariantMap fields = edit.value(QLatin1String("set")).toObject().toVariantMap();
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            list->setProperty(row, it.key(), it.value());
    } else if (edit.contains(QLatin1String("remove"))) {
        list->remove(row, edit.value(QLatin1String("remove")).toInt());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::setUp();
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!document.isObject())
        return 0;
    QJsonObject project = document.object();
    const QJsonArray edits = project.take(QLatin1String("edits")).toArray();
    project.insert(QLatin1String("version"), QStringLiteral("1.0"));
    project.insert(QLatin1String("sessionId"), QStringLiteral("s"));

    RecordMetadata meta;
    meta.projectFolder = FuzzSupport::folder();
    FUZZ_CHECK(meta.fromJson(project));
    for (const QJsonValue &edit : edits)
        applyEdit(meta, edit.toObject());
    checkProjectRoundTrip(meta);
    return 0;
}
