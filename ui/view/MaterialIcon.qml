import QtQuick

// One glyph of the Material Icons font, chosen by its name in that font. Decoration only: the
// control it sits in carries the accessible name.
Text {
    id: icon

    property string name
    property real size: 24

    readonly property var codepoints: ({
            "block": "\ue14b",
            "check_circle": "\ue86c",
            "delete": "\ue872",
            "error": "\ue000",
            "folder": "\ue2c7",
            "info": "\ue88e",
            "movie": "\ue02c"
        })

    text: codepoints[name] ?? ""
    font.family: iconFont.name
    font.pixelSize: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true

    FontLoader {
        id: iconFont
        source: "qrc:/dalvane/fonts/MaterialIcons-Regular.ttf"
    }
}
