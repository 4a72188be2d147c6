// A project file from elsewhere, read as the editor opens it.
#include "FuzzSupport.h"
#include "ProjectRoundTrip.h"

#include "project/RecordMetadata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::setUp();
    const QString path = FuzzSupport::writeInput(QStringLiteral("project.kwtp"), data, size);
    RecordMetadata meta;
    if (!meta.load(path))
        return 0;
    checkProjectRoundTrip(meta);
    return 0;
}
