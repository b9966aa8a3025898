pragma ComponentBehavior: Bound

import QtQml
import QtQuick
import QtQuick.Controls.Material
import Dalvane

// On a row whose dates disagree, or that carries several dates: lists them, and the one the user
// takes is its recording date until the selection changes. "As decided" goes back.
Button {
    id: chooser

    required property string path
    required property list<string> candidates
    required property int chosenCandidate
    required property string spokenName

    objectName: "chooseDateButton"
    flat: true
    text: chosenCandidate >= 0 ? "Choose another date…" : "Choose date…"
    font.capitalization: Font.MixedCase
    font.pixelSize: 12
    focusPolicy: Qt.StrongFocus
    // The row leads Tab to it after its remove button and its dates found; see FileRow.
    activeFocusOnTab: false
    Accessible.name: "Choose the recording date of " + spokenName
    onClicked: candidateMenu.open()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    Menu {
        id: candidateMenu

        // As wide as its widest choice, so that each shows its whole date and source, within
        // the window.
        property real widest: 0
        property bool openedFromKeyboard: false

        objectName: "candidateMenu"
        y: chooser.height
        // Closed with Escape or a choice, the menu would leave the keyboard nowhere, and the next
        // key would act on whatever takes it: it goes back to the button that opened the menu.
        // Closed by a click elsewhere, what was clicked keeps it.
        // Opened from the keyboard, the button shows again that it has it.
        onAboutToShow: openedFromKeyboard = chooser.visualFocus
        onClosed: {
            const focused = chooser.Window.activeFocusItem;
            if (focused === null || focused === chooser.Window.contentItem
                    || !(focused instanceof Control))
                chooser.forceActiveFocus(openedFromKeyboard ? Qt.TabFocusReason
                                                            : Qt.PopupFocusReason);
        }
        width: Math.min(Math.max(200, widest), (chooser.Window.width || 480) - 24)

        Instantiator {
            model: chooser.candidates
            delegate: MenuItem {
                required property int index
                required property string modelData

                objectName: "candidateItem"
                text: modelData
                checkable: true
                checked: index === chooser.chosenCandidate
                Accessible.name: text
                onTriggered: MainViewController.chooseCandidate(chooser.path, index)
            }
            onObjectAdded: (index, object) => {
                const item = object as MenuItem;
                candidateMenu.insertItem(index, item);
                candidateMenu.widest = Math.max(candidateMenu.widest, item.implicitWidth);
            }
            onObjectRemoved: (index, object) => candidateMenu.removeItem(object as MenuItem)
        }
        MenuItem {
            objectName: "decidedItem"
            text: "As decided"
            enabled: chooser.chosenCandidate >= 0
            Accessible.name: text
            onTriggered: MainViewController.chooseCandidate(chooser.path, -1)
        }
    }

    FocusFrame {
        anchors.fill: parent
        shown: parent.visualFocus
    }
}
