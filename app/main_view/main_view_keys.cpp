// Keys of the window (it has no menu), the tooltips that name them, the full-screen video and
// the small window listing the keys.
#include "app/main_view/main_view.h"

#include <QDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

#include "text/text_table.h"
#include "ui/controls/bitmap_slider.h"
#include "ui/controls/ui_track_look_button.h"
#include "app/main_view/key_help.h"
#include "app/main_view/main_view_bookmarks.h"
#include "app/main_view/main_view_layout.h"
#include "app/main_view/record_file_list.h"
#include "ui/widgets/video_wnd.h"

namespace kov {
namespace {

constexpr int kVolumeStep = 375;  // ten steps over the volume slider
constexpr int kSpeedMarkStep = 10;
constexpr int kSeekSeconds = 10;

QString key_name(QKeyCombination key) {
    return QKeySequence(key).toString(QKeySequence::NativeText);
}
QString key_name(Qt::Key key) { return key_name(QKeyCombination(key)); }

QString with_key(const LangText& text, const QString& keys) {
    return keys.isEmpty() ? GetLangText(text) : GetLangText(text) + QStringLiteral(" (") + keys +
                                                    QLatin1Char(')');
}

bool playing(int state) { return state == 3 || state == 4; }

// Holds the main video window on the whole screen; its keys are the window's keys.
class FullScreenHost : public QWidget {
public:
    explicit FullScreenHost(C_mirn_eye_player_exe_view* view)
        : QWidget(view, Qt::Window), m_view(view) {
        setWindowTitle(QStringLiteral("KOV Manager"));
        QPalette black = palette();
        black.setColor(QPalette::Window, Qt::black);
        setPalette(black);
        setAutoFillBackground(true);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (!m_view->OnKey(e->key(), e->modifiers())) QWidget::keyPressEvent(e);
    }
    void resizeEvent(QResizeEvent*) override {
        // As large as the screen allows with the picture's own shape, centred.
        for (CVideoWnd* video : findChildren<CVideoWnd*>(Qt::FindDirectChildrenOnly)) {
            QSize size(video->PictureWidth(), video->PictureHeight());
            if (size.isEmpty()) size = this->size();
            size.scale(this->size(), Qt::KeepAspectRatio);
            video->setGeometry(QRect(QPoint((width() - size.width()) / 2,
                                            (height() - size.height()) / 2), size));
        }
    }
    void closeEvent(QCloseEvent*) override {
        // Closed by the desktop: the picture goes back into the window.
        QMetaObject::invokeMethod(m_view, [view = m_view] { view->SetVideoFullScreen(false); },
                                  Qt::QueuedConnection);
    }

private:
    C_mirn_eye_player_exe_view* m_view;
};

}  // namespace

void C_mirn_eye_player_exe_view::InstallKeys() {
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);

    struct Tip {
        int id;
        const LangText& text;
        QString keys;
    };
    const QString space = key_name(Qt::Key_Space);
    const Tip tips[] = {
        {idc::kPlay, lang::TIP_PLAY, space},
        {idc::kPause, lang::TIP_PAUSE, space},
        {idc::kBackPlay, lang::TIP_BACK_PLAY, QString()},
        {idc::kBackStep, lang::TIP_BACK_STEP, key_name(Qt::Key_Left)},
        {idc::kPlayStep, lang::TIP_PLAY_STEP, key_name(Qt::Key_Right)},
        {idc::kFirst, lang::TIP_FIRST, key_name(Qt::Key_Home)},
        {idc::kLast, lang::TIP_LAST, key_name(Qt::Key_End)},
        {idc::kCapture, lang::TIP_CAPTURE, key_name(Qt::CTRL | Qt::Key_S)},
        {idc::kPrint, lang::TIP_PRINT, key_name(Qt::CTRL | Qt::Key_P)},
        {idc::kBackup, lang::TIP_BACKUP, key_name(Qt::CTRL | Qt::Key_B)},
        {idc::kSetup, lang::TIP_SETUP, QString()},
        {idc::kOpen, lang::TIP_OPEN, key_name(Qt::CTRL | Qt::Key_O)},
        {idc::kAdd, lang::TIP_ADD, QString()},
        {idc::kMinimize, lang::TIP_MINIMIZE, QString()},
        {idc::kExit, lang::TIP_EXIT, QString()},
    };
    for (const Tip& t : tips) {
        if (CUITrackLookButton* b = Button(t.id)) {
            b->setToolTip(with_key(t.text, t.keys));
            // A focused button would take Space for itself.
            b->setFocusPolicy(Qt::NoFocus);
        }
    }
    m_pSpeedSlider->setToolTip(with_key(lang::TIP_SPEED, QStringLiteral("+ / -")));
    m_pVolumeSlider->setToolTip(with_key(
        lang::TIP_VOLUME, key_name(Qt::Key_Up) + QStringLiteral(" / ") + key_name(Qt::Key_Down)));
    m_pPositionSlider->setToolTip(
        with_key(lang::TIP_POSITION, key_name(Qt::SHIFT | Qt::Key_Left) + QStringLiteral(" / ") +
                                         key_name(Qt::SHIFT | Qt::Key_Right)));
    m_pVideoWnd[0]->setToolTip(with_key(lang::TIP_FULL_SCREEN, key_name(Qt::Key_F11)) +
                               QStringLiteral("\n") + key_name(Qt::Key_F1) +
                               QStringLiteral(": ") + GetLangText(lang::TIP_KEYS));

    // Keys pressed on the children reach the view here (the list keeps its own row keys).
    for (QWidget* w : std::initializer_list<QWidget*>{m_pFileList, m_pSpeedSlider,
                                                      m_pVolumeSlider, m_pPositionSlider,
                                                      m_pVideoWnd[1]})
        w->installEventFilter(this);
    // The main video window's filter is installed already (the wheel zoom).
}

bool C_mirn_eye_player_exe_view::FilterKeys(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonDblClick && watched == m_pVideoWnd[0]) {
        if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
            SetVideoFullScreen(!IsVideoFullScreen());
        return false;  // the window still reports the double click
    }
    if (e->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(e);
    if (watched == m_pFileList) {
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            return false;  // moving through the rows
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter plays the selected row, as a double click does.
            if (m_pFileList->selectedRow() < 0) return false;
            OnRecordDoubleClicked(m_pFileList->rowPath(m_pFileList->selectedRow()));
            return true;
        default:
            break;
        }
    }
    return OnKey(key->key(), key->modifiers());
}

void C_mirn_eye_player_exe_view::keyPressEvent(QKeyEvent* e) {
    if (!OnKey(e->key(), e->modifiers())) QWidget::keyPressEvent(e);
}

bool C_mirn_eye_player_exe_view::OnKey(int key, Qt::KeyboardModifiers modifiers) {
    const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
    const bool plain = mods == Qt::NoModifier;
    const bool shift = mods == Qt::ShiftModifier;
    const bool ctrl = mods == Qt::ControlModifier;
    // A key stands for a button: it does what the click does, and nothing while the button is
    // disabled (the key is still the window's).
    auto command = [this](int id) {
        CUITrackLookButton* b = Button(id);
        if (b && b->isEnabled()) OnCommand(id);
        return true;
    };

    switch (key) {
    case Qt::Key_Space:
        if (!plain) return false;
        return command(playing(m_player.get_state()) ? idc::kPause : idc::kPlay);
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (shift) {
            SeekSeconds(key == Qt::Key_Left ? -kSeekSeconds : kSeekSeconds);
            return true;
        }
        if (!plain) return false;
        if (playing(m_player.get_state())) return true;  // a step is for a paused picture
        return command(key == Qt::Key_Left ? idc::kBackStep : idc::kPlayStep);
    case Qt::Key_Home:
        return plain && command(idc::kFirst);
    case Qt::Key_End:
        // LAST has no place on the skin: the key stands with FIRST, enabled once a record is
        // loaded for playback.
        if (!plain) return false;
        if (Button(idc::kFirst)->isEnabled()) command(idc::kLast);
        return true;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
    case Qt::Key_Minus: {
        if (!plain && !shift) return false;
        const int step = key == Qt::Key_Minus ? -kSpeedMarkStep : kSpeedMarkStep;
        const int mark = SnapSpeedMark(m_pSpeedSlider->GetPosition()) + step;
        SetSpeedMark(std::clamp(mark, kSpeedMin, kSpeedMax));
        return true;
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (!plain) return false;
        StepVolume(key == Qt::Key_Up ? kVolumeStep : -kVolumeStep);
        return true;
    case Qt::Key_M:
        if (!plain) return false;
        ToggleMute();
        return true;
    case Qt::Key_O:
        return ctrl && command(idc::kOpen);
    case Qt::Key_S:
        return ctrl && command(idc::kCapture);
    case Qt::Key_P:
        return ctrl && command(idc::kPrint);
    case Qt::Key_B:
        if (ctrl) return command(idc::kBackup);
        if (!plain) return false;
        m_pBookmarks->Add();  // a bookmark at the picture shown
        return true;
    case Qt::Key_F11:
        if (!plain) return false;
        SetVideoFullScreen(!IsVideoFullScreen());
        return true;
    case Qt::Key_Escape:
        if (!IsVideoFullScreen()) return false;
        SetVideoFullScreen(false);
        return true;
    case Qt::Key_F1:
        if (!plain) return false;
        ShowKeys();
        return true;
    // Bookmarks (main_view_bookmarks.cpp; B above): nothing while no record is loaded.
    case Qt::Key_BracketLeft:
    case Qt::Key_BracketRight:
        if (!plain) return false;
        key == Qt::Key_BracketLeft ? m_pBookmarks->Previous() : m_pBookmarks->Next();
        return true;
    case Qt::Key_F2:
        if (!plain) return false;
        m_pBookmarks->ShowList();
        return true;
    default:
        return false;
    }
}

void C_mirn_eye_player_exe_view::StepVolume(int step) {
    const int volume = std::clamp(m_pVolumeSlider->GetPosition() + step, kVolumeMin, kVolumeMax);
    m_pVolumeSlider->SetPosition(volume);
    m_pVolumeSlider->update();
    // As dragging the slider does.
    if (m_player.source()) m_player.set_volume(EffectiveVolume());
}

void C_mirn_eye_player_exe_view::SeekSeconds(int seconds) {
    if (m_secondStarts.empty()) return;
    const uint32_t here = static_cast<uint32_t>(std::max(m_pPositionSlider->GetPosition(), 0));
    // The second of the picture shown: the last one starting at or before it.
    const auto after = std::upper_bound(m_secondStarts.begin(), m_secondStarts.end(), here);
    const int second = after == m_secondStarts.begin()
                           ? 0
                           : static_cast<int>(after - m_secondStarts.begin()) - 1;
    const int last = static_cast<int>(m_secondStarts.size()) - 1;
    const int target = std::clamp(second + seconds, 0, last);
    // The same picture within the target second (its last one when that second is shorter).
    const uint32_t within = here - m_secondStarts[size_t(second)];
    const uint32_t end = size_t(target) + 1 < m_secondStarts.size()
                             ? m_secondStarts[size_t(target) + 1]
                             : static_cast<uint32_t>(std::max(m_nPositionCount, 1));
    const uint32_t picture = std::min(m_secondStarts[size_t(target)] + within, end - 1);
    SeekToPictureIndex(static_cast<int>(picture));
}

void C_mirn_eye_player_exe_view::SetVideoFullScreen(bool on) {
    CVideoWnd* main = m_pVideoWnd[0];
    if (!main || on == IsVideoFullScreen()) return;
    if (on) {
        auto* host = new FullScreenHost(this);
        m_pFullScreenHost = host;
        main->setParent(host);
        // The screen's size first: without a window manager, full screen alone leaves the
        // window as small as it was made.
        if (QScreen* screen = window()->screen()) host->setGeometry(screen->geometry());
        main->show();
        host->showFullScreen();
        host->activateWindow();
        host->setFocus();
    } else {
        QWidget* host = m_pFullScreenHost;
        m_pFullScreenHost = nullptr;
        main->setParent(this);
        main->setGeometry(kVideoRect);
        main->show();
        // Behind the controls that overlap its edge, as it was made first.
        main->lower();
        host->hide();
        host->deleteLater();
        activateWindow();
        setFocus();
    }
}

void C_mirn_eye_player_exe_view::ShowKeys() {
    if (!m_pKeysWindow) {
        auto* dialog = new QDialog(this);
        dialog->setObjectName(QStringLiteral("keysWindow"));  // dark like the skin (app style)
        dialog->setWindowTitle(GetLangText(lang::KEYS_TITLE));
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(16);
        const auto rows = KeyHelpRows([](const LangText& t) { return GetLangText(t); }, true);
        int row = 0;
        for (const auto& r : rows) {
            auto* keys = new QLabel(r.keys);
            auto* text = new QLabel(r.text);
            keys->setTextFormat(Qt::PlainText);
            text->setTextFormat(Qt::PlainText);
            QFont bold = keys->font();
            bold.setBold(true);
            keys->setFont(bold);
            grid->addWidget(keys, row, 0);
            grid->addWidget(text, row, 1);
            ++row;
        }
        auto* layout = new QVBoxLayout(dialog);
        layout->addLayout(grid);
        m_pKeysWindow = dialog;
    }
    m_pKeysWindow->show();
    m_pKeysWindow->raise();
    m_pKeysWindow->activateWindow();
}

}  // namespace kov
