import QtQuick
import VelRecorderUtilsUI

// The speech languages of subtitle generation, five rows visible at a time. The caller sets
// width and y, then opens it; the key of the chosen row goes to subtitle generation.
MPopup {
    id: menu

    property int __selIndex: 0

    signal itemClicked(int index)

    function setSelIndex(index) { __selIndex = index }
    function setSelKey(key) {
        for (let i = 0; i < langModel.count; ++i) {
            if (langModel.get(i).key === key) {
                __selIndex = i
                return
            }
        }
    }
    function getNewLangName() { return langModel.get(__selIndex).name }
    function getNewLangKey() { return langModel.get(__selIndex).key }

    height: 176
    closePolicy: MPopup.CloseOnEscape | MPopup.CloseOnPressOutsideParent

    ListModel {
        id: langModel
        ListElement { name: qsTr("Auto"); key: "auto" }
        ListElement { name: qsTr("English"); key: "english" }
        ListElement { name: qsTr("Chinese"); key: "chinese" }
        ListElement { name: qsTr("German"); key: "german" }
        ListElement { name: qsTr("Spanish"); key: "spanish" }
        ListElement { name: qsTr("Russian"); key: "russian" }
        ListElement { name: qsTr("Korean"); key: "korean" }
        ListElement { name: qsTr("French"); key: "french" }
        ListElement { name: qsTr("Japanese"); key: "japanese" }
        ListElement { name: qsTr("Portuguese"); key: "portuguese" }
        ListElement { name: qsTr("Turkish"); key: "turkish" }
        ListElement { name: qsTr("Polish"); key: "polish" }
        ListElement { name: qsTr("Catalan"); key: "catalan" }
        ListElement { name: qsTr("Dutch"); key: "dutch" }
        ListElement { name: qsTr("Arabic"); key: "arabic" }
        ListElement { name: qsTr("Swedish"); key: "swedish" }
        ListElement { name: qsTr("Italian"); key: "italian" }
        ListElement { name: qsTr("Indonesian"); key: "indonesian" }
        ListElement { name: qsTr("Hindi"); key: "hindi" }
        ListElement { name: qsTr("Finnish"); key: "finnish" }
        ListElement { name: qsTr("Vietnamese"); key: "vietnamese" }
        ListElement { name: qsTr("Hebrew"); key: "hebrew" }
        ListElement { name: qsTr("Ukrainian"); key: "ukrainian" }
        ListElement { name: qsTr("Greek"); key: "greek" }
        ListElement { name: qsTr("Malay"); key: "malay" }
        ListElement { name: qsTr("Czech"); key: "czech" }
        ListElement { name: qsTr("Romanian"); key: "romanian" }
        ListElement { name: qsTr("Danish"); key: "danish" }
        ListElement { name: qsTr("Hungarian"); key: "hungarian" }
        ListElement { name: qsTr("Tamil"); key: "tamil" }
        ListElement { name: qsTr("Norwegian"); key: "norwegian" }
        ListElement { name: qsTr("Thai"); key: "thai" }
        ListElement { name: qsTr("Urdu"); key: "urdu" }
        ListElement { name: qsTr("Croatian"); key: "croatian" }
        ListElement { name: qsTr("Bulgarian"); key: "bulgarian" }
        ListElement { name: qsTr("Lithuanian"); key: "lithuanian" }
        ListElement { name: qsTr("Latin"); key: "latin" }
        ListElement { name: qsTr("Maori"); key: "maori" }
        ListElement { name: qsTr("Malayalam"); key: "malayalam" }
        ListElement { name: qsTr("Welsh"); key: "welsh" }
        ListElement { name: qsTr("Slovak"); key: "slovak" }
        ListElement { name: qsTr("Telugu"); key: "telugu" }
        ListElement { name: qsTr("Persian"); key: "persian" }
        ListElement { name: qsTr("Latvian"); key: "latvian" }
        ListElement { name: qsTr("Bengali"); key: "bengali" }
        ListElement { name: qsTr("Serbian"); key: "serbian" }
        ListElement { name: qsTr("Azerbaijani"); key: "azerbaijani" }
        ListElement { name: qsTr("Slovenian"); key: "slovenian" }
        ListElement { name: qsTr("Kannada"); key: "kannada" }
        ListElement { name: qsTr("Estonian"); key: "estonian" }
        ListElement { name: qsTr("Macedonian"); key: "macedonian" }
        ListElement { name: qsTr("Breton"); key: "breton" }
        ListElement { name: qsTr("Basque"); key: "basque" }
        ListElement { name: qsTr("Icelandic"); key: "icelandic" }
        ListElement { name: qsTr("Armenian"); key: "armenian" }
        ListElement { name: qsTr("Nepali"); key: "nepali" }
        ListElement { name: qsTr("Mongolian"); key: "mongolian" }
        ListElement { name: qsTr("Bosnian"); key: "bosnian" }
        ListElement { name: qsTr("Kazakh"); key: "kazakh" }
        ListElement { name: qsTr("Albanian"); key: "albanian" }
        ListElement { name: qsTr("Swahili"); key: "swahili" }
        ListElement { name: qsTr("Galician"); key: "galician" }
        ListElement { name: qsTr("Marathi"); key: "marathi" }
        ListElement { name: qsTr("Punjabi"); key: "punjabi" }
        ListElement { name: qsTr("Sinhala"); key: "sinhala" }
        ListElement { name: qsTr("Khmer"); key: "khmer" }
        ListElement { name: qsTr("Shona"); key: "shona" }
        ListElement { name: qsTr("Yoruba"); key: "yoruba" }
        ListElement { name: qsTr("Somali"); key: "somali" }
        ListElement { name: qsTr("Afrikaans"); key: "afrikaans" }
        ListElement { name: qsTr("Occitan"); key: "occitan" }
        ListElement { name: qsTr("Georgian"); key: "georgian" }
        ListElement { name: qsTr("Belarusian"); key: "belarusian" }
        ListElement { name: qsTr("Tajik"); key: "tajik" }
        ListElement { name: qsTr("Sindhi"); key: "sindhi" }
        ListElement { name: qsTr("Gujarati"); key: "gujarati" }
        ListElement { name: qsTr("Amharic"); key: "amharic" }
        ListElement { name: qsTr("Yiddish"); key: "yiddish" }
        ListElement { name: qsTr("Lao"); key: "lao" }
        ListElement { name: qsTr("Uzbek"); key: "uzbek" }
        ListElement { name: qsTr("Faroese"); key: "faroese" }
        ListElement { name: qsTr("Haitian Creole"); key: "haitian creole" }
        ListElement { name: qsTr("Pashto"); key: "pashto" }
        ListElement { name: qsTr("Turkmen"); key: "turkmen" }
        ListElement { name: qsTr("Nynorsk"); key: "nynorsk" }
        ListElement { name: qsTr("Maltese"); key: "maltese" }
        ListElement { name: qsTr("Sanskrit"); key: "sanskrit" }
        ListElement { name: qsTr("Luxembourgish"); key: "luxembourgish" }
        ListElement { name: qsTr("Myanmar"); key: "myanmar" }
        ListElement { name: qsTr("Tibetan"); key: "tibetan" }
        ListElement { name: qsTr("Tagalog"); key: "tagalog" }
        ListElement { name: qsTr("Malagasy"); key: "malagasy" }
        ListElement { name: qsTr("Assamese"); key: "assamese" }
        ListElement { name: qsTr("Tatar"); key: "tatar" }
        ListElement { name: qsTr("Hawaiian"); key: "hawaiian" }
        ListElement { name: qsTr("Lingala"); key: "lingala" }
        ListElement { name: qsTr("Hausa"); key: "hausa" }
        ListElement { name: qsTr("Bashkir"); key: "bashkir" }
        ListElement { name: qsTr("Javanese"); key: "javanese" }
        ListElement { name: qsTr("Sundanese"); key: "sundanese" }
        ListElement { name: qsTr("Cantonese"); key: "cantonese" }
    }

    contentItem: Item {
        Flickable {
            id: langArea
            x: 8
            y: 8
            width: menu.width - 16
            height: 160
            clip: true
            contentHeight: langColumn.height
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: langColumn
                width: langArea.width
                Repeater {
                    model: langModel
                    delegate: OptionMenuRow {
                        required property int index
                        required property string name
                        objectName: "subtitleLangRow" + index
                        width: langColumn.width
                        text: name
                        selected: index === menu.__selIndex
                        onChosen: {
                            menu.__selIndex = index
                            menu.itemClicked(index)
                            menu.close()
                        }
                    }
                }
            }
        }
    }
}
