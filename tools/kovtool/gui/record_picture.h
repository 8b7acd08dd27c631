#pragma once
// For the picture commands: a widget application without a display, and picture K of a record
// drawn into a main video window as forward play draws it.
#include <QApplication>

#include <memory>
#include <string>

namespace kov {
class CVideoWnd;
}

namespace kovtool {

// The application the video window needs; offscreen unless a platform was chosen.
std::unique_ptr<QApplication> make_widget_app();

// Decodes picture `index` (0-based, forward order) of the record and renders it into `wnd`
// (opened, 640 x 480, main playback). False with the reason when there is no such picture.
bool render_record_picture(const std::string& path, long index, kov::CVideoWnd& wnd,
                           std::string* error);

// Sizes `wnd` to 640 x 480, opens it for main playback and renders picture `index` into it, as
// the still and print commands draw their picture.
bool show_record_picture(const std::string& path, long index, kov::CVideoWnd& wnd,
                         std::string* error);

// Parses a non-negative whole number; false when `text` is none.
bool parse_index(const std::string& text, long* out);

}  // namespace kovtool
