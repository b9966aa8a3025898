import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts

// The two counts over the file list, in two groups spread evenly across the width. Takes no space
// at all while nothing is selected.
RowLayout {
    id: summary

    required property int selectedCount
    required property int changeableCount

    visible: selectedCount > 0
    spacing: 0

    Item {
        Layout.fillWidth: true
    }
    Row {
        objectName: "selectedFilesGroup"
        spacing: 8

        MaterialIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "folder"
            color: Material.color(Material.Blue)
        }
        Label {
            objectName: "selectedFilesText"
            anchors.verticalCenter: parent.verticalCenter
            text: "Selected Files: " + summary.selectedCount
            font.pixelSize: 16
        }
    }
    Item {
        Layout.fillWidth: true
    }
    Row {
        objectName: "changeableFilesGroup"
        spacing: 8

        MaterialIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "check_circle"
            color: Material.color(Material.Green)
        }
        Label {
            objectName: "changeableFilesText"
            anchors.verticalCenter: parent.verticalCenter
            text: "Can Change Creation Date: " + summary.changeableCount
            font.pixelSize: 16
        }
    }
    Item {
        Layout.fillWidth: true
    }
}
