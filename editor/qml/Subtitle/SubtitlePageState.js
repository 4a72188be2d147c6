.pragma library

// The subtitle page's states and how the generator's reports move between them.
var Ready = 0
var Preparing = 1
var DownloadFailed = 2
var Generating = 3
var GenerateFailed = 4
var Subtitles = 5

// Generator states 0..7 (idle, mixing, checking, downloading, loading, transcribing,
// completed, failed) as pages.
var pageOfState = [Ready, Preparing, Preparing, Preparing, Generating, Generating, Subtitles, GenerateFailed]

// The page after the generator reported `state` while `page` was shown. A failure lands on the
// failure page of the phase it interrupted.
function pageAfterState(page, state) {
    if (state === 7)
        return failedPage(page)
    if (state < 0 || state >= pageOfState.length)
        return page
    return pageOfState[state]
}

function failedPage(page) {
    if (page === Preparing)
        return DownloadFailed
    if (page === Generating)
        return GenerateFailed
    return page
}

function downloadPercent(received, total) {
    if (!(total > 0))
        return 0
    return clampPercent(Math.floor(received / total * 100))
}

function transcribePercent(fraction) {
    return clampPercent(Math.floor(fraction * 100))
}

function clampPercent(value) {
    if (!isFinite(value))
        return 0
    return Math.max(0, Math.min(100, value))
}

// The highest row whose [start, end] holds `positionMs`, or -1. `startOf` / `endOf` read a row.
function rowAtPosition(count, positionMs, startOf, endOf) {
    for (var row = count - 1; row >= 0; --row) {
        if (startOf(row) <= positionMs && endOf(row) >= positionMs)
            return row
    }
    return -1
}
