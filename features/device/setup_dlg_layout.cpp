// How the setup dialog is put together and how it looks: the skin's dark greys with its amber
// accent, the skin's fonts.
#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>

#include "features/device/setup_dlg.h"
#include "text/text_table.h"
#include "ui/controls/dark_dialog_style.h"
#include "ui/controls/dlg_item.h"
#include "ui/controls/gdi_font.h"

namespace kov {

namespace {

using namespace setup_idc;

// The parent owns the new widget and deletes it. An id of 0 leaves the widget without a dialog id,
// so GetDlgItem cannot be used to reach it.
template <class T>
T* make(QWidget* parent, int id) {
    auto* w = new T(parent);
    if (id) SetDlgCtrlID(w, id);
    return w;
}

// Plain text keeps QLabel from guessing the format, so a caption that happens to contain markup
// characters is shown as written.
QLabel* label(QWidget* parent, int id, const LangText& text) {
    auto* l = make<QLabel>(parent, id);
    l->setText(GetLangText(text));
    l->setTextFormat(Qt::PlainText);
    return l;
}

// A choice list that draws its own arrow: the style sheet's drop-down box has none.
class SkinComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    // The base class paints first, because the triangle has to lie on top of the finished box. It
    // is centred on the arrow area the style reports, 8 pixels wide and 5 high, and points down
    // since y grows downwards: two corners at y - 2, the tip at y + 3.
    void paintEvent(QPaintEvent* e) override {
        QComboBox::paintEvent(e);
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        const QRect box =
            style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The arrow is amber while the list can be used and grey while it is disabled.
        p.setBrush(isEnabled() ? QColor(255, 174, 42) : QColor(90, 90, 90));
        const QPointF c = QRectF(box).center();
        const QPointF tri[3] = {c + QPointF(-4, -2), c + QPointF(4, -2), c + QPointF(0, 3)};
        p.drawPolygon(tri, 3);
    }
};

QComboBox* combo(QWidget* parent, int id) {
    QComboBox* c = new SkinComboBox(parent);
    SetDlgCtrlID(c, id);
    c->setMinimumWidth(130);
    return c;
}

QRadioButton* radio(QWidget* parent, int id, const QString& text) {
    auto* r = make<QRadioButton>(parent, id);
    r->setText(text);
    return r;
}

QPushButton* button(QWidget* parent, int id, const LangText& text) {
    auto* b = make<QPushButton>(parent, id);
    b->setText(GetLangText(text));
    return b;
}

// One row of a switch: its caption and an ON/OFF (or NTSC/PAL) pair as one radio group.
QButtonGroup* switch_row(QGridLayout* grid, int row, QWidget* parent, QLabel* caption,
                         QRadioButton* first, QRadioButton* second) {
    // Radio buttons with the same parent exclude one another by default, so without a group of its
    // own, checking Audio ON would uncheck the event alarm's button. The ids 0 and 1 are what
    // checkedId returns and what the dialog's radio members hold; ShowSetup and OnApply depend on
    // the first button being 0.
    auto* group = new QButtonGroup(parent);
    group->addButton(first, 0);
    group->addButton(second, 1);
    grid->addWidget(caption, row, 0);
    grid->addWidget(first, row, 1);
    grid->addWidget(second, row, 2);
    return group;
}



}  // namespace

// Creates the controls, stores the ones the dialog works with in its members and connects their
// signals. No slider or edit is given a value here, so the handlers stay quiet until OnInitDialog.
// The Enter filter is installed last because findChildren sees only widgets that already exist; a
// control added after that loop would let Enter through.
void CSetupDlg::BuildControls() {
    SetDlgCtrlID(this, kDialog);
    setWindowTitle(GetLangText(lang::DEVICE_SETUP));
    setModal(true);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(18, 14, 18, 16);
    root->setSpacing(10);

    // Title row, as the main window's title bar carries it.
    auto* title = new QLabel(windowTitle(), this);
    // A name instead of a numeric id: the title takes no part in id lookups, but a style sheet can
    // select it.
    title->setObjectName(QStringLiteral("title"));
    title->setTextFormat(Qt::PlainText);
    root->addWidget(title);
    auto* accent = new QFrame(this);
    accent->setObjectName(QStringLiteral("accent"));
    accent->setFixedHeight(2);
    root->addWidget(accent);

    auto* columns = new QHBoxLayout;
    columns->setSpacing(14);
    // The stretch gives spare height to the columns rather than to the title or the bottom row.
    root->addLayout(columns, 1);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    left->setSpacing(10);
    right->setSpacing(10);
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);

    // Record options.
    auto* options = make<QGroupBox>(this, kRecordOptionGroup);
    options->setTitle(GetLangText(lang::RECORD_OPTION));
    auto* og = new QGridLayout(options);
    og->setHorizontalSpacing(12);
    og->setVerticalSpacing(8);
    m_pResolution = combo(options, kResolution);
    m_pQuality = combo(options, kQuality);
    m_pFrameRate = combo(options, kFrameRate);
    m_pBackupFile = combo(options, kBackupFile);
    og->addWidget(label(options, kResolutionLabel, lang::RESOLUTION), 0, 0);
    og->addWidget(m_pResolution, 0, 1);
    og->addWidget(label(options, kQualityLabel, lang::IMAGE_QUALITY), 1, 0);
    og->addWidget(m_pQuality, 1, 1);
    og->addWidget(label(options, kFrameRateLabel, lang::FRAME_RATE), 2, 0);
    og->addWidget(m_pFrameRate, 2, 1);
    og->addWidget(label(options, kBackupFileLabel, lang::BACKUP_FILE), 3, 0);
    og->addWidget(m_pBackupFile, 3, 1);
    og->setColumnStretch(1, 1);
    left->addWidget(options);

    // Switches.
    auto* switches = new QGroupBox(this);
    switches->setObjectName(QStringLiteral("plain"));
    auto* sg = new QGridLayout(switches);
    sg->setHorizontalSpacing(14);
    sg->setVerticalSpacing(9);
    const QString on = GetLangText(lang::ON), off = GetLangText(lang::OFF);
    m_pAlarmGroup = switch_row(sg, 0, switches, label(switches, kEventAlarmLabel, lang::EVENT_ALARM),
                               radio(switches, kAlarmOn, on), radio(switches, kAlarmOff, off));
    // Button sound: kept in the dialog, never shown.
    QLabel* sound = label(switches, kButtonSoundLabel, lang::BUTTON_SOUND);
    QRadioButton* sound_on = radio(switches, kButtonSoundOn, on);
    QRadioButton* sound_off = radio(switches, kButtonSoundOff, off);
    m_pButtonSoundGroup = switch_row(sg, 1, switches, sound, sound_on, sound_off);
    // The casts give the list one element type, as labels and radio buttons differ. Though hidden,
    // the pair still carries its value: ShowSetup's index is checked in it and TakeRadios reads it
    // back, so Apply keeps the button sound switch as it was read.
    for (QWidget* w : {static_cast<QWidget*>(sound), static_cast<QWidget*>(sound_on),
                       static_cast<QWidget*>(sound_off)})
        w->setVisible(false);
    m_pAudioGroup = switch_row(sg, 2, switches, label(switches, kAudioLabel, lang::AUDIO),
                               radio(switches, kAudioOn, on), radio(switches, kAudioOff, off));
    // NTSC has to stay first: ShowSetup uses index 1 for PAL, and OnApply sets the PAL switch only
    // for index 1.
    m_pVideoOutGroup =
        switch_row(sg, 3, switches, label(switches, kAvOutLabel, lang::AV_OUT),
                   radio(switches, kNtsc, QStringLiteral("NTSC")),
                   radio(switches, kPal, QStringLiteral("PAL")));
    // GPS log overwrite: hidden when the dialog opens and tied to no value.
    auto* gps_line = make<QFrame>(switches, kGpsLogLine);
    gps_line->setFrameShape(QFrame::HLine);
    sg->addWidget(gps_line, 4, 0, 1, 3);
    auto* gps_label = make<QLabel>(switches, kGpsLogLabel);
    gps_label->setText(QStringLiteral("GPS Log"));
    m_pGpsLogGroup = switch_row(sg, 5, switches, gps_label,
                                radio(switches, kGpsLogOn, QStringLiteral("Overwrite")),
                                radio(switches, kGpsLogOff, QStringLiteral("Stop")));
    auto* gps_button = make<QPushButton>(switches, kGpsLogButton);
    gps_button->setText(QStringLiteral("GPS"));
    sg->addWidget(gps_button, 6, 1, 1, 2);
    sg->setColumnStretch(0, 1);
    left->addWidget(switches, 1);

    // G-sensor sensitivities: a slider with its edit for each axis.
    auto* sens = make<QGroupBox>(this, kSensitivityGroup);
    sens->setTitle(GetLangText(lang::SENSITIVITY));
    auto* gg = new QGridLayout(sens);
    gg->setHorizontalSpacing(10);
    gg->setVerticalSpacing(12);
    // Pointers to the dialog's own member pointers let one loop create the three rows and still
    // fill m_pSliderX to m_pEditZ.
    struct Axis {
        const char* name;
        int slider_id, edit_id;
        QSlider** slider;
        QLineEdit** edit;
    };
    // The ids do not follow the row order (slider Y is 826, slider Z 825), so they are listed and
    // cannot be worked out from the row.
    const Axis axes[] = {{"X", kSliderX, kEditX, &m_pSliderX, &m_pEditX},
                         {"Y", kSliderY, kEditY, &m_pSliderY, &m_pEditY},
                         {"Z", kSliderZ, kEditZ, &m_pSliderZ, &m_pEditZ}};
    int row = 0;
    for (const Axis& a : axes) {
        auto* name = new QLabel(QString::fromLatin1(a.name), sens);
        name->setStyleSheet(QStringLiteral("color: #ffae2a; font-weight: bold;"));
        auto* slider = make<QSlider>(sens, a.slider_id);
        slider->setOrientation(Qt::Horizontal);
        // Qt's default page step of 10 would jump from one end to the other, as a slider has just
        // six positions.
        slider->setPageStep(1);
        slider->setMinimumWidth(140);
        auto* edit = make<QLineEdit>(sens, a.edit_id);
        edit->setFixedWidth(40);
        edit->setAlignment(Qt::AlignCenter);
        gg->addWidget(name, row, 0);
        gg->addWidget(slider, row, 1);
        gg->addWidget(edit, row, 2);
        *a.slider = slider;
        *a.edit = edit;
        // valueChanged also fires when code moves the slider, which is why the functions that load
        // values block signals first.
        connect(slider, &QSlider::valueChanged, this, [this] { OnSliderMoved(); });
        // Copied because the handler outlives this function: a refers to an element of the local
        // array, which is gone by the time the user types.
        const int id = a.edit_id;
        // textChanged, unlike textEdited, also fires on setText, so UpdateData blocks the edits
        // while it fills them.
        connect(edit, &QLineEdit::textChanged, this, [this, id] { OnEditChange(id); });
        ++row;
    }
    gg->setColumnStretch(1, 1);
    right->addWidget(sens);

    // The device commands.
    auto* commands = new QGroupBox(this);
    commands->setObjectName(QStringLiteral("plain"));
    auto* cl = new QVBoxLayout(commands);
    cl->setSpacing(8);
    QPushButton* time_set = button(commands, kTimeSet, lang::TIMESET_BTN);
    QPushButton* format = button(commands, kFormat, lang::FORMAT_BTN);
    QPushButton* factory = button(commands, kFactory, lang::FACTORY_BTN);
    // This stretch and the one after the buttons share the spare height and keep the buttons
    // centred.
    cl->addStretch(1);
    for (QPushButton* b : {time_set, format, factory}) {
        // Push buttons in a dialog are auto-default unless told otherwise, and a focused one would
        // take over as the default button from Apply.
        b->setAutoDefault(false);
        cl->addWidget(b);
    }
    // The handlers return a DeviceResult for callers that drive the dialog from code; a click has
    // no use for it, so the lambdas drop it.
    connect(time_set, &QPushButton::clicked, this, [this] { OnTimeSet(); });
    connect(format, &QPushButton::clicked, this, [this] { OnFormat(); });
    connect(factory, &QPushButton::clicked, this, [this] { OnFactory(); });
    cl->addStretch(1);
    right->addWidget(commands, 1);

    auto* rule = new QFrame(this);
    rule->setObjectName(QStringLiteral("rule"));
    rule->setFixedHeight(1);
    root->addWidget(rule);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    QPushButton* apply = button(this, kApply, lang::APPLY);
    QPushButton* cancel = button(this, kCancel, lang::CANCEL);
    // This makes Apply the default button in looks only, since PreTranslateMessage swallows Enter.
    // A mouse click or the space bar still presses it.
    apply->setDefault(true);
    cancel->setAutoDefault(false);
    bottom->addWidget(apply);
    bottom->addWidget(cancel);
    root->addLayout(bottom);
    connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
    // Cancel closes the dialog without touching the record or the card. Commands already carried
    // out with the three device buttons are not undone.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Every key press of the dialog's own window passes the Enter filter first.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

// Runs after BuildControls, because layout() is null until the root layout has been installed. The
// fixed size constraint holds the window at the layout's size hint, so it fits longer captions or
// another font by itself, but the user cannot resize it.
void CSetupDlg::ApplySkin() {
    setFont(MakeFont(LogFont{QStringLiteral("Arial"), -12, FW_NORMAL}));
    setStyleSheet(QString::fromLatin1(kDarkDialogStyle));
    setSizeGripEnabled(false);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace kov
