import QtQuick
import QtQuick.Controls.Material
import Dalvane

// Turns on the modification time as a second date a change sets: what file managers show and sort
// by, and the one date that can be set on disks that cannot store a creation date (ext4, Btrfs,
// XFS). The controller remembers the choice.
Switch {
    id: control

    required property MainViewController controller

    objectName: "modificationTimeSwitch"
    text: "Also set the modification time"
    font.capitalization: Font.MixedCase
    checked: controller.modificationTime
    focusPolicy: Qt.StrongFocus
    activeFocusOnTab: true
    Accessible.name: text
    onToggled: controller.modificationTime = checked
    // The text wraps in a narrow window instead of running out of it.
    contentItem: Label {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        font: control.font
        wrapMode: Text.WordWrap
        verticalAlignment: Text.AlignVCenter
    }
    Keys.onReturnPressed: {
        toggle();
        toggled();
    }
    Keys.onEnterPressed: {
        toggle();
        toggled();
    }

    // Material's own mark is a faint halo around the knob.
    FocusFrame {
        anchors.fill: parent
        shown: parent.visualFocus
    }
}
