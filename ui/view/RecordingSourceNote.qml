import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dalvane

// Under a row's dates: where a recording date that did not come from the movie's metadata was
// found and how far to trust it, or which dates disagree; and, on demand, every date the movie
// carries. Takes no space when there is nothing to say.
ColumnLayout {
    id: sourceNote

    required property string note
    required property string evidence
    // Led to by the row's keys, after its remove button and before its date chooser (see
    // FileRow).
    readonly property Button evidenceButton: datesFoundButton

    // Tab past it, or Backtab before it, on the row's terms.
    signal leaveRequested(bool forward)
    signal stepRequested(bool forward)

    visible: note.length > 0 || evidence.length > 0
    spacing: 0

    RowLayout {
        Layout.fillWidth: true
        spacing: 6

        Label {
            objectName: "recordingSourceText"
            Layout.fillWidth: true
            visible: text.length > 0
            text: sourceNote.note
            wrapMode: Text.Wrap
            font.italic: true
            color: Theme.secondaryText
        }
        Button {
            id: datesFoundButton

            objectName: "evidenceButton"
            visible: sourceNote.evidence.length > 0
            flat: true
            checkable: true
            text: checked ? "Hide dates found" : "Dates found"
            font.capitalization: Font.MixedCase
            font.pixelSize: 12
            focusPolicy: Qt.StrongFocus
            activeFocusOnTab: false
            Accessible.name: text
            Keys.onTabPressed: sourceNote.leaveRequested(true)
            Keys.onBacktabPressed: sourceNote.leaveRequested(false)
            Keys.onDownPressed: sourceNote.stepRequested(true)
            Keys.onUpPressed: sourceNote.stepRequested(false)
            Keys.onReturnPressed: toggle()
            Keys.onEnterPressed: toggle()

            FocusFrame {
                anchors.fill: parent
                shown: parent.visualFocus
            }
        }
    }
    Label {
        objectName: "evidenceText"
        Layout.fillWidth: true
        visible: datesFoundButton.checked
        text: sourceNote.evidence
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: Theme.secondaryText
    }
}
