import QtQuick
import QtQuick.Controls.Material
import Dalvane

// Takes movies and folders dropped anywhere on the main screen as if they had been picked, and
// shows while they are dragged over the window that they can be let go there.
DropArea {
    id: zone

    // The same controller as the main screen's: the container keeps the first one made.
    readonly property MainViewController controller: MainViewController

    objectName: "dropZone"
    keys: ["text/uri-list"]

    // Always a copy: a file manager deletes what it has moved, and nothing is taken from it here.
    onEntered: drag => drag.accept(Qt.CopyAction)
    onDropped: drop => {
        drop.accept(Qt.CopyAction);
        zone.controller.addDropped(drop.urls);
    }

    Rectangle {
        objectName: "dropState"
        anchors.fill: parent
        anchors.margins: 6
        visible: zone.containsDrag
        radius: 8
        // Nearly opaque: the rows' own text must not show through the words drawn over them.
        color: Qt.rgba(0.89, 0.95, 0.99, 0.96)
        border.color: Material.color(Material.Blue)
        border.width: 3

        Label {
            objectName: "dropText"
            anchors.centerIn: parent
            width: parent.width - 32
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Drop movies or folders to add them"
            font.pixelSize: 22
            color: Material.color(Material.Blue, Material.Shade800)
        }
    }
}
