import QtQuick
import QtQuick.Controls.Material
import Dalvane

// The application root: its title, a light or dark Material look as the system has it, US
// English, the main screen, where movies can be dropped, and the notifications drawn over its list.
// Closed while a batch runs, it asks first, and closes only once the movie being changed is done
// and it has said what was changed.
Page {
    id: app

    // Set once the user chose to close while a batch ran: the window closes when it ends.
    property bool closing: false

    // Asked by the window's host when the window is to close: true lets it close. Untyped: the
    // host reads the answer as a variant.
    function closeRequested() {
        if (app.closing || !MainViewController.busy)
            return true;
        const question = stopQuestion.createObject(app) as Dialog;
        question.accepted.connect(app.stopAndClose);
        question.open();
        return false;
    }

    function stopAndClose() {
        app.closing = true;
        // The batch may have ended while the question was open.
        if (MainViewController.busy)
            MainViewController.stopBatch();
        else
            Qt.quit();
    }

    objectName: "dalvaneApp"
    title: "Dalvane"
    padding: 0
    // Qt 6.4's lint knows no type for a locale, though Controls read this one.
    locale: Qt.locale("en_US") // qmllint disable type
    // Light or dark as the system is (the theme is the style's default, which start-up sets to
    // follow the system); the accent dark enough (light) or light enough (dark) for the text on a
    // highlighted button.
    Material.primary: Theme.accent
    Material.accent: Theme.accent

    Binding {
        target: Theme
        property: "dark"
        value: app.Material.theme === Material.Dark
    }
    Binding {
        target: app.Window.window
        when: app.Window.window !== null
        property: "title"
        value: app.title
    }

    MainView {
        id: mainView

        anchors.fill: parent
    }
    DropZone {
        anchors.fill: parent
    }
    NotificationOverlay {
        parent: mainView.notificationArea
        anchors.fill: parent
    }

    Component {
        id: stopQuestion

        Dialog {
            id: stopDialog

            objectName: "stopDialog"
            x: (stopDialog.parent.width - stopDialog.width) / 2
            y: (stopDialog.parent.height - stopDialog.height) / 2
            width: Math.min(stopDialog.parent.width - 32, 440)
            modal: true
            title: "Stop after this movie?"
            standardButtons: Dialog.Yes | Dialog.No

            Label {
                objectName: "stopDialogText"
                width: stopDialog.availableWidth
                wrapMode: Text.Wrap
                text: "Dalvane is changing " + MainViewController.datesText + " ("
                      + (MainViewController.batchDone + 1)
                      + " of " + MainViewController.batchTotal + "). It can stop once this movie "
                      + "is done and then close; the movies changed so far keep their new dates, "
                      + "and Undo Last Change puts them back."
            }

            onClosed: stopDialog.destroy()
        }
    }

    // The last word before the window goes: what was changed, and how to take it back.
    Component {
        id: finalWordDialog

        Dialog {
            id: finalWord

            objectName: "finalWordDialog"
            x: (finalWord.parent.width - finalWord.width) / 2
            y: (finalWord.parent.height - finalWord.height) / 2
            width: Math.min(finalWord.parent.width - 32, 440)
            modal: true
            title: "Stopped"
            standardButtons: Dialog.Close

            property string summary

            Label {
                objectName: "finalWordText"
                width: finalWord.availableWidth
                wrapMode: Text.Wrap
                text: finalWord.summary
            }

            onClosed: Qt.quit()
        }
    }

    Connections {
        target: MainViewController

        function onBatchEnded(changed: int, planned: int, stopped: bool) {
            if (!app.closing)
                return;
            const summary = "Changed " + changed + " of " + planned + " "
                    + MainViewController.datesText
                    + (changed > 0 ? "; Undo Last Change (Ctrl+Z) puts them back the next time "
                                     + "Dalvane opens." : ".");
            const word = finalWordDialog.createObject(app, {
                    "summary": summary
                }) as Dialog;
            word.open();
        }
    }
}
