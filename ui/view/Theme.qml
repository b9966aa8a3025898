pragma Singleton
import QtQuick

// The window's own colours, light or dark as the application root says (it follows the system).
// Every text colour reads at 4.5:1 or better on every background here it is drawn on (WCAG AA):
// rows that will change, rows left alone, the window, dialogs and notifications.
QtObject {
    property bool dark: false

    // Backgrounds.
    readonly property color window: dark ? "#303030" : "#FAFAFA"
    readonly property color row: dark ? "#424242" : "#FFFFFF"
    // A row that a change leaves alone: set apart by its background, never by fainter text.
    readonly property color rowLeftAlone: dark ? "#383838" : "#EEEEEE"

    // Texts.
    readonly property color text: dark ? "#FFFFFF" : "#212121"
    readonly property color secondaryText: dark ? "#C4C4C4" : "#5C5C5C"
    readonly property color success: dark ? "#81C784" : "#1B5E20"
    readonly property color failure: dark ? "#EF9A9A" : "#C62828"
    readonly property color warning: dark ? "#FFCC80" : "#8A4B08"
    // Also the switches' and the text buttons' colour.
    readonly property color accent: dark ? "#90CAF9" : "#1565C0"
    // A highlighted button's own colour in both themes: the style writes white on it (5.7:1).
    readonly property color button: "#1565C0"
    // The keyboard's mark: 3:1 or better beside everything it frames.
    readonly property color focus: dark ? "#FFB74D" : "#E65100"
}
