import QtQuick
import "../InfoEvent/InfoEdit.js" as InfoEdit

// Muting the recorded microphone and system audio; a row only for the audio that exists.
Column {
    id: page

    Item { width: 1; height: 10 }
    SwitchRow {
        objectName: "muteMicroSwitch"
        width: parent.width
        visible: globalEditMetadata.microAudioValid
        switchEnabled: globalEditMetadata.microAudioValid
        text: qsTr("Microphone Mute")
        checked: globalEditMetadata.muteMicro
        onUserToggled: {
            InfoEdit.clickMicrophoneMute()
            funcSetting.setMuteMicro(!globalEditMetadata.muteMicro)
        }
    }
    Item {
        width: 1
        height: 32
        visible: globalEditMetadata.microAudioValid && globalEditMetadata.systemAudioValid
    }
    SwitchRow {
        objectName: "muteSystemSwitch"
        width: parent.width
        visible: globalEditMetadata.systemAudioValid
        text: qsTr("System audio mute")
        checked: globalEditMetadata.muteSystem
        onUserToggled: {
            InfoEdit.clickSystemMute()
            funcSetting.setMuteSystem(!globalEditMetadata.muteSystem)
        }
    }
}
