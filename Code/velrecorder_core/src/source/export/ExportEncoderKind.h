#pragma once

// The H.264 encoder an export runs. AMF has no Linux counterpart; VAAPI takes its place.
enum class ExportEncoderKind {
    Software = 0,  // libx264
    Qsv = 1,
    Nvenc = 2,
    Vaapi = 3,
};
