// The window's controls: the two video windows, the skin's buttons, labels and sliders, the
// record file list and the check-all box, placed where the skin draws them.
#include "app/main_view/main_view.h"

#include <QCheckBox>

#include "app/main_view/main_view_layout.h"
#include "app/main_view/record_file_list.h"
#include "text/text_table.h"
#include "ui/controls/bitmap_slider.h"
#include "ui/controls/dlg_item.h"
#include "ui/controls/gdi_font.h"
#include "ui/controls/label.h"
#include "ui/controls/ui_track_look_button.h"
#include "ui/widgets/speed_marks.h"
#include "ui/widgets/video_wnd.h"

namespace kov {

void C_mirn_eye_player_exe_view::CreateVideoWindows() {
    static const QString kTitles[2] = {QStringLiteral("Video Window"),
                                       QStringLiteral("Preview Window")};
    for (int i = 0; i < 2; ++i) {
        auto* wnd = new CVideoWnd(kTitles[i], this);
        // Both windows carry the control id; their titles tell them apart.
        wnd->setProperty("dlgCtrlId", idc::kVideoWindow);
        wnd->Open(0, this);
        m_pVideoWnd[i] = wnd;
    }
    m_pVideoWnd[0]->setGeometry(kVideoRect);
    m_pVideoWnd[1]->setGeometry(kPreviewRect);
    // The wheel over the main video window zooms it, a double click makes it full screen: the
    // view's filter over the whole application sees both (InstallKeys).
    for (CVideoWnd* wnd : m_pVideoWnd) {
        wnd->show();
        wnd->Redraw();
    }
}

void C_mirn_eye_player_exe_view::CreateButtons() {
    for (const MainButton& b : kMainButtons) {
        auto* button = new CUITrackLookButton(this, b.id);
        button->setText(QString::fromLatin1(b.caption));
        button->SetBitmaps(b.normal, b.hover, b.disabled, b.pressed);
        const int id = b.id;
        connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
        m_buttons.push_back(button);
    }
    // LAST exists but is hidden and never placed.
    auto* last = new CUITrackLookButton(this, idc::kLast);
    last->setText(QStringLiteral("LAST"));
    last->hide();
    connect(last, &QAbstractButton::clicked, this, [this] { OnCommand(idc::kLast); });
    m_buttons.push_back(last);
}

void C_mirn_eye_player_exe_view::PlaceControls() {
    for (const MainButton& b : kMainButtons) {
        CUITrackLookButton* button = Button(b.id);
        button->setGeometry(b.rect);
        button->SetWindowRegion(QRegion(0, 0, b.rect.width(), b.rect.height()));
        button->setEnabled(b.enabled);
        button->show();
    }

    m_pFileList = new CRecordFileList(this);
    SetDlgCtrlID(m_pFileList, idc::kFileList);
    m_pFileList->setGeometry(kFileListRect);
    // The dialog's own font, as the list control of a form has: the dates fit their column.
    m_pFileList->setFont(MakeFont(DefaultGuiLogFont()));
    connect(m_pFileList, &CRecordFileList::recordItemChanged, this,
            &C_mirn_eye_player_exe_view::OnRecordItemChanged);
    connect(m_pFileList, &CRecordFileList::recordDoubleClicked, this,
            &C_mirn_eye_player_exe_view::OnRecordDoubleClicked);

    m_pCheckAll = new QCheckBox(this);
    SetDlgCtrlID(m_pCheckAll, idc::kCheckAll);
    m_pCheckAll->setGeometry(kCheckAllRect);
    m_pCheckAll->setChecked(false);
    m_pCheckAll->setFocusPolicy(Qt::NoFocus);
    // Drawn like the rows' own boxes in the list below it.
    m_pCheckAll->setAttribute(Qt::WA_TranslucentBackground);
    connect(m_pCheckAll, &QCheckBox::clicked, this, [this] { OnCommand(idc::kCheckAll); });

    for (const MainLabel& l : kMainLabels) {
        auto* label = new CLabel(this, l.id);
        label->setGeometry(l.rect);
        label->SetTextColor(QColor::fromRgb(l.text_colour));
        if (l.transparent) {
            label->SetTransparent(true);
        } else {
            label->SetBkColor(QColor::fromRgb(l.back_colour));
        }
        if (l.face) {
            label->SetFontName(QString::fromLatin1(l.face));
            label->SetFontSize(l.height);
            label->SetFontBold(l.bold);
        }
        label->SetText(l.lang ? GetLangText(*l.lang) : QString::fromUtf8(l.text));
        label->show();
        m_labels.push_back(label);
    }
    // The column titles stand centred over their centred columns; the check-all box sits in
    // front of the first one.
    for (int id : {idc::kDateTitle, idc::kTimeTitle, idc::kKindTitle})
        Label(id)->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // A click on a column title sorts by it.
    m_pFileList->attachSortTitle(Label(idc::kDateTitle), 0);
    m_pFileList->attachSortTitle(Label(idc::kTimeTitle), 1);
    m_pFileList->attachSortTitle(Label(idc::kKindTitle), 2);
    m_pCheckAll->raise();

    m_pVideoWnd[1]->setGeometry(kPreviewRect);
    m_pVideoWnd[1]->show();
    CreateCaptions();
}

void C_mirn_eye_player_exe_view::CreateSliders() {
    for (const MainSlider& s : kMainSliders) {
        auto* slider = new CBitmapSlider(this, s.id);
        slider->setGeometry(s.rect);
        slider->SetChannelBitmaps(s.channel, s.active_channel);
        slider->SetThumbBitmaps(s.thumb, s.active_thumb);
        slider->show();
        if (s.id == idc::kPositionSlider) m_pPositionSlider = slider;
        if (s.id == idc::kSpeedSlider) m_pSpeedSlider = slider;
        if (s.id == idc::kVolumeSlider) m_pVolumeSlider = slider;
    }
    struct Start {
        CBitmapSlider* slider;
        int minimum, maximum, position;
    };
    // Clicked sliders take the keys (arrows) but draw no dotted focus frame on the skin.
    for (CBitmapSlider* slider : {m_pPositionSlider, m_pSpeedSlider, m_pVolumeSlider})
        slider->DrawFocusRect(false);
    m_pSpeedMarks = new CSpeedMarks(m_pSpeedSlider);
    connect(m_pSpeedMarks, &CSpeedMarks::markClicked, this, [this](int mark) {
        SetSpeedMark(mark);
        m_pSpeedMarks->SetMark(mark);
    });
    for (const Start& s : {Start{m_pSpeedSlider, kSpeedMin, kSpeedMax, kSpeedNormal},
                           Start{m_pVolumeSlider, kVolumeMin, kVolumeMax, kVolumeStart}}) {
        s.slider->SetRange(s.minimum, s.maximum);
        s.slider->SetMarginLeft(0);
        s.slider->SetMarginRight(0);
        s.slider->Enable(true);
        s.slider->SetPosition(s.position);
        s.slider->update();
    }
}

CUITrackLookButton* C_mirn_eye_player_exe_view::Button(int id) const {
    for (CUITrackLookButton* b : m_buttons)
        if (GetDlgCtrlID(b) == id) return b;
    return nullptr;
}

CBitmapSlider* C_mirn_eye_player_exe_view::Slider(int id) const {
    for (CBitmapSlider* s : {m_pPositionSlider, m_pSpeedSlider, m_pVolumeSlider})
        if (s && GetDlgCtrlID(s) == id) return s;
    return nullptr;
}

CLabel* C_mirn_eye_player_exe_view::Label(int id) const {
    for (CLabel* l : m_labels)
        if (GetDlgCtrlID(l) == id) return l;
    return nullptr;
}

}  // namespace kov
