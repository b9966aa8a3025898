import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dalvane

// The only screen: pick movies, see both dates of each, take movies out again, and set the
// creation dates. It keeps nothing itself; everything shown comes from the controller.
Item {
    id: view

    // The one controller the service container holds, so the selection survives a rebuild.
    readonly property MainViewController controller: MainViewController

    objectName: "mainView"

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        Button {
            objectName: "selectButton"
            Layout.alignment: Qt.AlignHCenter
            text: "Select MOV Files"
            font.capitalization: Font.MixedCase
            highlighted: true
            focusPolicy: Qt.StrongFocus
            activeFocusOnTab: true
            Accessible.name: text
            onClicked: view.controller.launchSelectFiles()
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()

            FocusFrame {
                anchors.fill: parent
                shown: parent.visualFocus
            }
        }
        EmptyHint {
            Layout.fillWidth: true
            visible: view.controller.files.count === 0
            maxFiles: view.controller.maxFiles
        }
        SelectionSummary {
            objectName: "selectionSummary"
            Layout.fillWidth: true
            selectedCount: view.controller.files.count
            changeableCount: view.controller.canChangeCreationDateCount
        }
        ListView {
            id: fileList

            objectName: "fileList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 6
            topMargin: 4
            bottomMargin: 4
            model: view.controller.files
            delegate: FileRow {
                x: 4
                width: ListView.view.width - 8
                onRemoveRequested: path => view.controller.removeFile(path)
            }
            ScrollBar.vertical: ScrollBar {}
        }
        // The switches side by side where the window is wide enough, one above the other where
        // it is not: the file list keeps the height.
        GridLayout {
            Layout.alignment: Qt.AlignHCenter
            columns: headerSwitch.implicitWidth + timeSwitch.implicitWidth + columnSpacing
                     <= view.width - 24 ? 2 : 1
            columnSpacing: 8
            rowSpacing: 0

            MovieHeaderSwitch {
                id: headerSwitch

                Layout.alignment: Qt.AlignHCenter
                controller: view.controller
            }
            ModificationTimeSwitch {
                id: timeSwitch

                Layout.alignment: Qt.AlignHCenter
                controller: view.controller
            }
        }
        Button {
            objectName: "changeButton"
            Layout.alignment: Qt.AlignHCenter
            // While a batch runs the button says how far it is and takes no second press.
            text: view.controller.busy
                  ? "Changing " + (view.controller.batchDone + 1) + " of "
                    + view.controller.batchTotal + "…"
                  : "Change Creation Date"
            font.capitalization: Font.MixedCase
            highlighted: true
            enabled: view.controller.canChangeCreationDate && !view.controller.busy
            focusPolicy: Qt.StrongFocus
            activeFocusOnTab: true
            Accessible.name: text
            onClicked: view.controller.launchChangeFileCreationDate()
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()

            FocusFrame {
                anchors.fill: parent
                shown: parent.visualFocus
            }
        }
        UndoLastChangeButton {
            Layout.alignment: Qt.AlignHCenter
        }
    }
}
