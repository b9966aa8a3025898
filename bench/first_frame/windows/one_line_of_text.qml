import QtQuick

// The bare window with one line of the application's text in the default font: what the first text
// of any window costs, with nothing else.
Window {
    width: 900
    height: 640
    visible: true

    Text {
        x: 12
        y: 60
        text: "Pick or drop up to 10 movies, or folders of movies."
    }
}
