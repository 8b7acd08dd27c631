/*
 * Gives dialogs one dark look through a Qt style sheet held as a string. Type selectors such as
 * QLabel reach each matching widget below the one the sheet is set on, while #title, #accent,
 * #rule and #plain match a widget's objectName. SetDlgCtrlID also writes the objectName, so a
 * widget that gets a dialog id after its name no longer matches these rules.
 */
#pragma once
// The skin's dark look for the program's dialogs (setup, backup): one style sheet.

namespace kov {

// The raw string ends at the first closing parenthesis directly followed by a double quote, so the
// sheet must not contain that pair. Rule order matters: a pressed button is normally hovered too,
// and between equally specific rules the later one wins, so :pressed stays below :hover. The
// default button's selector is more specific and therefore needs hover and pressed rules of its
// own. Sizes exclude borders: a radio indicator is 12 + 2 x 1 = 14 pixels wide, and its radius of
// 7 makes it round. The slider handle's -6px margin lets it stand out above and below the 4 pixel
// groove.
inline constexpr char kDarkDialogStyle[] = R"(
QDialog { background-color: #202020; }
QDialogButtonBox { dialogbuttonbox-buttons-have-icons: 0; }
QLabel { color: #cfd1d7; }
QLabel#title { color: #f2f2f2; font-size: 17px; font-weight: bold; }
QFrame#accent { background-color: #ffae2a; border: none; }
QFrame#rule { background-color: #3a3a3a; border: none; }
QGroupBox {
    background-color: #2a2a2a; border: 1px solid #3b3b3b; border-radius: 5px;
    margin-top: 18px; padding: 6px 12px 10px 12px; color: #ffae2a; font-weight: bold;
}
QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 8px;
                   padding: 0 4px; }
QGroupBox#plain { margin-top: 0px; padding-top: 8px; }
QComboBox, QLineEdit {
    background-color: #151515; color: #ececec; border: 1px solid #494949; border-radius: 3px;
    padding: 3px 6px; selection-background-color: #ffae2a; selection-color: #151515;
}
QComboBox:focus, QLineEdit:focus, QComboBox:on { border-color: #ffae2a; }
QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right;
                       width: 18px; border-left: 1px solid #494949; }
QComboBox QAbstractItemView {
    background-color: #1b1b1b; color: #ececec; border: 1px solid #494949; outline: 0;
    selection-background-color: #ffae2a; selection-color: #151515;
}
QSlider::groove:horizontal { height: 4px; background: #121212; border: 1px solid #3e3e3e;
                             border-radius: 2px; }
QSlider::sub-page:horizontal { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,
                               stop:0 #ffce78, stop:1 #ce8016); border: 1px solid #7a4c10;
                               border-radius: 2px; }
QSlider::handle:horizontal {
    width: 12px; margin: -6px 0; border-radius: 6px; border: 1px solid #0c0c0c;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f0f0f0, stop:1 #8e9096);
}
QSlider::handle:horizontal:hover, QSlider::handle:horizontal:pressed {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffe2ae, stop:1 #ffae2a);
}
QRadioButton { color: #cfd1d7; spacing: 6px; }
QRadioButton::indicator { width: 12px; height: 12px; border-radius: 7px;
                          border: 1px solid #5c5c5c; background: #151515; }
QRadioButton::indicator:hover { border-color: #ffae2a; }
QRadioButton::indicator:checked {
    background: qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5,
                                stop:0 #ffce78, stop:0.5 #ffae2a, stop:0.62 #151515, stop:1 #151515);
}
QPushButton {
    color: #e8e8e8; border: 1px solid #111111; border-radius: 4px; padding: 6px 14px;
    min-width: 92px;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4b4c50, stop:1 #2f3033);
}
QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,
                                                stop:0 #5a5b60, stop:1 #393a3e); }
QPushButton:pressed { background: #252528; }
QPushButton:focus { border-color: #ffae2a; }
QPushButton[default="true"] {
    color: #161616; font-weight: bold; border-color: #7a4c10;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffce78, stop:1 #e0901c);
}
QPushButton[default="true"]:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,
                                    stop:0 #ffdc9a, stop:1 #f0a030); }
QPushButton[default="true"]:pressed { background: #ce8016; }
)";

}  // namespace kov
