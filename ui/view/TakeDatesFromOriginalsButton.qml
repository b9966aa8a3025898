import QtQuick
import QtQuick.Controls.Material
import QtQuick.Dialogs
import Dalvane

// Points the window at the folder where the originals of re-encoded movies are: each movie named
// like one, and as long, takes its original's moment. The controller keeps the folder for the
// session, and the dialog opens on it again.
Button {
    id: control

    required property MainViewController controller

    objectName: "datesFromOriginalsButton"
    text: "Take dates from originals…"
    font.capitalization: Font.MixedCase
    flat: true
    // A button's colour, not a label's.
    Material.foreground: Theme.accent
    enabled: !controller.busy
    focusPolicy: Qt.StrongFocus
    activeFocusOnTab: true
    Accessible.name: text
    onClicked: {
        // Each time, as the dialog moves its own folder while the user browses.
        if (controller.datesFromFolder.length > 0)
            folderDialog.selectedFolder = controller.datesFromFolderUrl;
        folderDialog.open();
    }
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    FocusFrame {
        anchors.fill: parent
        shown: parent.visualFocus
    }
    FolderDialog {
        id: folderDialog

        objectName: "datesFromOriginalsDialog"
        title: "Folder of the original movies"
        // Made before the button is in a window, it cannot find one itself.
        parentWindow: control.Window.window
        onAccepted: control.controller.takeDatesFrom(selectedFolder)
    }
}
