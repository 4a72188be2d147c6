import QtQuick

// A second window source for the loader.
LoadedWindow {
    caption: "other"
}
