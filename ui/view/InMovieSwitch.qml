import QtQuick
import QtQuick.Controls.Material
import Dalvane

// Turns on the movie's own header as a third target: its creation times, and a date text that can
// hold the moment in its own form, are written in place, which photo libraries read. The one
// switch that touches a movie's content. The controller remembers the choice.
Switch {
    id: control

    required property MainViewController controller

    objectName: "inMovieSwitch"
    text: "Also write the date into the movie"
    font.capitalization: Font.MixedCase
    checked: controller.inMovie
    focusPolicy: Qt.StrongFocus
    activeFocusOnTab: true
    Accessible.name: text
    onToggled: controller.inMovie = checked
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
