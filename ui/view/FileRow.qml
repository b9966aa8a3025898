import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dalvane

// One selected movie on a raised card: its name, both dates, and a button that takes it out of the
// selection. A movie whose creation date cannot be changed is drawn greyed out, yet its button
// still works. The row itself does nothing when clicked.
Pane {
    id: row

    required property string path
    required property string fileName
    required property var record

    readonly property bool changeable: FileRecords.changeable(record)
    readonly property string createdText: record.createdStr ?? "N/A"
    readonly property string recordingText: FileRecords.recordingText(record) || "No metadata"
    readonly property color titleColor: changeable ? Material.foreground : Material.hintTextColor
    readonly property color subtitleColor: changeable ? Material.secondaryTextColor
                                                      : Material.hintTextColor

    signal removeRequested(string path)

    objectName: "fileRow"
    topPadding: 4
    bottomPadding: 4
    leftPadding: 12
    rightPadding: 4
    Material.elevation: 2
    Material.background: changeable ? "#FFFFFF" : "#E0E0E0"

    RowLayout {
        objectName: "rowContent"
        anchors.fill: parent
        spacing: 12
        opacity: row.changeable ? 1 : 0.5

        MaterialIcon {
            objectName: "movieIcon"
            name: "movie"
            color: Material.color(Material.Blue)
        }
        Column {
            Layout.fillWidth: true
            spacing: 2

            Row {
                spacing: 6

                Label {
                    objectName: "fileNameText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.fileName
                    font.bold: true
                    color: row.titleColor
                }
                MaterialIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.changeable
                    name: "check_circle"
                    size: 16
                    color: Material.color(Material.Green)
                }
                Label {
                    objectName: "canChangeText"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.changeable
                    text: "Can Change"
                    font.bold: true
                    color: Material.color(Material.Green)
                }
            }
            Row {
                // The fixed slot lines up the recording dates of all rows.
                Label {
                    objectName: "createdText"
                    width: 300
                    elide: Text.ElideRight
                    text: "Created: " + row.createdText
                    color: row.subtitleColor
                }
                Label {
                    objectName: "recordingText"
                    text: "Recording: " + row.recordingText
                    color: row.subtitleColor
                }
            }
            RecordingSourceNote {
                record: row.record
            }
        }
        ToolButton {
            objectName: "deleteButton"
            focusPolicy: Qt.StrongFocus
            activeFocusOnTab: true
            Accessible.name: "Remove " + row.fileName
            contentItem: MaterialIcon {
                name: "delete"
                color: Material.color(Material.Red)
            }
            onClicked: row.removeRequested(row.path)
        }
    }
}
