import QtQuick
import QtQuick.Controls.Material
import Dalvane

// Turns on the other dates a movie carries (its header, XMP, a GPS time, its name, a sidecar) for
// movies whose metadata names no recording date with its zone (most Android, GoPro, DJI and Sony
// movies). The controller remembers the choice.
Switch {
    id: control

    required property MainViewController controller

    objectName: "movieHeaderSwitch"
    text: "Use other dates in the file when the metadata names none"
    font.capitalization: Font.MixedCase
    checked: controller.otherDates
    focusPolicy: Qt.StrongFocus
    activeFocusOnTab: true
    Accessible.name: text
    onToggled: controller.otherDates = checked
    // The text wraps in a narrow window instead of running out of it.
    contentItem: Label {
        objectName: "switchText"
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
        objectName: "switchFocusFrame"
        anchors.fill: parent
        shown: parent.visualFocus
    }
}
