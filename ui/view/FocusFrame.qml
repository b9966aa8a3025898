import QtQuick
import QtQuick.Controls.Material
import Dalvane

// A ring around a control that has keyboard focus: the Material style's own mark is a faint
// ripple, which is almost invisible on the blue buttons.
Rectangle {
    property bool shown: false

    anchors.margins: -3
    visible: shown
    color: "transparent"
    radius: 6
    border.width: 2
    border.color: Theme.focus
}
