import QtQuick

// The library's standard picture: decoded off the GUI thread, cached, smoothed and mipmapped,
// fitted into the item.
Image {
    mipmap: true
    smooth: true
    cache: true
    asynchronous: true
    fillMode: Image.PreserveAspectFit
}
