import QtQuick

// Shown in place of the UI when the UI library cannot start, so that the window says why.
Rectangle {
    property string description

    color: "white"

    Text {
        anchors.fill: parent
        anchors.margins: 24
        color: "#B00020"
        font.pixelSize: 16
        text: qsTr("Dalvane cannot show its window.") + "\n\n" + parent.description
        wrapMode: Text.Wrap
    }
}
