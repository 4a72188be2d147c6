#pragma once

#include "CameraFormat.h"
#include "CameraSample.h"
#include "velrecorder_core_global.h"

#include <functional>

// One opened camera, the seam between the capture and the platform (V4L2, or the fake of the
// tests). The capture lists the native formats, picks one, and then asks for one picture at a
// time: every accepted request is answered exactly once through the read handler, on whatever
// thread the source reads on, until stop() returns.
class VELRECORDER_CORE_EXPORT CameraSource
{
public:
    using ReadHandler = std::function<void(const CameraReadResult &result)>;

    virtual ~CameraSource();

    virtual CameraFormatList nativeFormats() = 0;
    // Makes the format current; false when the device refuses it. The device may adjust the
    // size, which currentFormat() then reports.
    virtual bool setFormat(const CameraFormat &format) = 0;
    virtual CameraFormat currentFormat() const = 0;

    // Set before the first request.
    virtual void setReadHandler(ReadHandler handler) = 0;
    // Asks for the next picture: 0 when the request was accepted, otherwise the platform's error
    // code (errno) and no answer follows.
    virtual int requestRead() = 0;
    // Ends streaming; no answer is delivered once it has returned.
    virtual void stop() = 0;
};
