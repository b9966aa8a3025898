import QtQuick
import QtQuick.Controls.Material
import Dalvane

// Turns on the movie header as the recording date of movies whose metadata names none (most
// Android, GoPro and DJI movies). The controller remembers the choice.
Switch {
    required property MainViewController controller

    objectName: "movieHeaderSwitch"
    text: "Use the movie header when the metadata has no recording date"
    font.capitalization: Font.MixedCase
    checked: controller.movieHeaderFallback
    focusPolicy: Qt.StrongFocus
    activeFocusOnTab: true
    Accessible.name: text
    onToggled: controller.movieHeaderFallback = checked
}
