#pragma once

// The pointer grab a press gives the pressed window. Qt takes mouse input through XInput 2,
// whose implicit grab survives the core ungrab Qt sends before asking the window manager to
// move or resize; the manager then cannot grab the pointer and the request does nothing.
namespace X11PointerGrab {

// Releases this client's XInput 2 grab of the client pointer so the window manager can take
// it. Does nothing outside X11.
void releaseForWindowManager();

} // namespace X11PointerGrab
