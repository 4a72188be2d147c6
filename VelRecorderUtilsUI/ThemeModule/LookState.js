.pragma library

// Look states of the M types: "normal", "hover", "press" and "disable". An empty variant
// falls back to the next one; a disabled item takes its disable look whatever its state name.

// The value for a state, or "" when the state name is none of the four.
function pick(enabled, state, normal, hover, press, disable) {
    if (!enabled)
        return disable || normal
    switch (state) {
    case "normal":
        return normal
    case "hover":
        return hover || normal
    case "press":
        return press || hover || normal
    case "disable":
        return disable || normal
    }
    return ""
}

// Opacities: a disabled item takes disableOpacity, and 0 or nothing found gives full opacity.
function pickOpacity(enabled, state, normal, hover, press, disable) {
    const value = enabled ? pick(true, state, normal, hover, press, disable) : disable
    return value || 1
}
