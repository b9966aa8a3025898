import QtQuick
import QtQuick.Controls.Material
import Dalvane

// Shown after a batch that changed at least one movie: puts back the creation dates it replaced.
Button {
    objectName: "undoButton"
    text: "Undo Last Change"
    font.capitalization: Font.MixedCase
    flat: true
    Material.foreground: Theme.accent
    visible: MainViewController.lastBatchId !== ""
    focusPolicy: Qt.StrongFocus
    activeFocusOnTab: true
    Accessible.name: text
    onClicked: MainViewController.launchUndoLastBatch()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    FocusFrame {
        anchors.fill: parent
        shown: parent.visualFocus
    }
}
