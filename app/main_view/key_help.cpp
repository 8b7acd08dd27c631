#include "app/main_view/key_help.h"

#include <QKeySequence>

namespace kov {

std::vector<KeyHelpRow> KeyHelpRows(const std::function<QString(const LangText&)>& text_of,
                                    bool native) {
    const auto format = native ? QKeySequence::NativeText : QKeySequence::PortableText;
    const auto key = [format](QKeyCombination k) { return QKeySequence(k).toString(format); };
    const QString slash = QStringLiteral(" / ");
    return {
        {key(Qt::Key_Space), text_of(lang::TIP_PLAY_PAUSE)},
        {key(Qt::Key_Left) + slash + key(Qt::Key_Right), text_of(lang::TIP_STEP_KEYS)},
        {key(Qt::SHIFT | Qt::Key_Left) + slash + key(Qt::SHIFT | Qt::Key_Right),
         text_of(lang::TIP_SEEK_KEYS)},
        {key(Qt::Key_Home) + slash + key(Qt::Key_End), text_of(lang::TIP_FIRST_LAST)},
        {QStringLiteral("+") + slash + QStringLiteral("-"), text_of(lang::TIP_SPEED_KEYS)},
        {key(Qt::Key_Up) + slash + key(Qt::Key_Down), text_of(lang::TIP_VOLUME_KEYS)},
        {key(Qt::Key_M), text_of(lang::TIP_MUTE)},
        {key(Qt::CTRL | Qt::Key_O), text_of(lang::TIP_OPEN)},
        {key(Qt::CTRL | Qt::Key_S), text_of(lang::TIP_CAPTURE)},
        {key(Qt::CTRL | Qt::Key_P), text_of(lang::TIP_PRINT)},
        {key(Qt::CTRL | Qt::Key_B), text_of(lang::TIP_BACKUP)},
        {key(Qt::Key_F11) + QStringLiteral(", ") + text_of(lang::TIP_DOUBLE_CLICK),
         text_of(lang::TIP_FULL_SCREEN)},
        {key(Qt::Key_F1), text_of(lang::TIP_KEYS)},
        // The export's own keys (main_view_export.cpp).
        {key(Qt::Key_I) + slash + key(Qt::Key_O), text_of(lang::TIP_CLIP_MARKS)},
        {key(Qt::Key_N) + slash + key(Qt::Key_P), text_of(lang::TIP_EVENT_KEYS)},
        {key(Qt::Key_B), text_of(lang::TIP_BOOKMARK_ADD)},
        {key(Qt::Key_BracketLeft) + slash + key(Qt::Key_BracketRight), text_of(lang::TIP_BOOKMARK_JUMP)},
        {key(Qt::Key_F2), text_of(lang::TIP_BOOKMARK_LIST)},
        // The privacy review's own key (main_view_privacy.cpp).
        {key(Qt::Key_R), text_of(lang::TIP_PRIVACY_REVIEW)},
        // The EVENTS view's own keys (main_view_events.cpp).
        {key(Qt::Key_N) + slash + key(Qt::Key_V) + slash + key(Qt::Key_D) + slash + key(Qt::Key_C) + slash +
             key(Qt::Key_K),
         text_of(lang::TIP_EVENT_REVIEW)},
    };
}

}  // namespace kov
