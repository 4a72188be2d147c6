// Every module the editor's documents import. The program compiles this document on the GUI
// thread before the root document, so the modules' plug-ins are loaded and set up there; the
// type loader's thread can then compile the editor's documents without waiting for the GUI
// thread, which is busy opening the project. A module missing here only costs that waiting.
import QtQuick
import QtQuick.Window
import QtQuick.Layouts
import QtQuick.Templates
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Controls.impl
import QtQuick.Shapes
import QtQuick.Dialogs
import QtCore
import Qt5Compat.GraphicalEffects
import Qt5Compat.GraphicalEffects.private
import Toou2D 1.0
import VelRecorderUtilsUI 1.0
import OrvaneEditor 1.0
import velrecorder_core 1.0

QtObject {}
