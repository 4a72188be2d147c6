#pragma once

// The one-selected-row rule of the look galleries: every selected row is cleared (the match
// too, if it was selected), then the last matching row is selected. `setSelected(row, bool)`
// changes a row and announces it. Returns the selected row, -1 when none matched.
template<typename IsMatch, typename IsSelected, typename SetSelected>
int selectionWalk(int rowCount, IsMatch isMatch, IsSelected isSelected, SetSelected setSelected)
{
    int match = -1;
    for (int row = 0; row < rowCount; ++row) {
        if (isMatch(row))
            match = row;
        if (isSelected(row))
            setSelected(row, false);
    }
    if (match >= 0)
        setSelected(match, true);
    return match;
}
