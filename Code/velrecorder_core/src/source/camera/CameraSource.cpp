/*
 * Defines the interface's virtual destructor out of line, in one translation unit.
 */
#include "CameraSource.h"

CameraSource::~CameraSource() = default;
