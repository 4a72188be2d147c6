.pragma library

// The crop dialog's arithmetic. Display geometry is in pixels of the crop area (W x H), the
// picture shown inside the 768 x 432 box; the project stores source pixels.

var BoxWidth = 768
var BoxHeight = 432
var MinDisplaySize = 100
var MinSourceSize = 200
var MaxTyped = 100000000

// Rounds up, ignoring the last bits of binary fractions (576 / (16 / 9) is 324, not 325).
function ceil(value) {
    return Math.ceil(value - 1e-9)
}

function rect(x, y, width, height) {
    return { x: x, y: y, width: width, height: height }
}

// The picture's size inside the box, with the source's aspect ratio.
function areaSize(resolutionWidth, resolutionHeight) {
    if (!(resolutionWidth > 0) || !(resolutionHeight > 0))
        return { width: 0, height: 0 }
    if (resolutionWidth / resolutionHeight > BoxWidth / BoxHeight)
        return { width: BoxWidth, height: ceil(BoxWidth * resolutionHeight / resolutionWidth) }
    return { width: ceil(BoxHeight * resolutionWidth / resolutionHeight), height: BoxHeight }
}

// The stored crop (source pixels) as a frame in the area, clipped to it.
function frameFromCrop(crop, areaWidth, areaHeight, resolutionWidth, resolutionHeight) {
    const sx = areaWidth / resolutionWidth
    const sy = areaHeight / resolutionHeight
    const x = Math.max(0, Math.floor(crop.x * sx))
    const y = Math.max(0, Math.floor(crop.y * sy))
    return rect(x, y, Math.min(Math.floor(crop.width * sx), areaWidth - x),
                Math.min(Math.floor(crop.height * sy), areaHeight - y))
}

// The frame's position after a drag, kept inside the area.
function moved(frame, x, y, areaWidth, areaHeight) {
    return rect(Math.max(0, Math.min(x, areaWidth - frame.width)),
                Math.max(0, Math.min(y, areaHeight - frame.height)), frame.width, frame.height)
}

// Grips: 0 top-left, 1 top, 2 top-right, 3 right, 4 bottom-right, 5 bottom, 6 bottom-left, 7 left.
function movesLeft(grip) { return grip === 0 || grip === 6 || grip === 7 }
function movesRight(grip) { return grip === 2 || grip === 3 || grip === 4 }
function movesTop(grip) { return grip === 0 || grip === 1 || grip === 2 }
function movesBottom(grip) { return grip === 4 || grip === 5 || grip === 6 }

// One edge pair along an axis: the moving near edge stops at 0 and `minimum` before the far
// one; the moving far edge stops `minimum` after the near one and at `limit`.
function resizeAxis(start, size, delta, limit, nearMoves, farMoves) {
    const minimum = Math.min(MinDisplaySize, limit)
    const far = start + size
    if (nearMoves) {
        const near = Math.max(0, Math.min(start + delta, far - minimum))
        return { start: near, size: far - near }
    }
    if (farMoves)
        return { start: start, size: Math.max(minimum, Math.min(size + delta, limit - start)) }
    return { start: start, size: size }
}

function resized(frame, grip, dx, dy, areaWidth, areaHeight) {
    const h = resizeAxis(frame.x, frame.width, dx, areaWidth, movesLeft(grip), movesRight(grip))
    const v = resizeAxis(frame.y, frame.height, dy, areaHeight, movesTop(grip), movesBottom(grip))
    return rect(h.start, v.start, h.size, v.size)
}

// The largest frame of `ratio` (width / height) in the area, centred.
function preset(ratio, areaWidth, areaHeight) {
    let width, height
    if (areaWidth / areaHeight < ratio) {
        width = areaWidth
        height = ceil(areaWidth / ratio)
    } else {
        height = areaHeight
        width = ceil(areaHeight * ratio)
    }
    return rect((areaWidth - width) / 2, (areaHeight - height) / 2, width, height)
}

// The size a field shows: source pixels, rounded up.
function sourceSize(displaySize, areaSize, resolution) {
    return ceil(resolution * displaySize / areaSize)
}

// Whether a typed size resizes the frame while the field is edited.
function typedInRange(value, resolution) {
    return isFinite(value) && value >= Math.min(MinSourceSize, resolution) && value <= resolution
}

// A typed size once the field is left: kept within [200, source size].
function clampTyped(value, resolution) {
    if (!isFinite(value))
        return resolution
    return Math.max(Math.min(MinSourceSize, resolution), Math.min(value, resolution))
}

// The frame with a new size along one axis ("width" or "height") given in source pixels; a
// frame that would pass the far border moves back instead.
function withSourceSize(frame, axis, value, areaSize, resolution) {
    const size = value / resolution * areaSize
    const result = rect(frame.x, frame.y, frame.width, frame.height)
    const start = axis === "width" ? "x" : "y"
    result[axis] = size
    if (result[start] + size > areaSize)
        result[start] = areaSize - size
    return result
}

// The frame in source pixels, each value rounded down.
function toSource(frame, areaWidth, areaHeight, resolutionWidth, resolutionHeight) {
    return rect(Math.floor(frame.x * resolutionWidth / areaWidth), Math.floor(frame.y * resolutionHeight / areaHeight),
                Math.floor(frame.width * resolutionWidth / areaWidth),
                Math.floor(frame.height * resolutionHeight / areaHeight))
}

// A crop the project may take: not empty and wholly inside the source picture.
function isValidCrop(crop, resolutionWidth, resolutionHeight) {
    return [crop.x, crop.y, crop.width, crop.height].every(isFinite)
        && crop.width > 0 && crop.height > 0 && crop.x >= 0 && crop.y >= 0
        && crop.x + crop.width <= resolutionWidth && crop.y + crop.height <= resolutionHeight
}

function sameRect(a, b) {
    return a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height
}
