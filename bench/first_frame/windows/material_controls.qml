import QtQuick
import QtQuick.Controls.Material

// The bare window with the least of the application's look: its two buttons and one line of text
// in the Material style, nothing of the application's own.
Window {
    width: 900
    height: 640
    visible: true

    Page {
        anchors.fill: parent
        Material.theme: Material.Light
        Material.primary: Material.Blue
        Material.accent: Material.Blue

        Button {
            x: 380
            y: 12
            text: "Select MOV Files"
            highlighted: true
        }
        Label {
            x: 12
            y: 60
            text: "Pick or drop up to 10 movies, or folders of movies."
        }
        Button {
            x: 360
            y: 580
            text: "Change Creation Date"
            enabled: false
        }
    }
}
