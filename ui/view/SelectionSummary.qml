import QtQuick
import QtQuick.Controls.Material
import Dalvane

// The two counts over the file list, in two groups spread evenly across the width, or one under the
// other, each centred, in a window too narrow for both on one line. Takes no space at all while
// nothing is selected.
Item {
    id: summary

    required property int selectedCount
    required property int changeableCount
    // What a change sets: "Creation Date", "Modification Time" or both.
    required property string datesTitle
    readonly property bool oneLine: width >= selectedGroup.width + changeableGroup.width + 24
    // The room left of, between and right of the groups on one line.
    readonly property real gap: (width - selectedGroup.width - changeableGroup.width) / 3

    visible: selectedCount > 0
    implicitHeight: oneLine ? Math.max(selectedGroup.height, changeableGroup.height)
                            : selectedGroup.height + 4 + changeableGroup.height

    Row {
        id: selectedGroup

        objectName: "selectedFilesGroup"
        x: summary.oneLine ? summary.gap : (summary.width - width) / 2
        spacing: 8

        MaterialIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "folder"
            color: Theme.accent
        }
        Label {
            objectName: "selectedFilesText"
            anchors.verticalCenter: parent.verticalCenter
            text: "Selected Files: " + summary.selectedCount
            font.pixelSize: 16
        }
    }
    Row {
        id: changeableGroup

        objectName: "changeableFilesGroup"
        x: summary.oneLine ? 2 * summary.gap + selectedGroup.width : (summary.width - width) / 2
        y: summary.oneLine ? 0 : selectedGroup.height + 4
        spacing: 8

        MaterialIcon {
            objectName: "changeableFilesIcon"
            anchors.verticalCenter: parent.verticalCenter
            // A check only where there is something to change.
            name: summary.changeableCount > 0 ? "check_circle" : "info"
            color: summary.changeableCount > 0 ? Theme.success : Theme.secondaryText
        }
        Label {
            objectName: "changeableFilesText"
            anchors.verticalCenter: parent.verticalCenter
            text: "Can Change " + summary.datesTitle + ": " + summary.changeableCount
            font.pixelSize: 16
        }
    }
}
