import QtQuick
import QtQuick.Controls.Material

// Under a row's dates: where a recording date that did not come from the movie's metadata was
// found, and how far to trust it. Takes no space otherwise.
Label {
    required property string note

    objectName: "recordingSourceText"
    visible: note.length > 0
    text: "Recording date from the movie header: " + note
    wrapMode: Text.Wrap
    font.italic: true
    color: Material.hintTextColor
}
