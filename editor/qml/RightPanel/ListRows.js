.pragma library

// Row reads of the look lists, by role number.
function roleAt(model, row, role) {
    if (!model || row < 0 || row >= model.rowCount())
        return undefined
    return model.data(model.index(row, 0), role)
}

function firstRowWith(model, role) {
    if (!model)
        return -1
    for (let row = 0; row < model.rowCount(); ++row) {
        if (model.data(model.index(row, 0), role))
            return row
    }
    return -1
}
