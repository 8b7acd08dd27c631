// The video window's outputs: the still capture and the print page of the kept picture.
#include <QDateTime>
#include <QFileInfo>
#include <QPrinter>

#include <vector>

#include "platform/qt/locale_format.h"
#include "platform/still_image_file.h"
#include "text/text_table.h"
#include "ui/widgets/print_page.h"
#include "ui/widgets/video_wnd.h"

namespace kov {

namespace {

constexpr int kStillQuality = 70;

CalendarTime calendar_of(const QDateTime& dt) {
    CalendarTime t;
    t.year = uint16_t(dt.date().year());
    t.month = uint16_t(dt.date().month());
    t.day = uint16_t(dt.date().day());
    // Qt counts Monday as 1 and Sunday as 7; the remainder makes Sunday 0, as
    // AddMinutesToCalendarTime counts it.
    t.day_of_week = uint16_t(dt.date().dayOfWeek() % 7);
    t.hour = uint16_t(dt.time().hour());
    t.minute = uint16_t(dt.time().minute());
    t.second = uint16_t(dt.time().second());
    t.milliseconds = uint16_t(dt.time().msec());
    return t;
}

// The kept picture with its overlay as a bottom-up BGR array; empty when there is none to use.
std::vector<uint8_t> compose(CVideoWnd& wnd, int* w, int* h) {
    if (!wnd.HasPicture() || wnd.FromPreview() != 0) return {};
    *w = wnd.PictureWidth();
    *h = wnd.PictureHeight();
    // Multiplied in 64 bits so that large dimensions cannot overflow an int.
    if (int64_t(*w) * *h <= 0) return {};
    // ComposeFrame writes three bytes per pixel, so the last quarter of the buffer stays zero.
    std::vector<uint8_t> pixels(size_t(*w) * *h * 4);
    if (!wnd.ComposeFrame(pixels.data())) return {};
    return pixels;
}

}  // namespace

QString FreeStillName(const QString& path) {
    if (!QFileInfo::exists(path)) return path;
    // The extension is looked for in the file name only: a dot in a folder name is none.
    const int dot = path.lastIndexOf(u'.');
    const int slash = path.lastIndexOf(u'/');
    // Covers both a dot in a folder and no dot at all. In "/a.b/shot" the dot is at 2 and the
    // slash at 4, so there is no extension; with neither, both are -1.
    const QString ext = dot <= slash ? QString() : path.mid(dot);
    // For "/p/shot.jpg" the stem is "/p/shot" and the first candidate "/p/shot_000.jpg".
    const QString stem = path.left(qMax(0, path.size() - 4));
    for (int n = 0; n <= 998; ++n) {
        const QString candidate = stem + QString::asprintf("_%03d", n) + ext;
        if (!QFileInfo::exists(candidate)) return candidate;
    }
    return path;
}

FrameInfo CVideoWnd::LastFrame() {
    std::lock_guard<std::mutex> g(render_lock_);
    return last_frame_;
}

// Composes the picture first and picks a name only when there is one. An empty path or a missing
// picture returns the default result, with no error text, so the caller can tell it from a failed
// write.
StillCapture CVideoWnd::CaptureStill(const QString& chosen) {
    StillCapture result;
    if (chosen.isEmpty()) return result;
    int w = 0, h = 0;
    const std::vector<uint8_t> pixels = compose(*this, &w, &h);
    if (pixels.empty()) return result;
    // Stored before writing so that a failure also reports the path that was tried.
    result.path = FreeStillName(chosen);
    c_still_image_save_file writer;
    result.written = writer.Save(result.path.toStdString(), pixels.data(), w * h * 3, w, h,
                                 kStillQuality);
    if (!result.written) {
        result.error = QString::fromStdString(writer.LastError());
        // FreeStillName hands back the chosen name while it exists only when no numbered name was
        // free, so this case gets its own message.
        if (QFileInfo::exists(result.path) && result.path == chosen)
            result.error = QStringLiteral("the file and all its numbered names exist");
    }
    return result;
}

namespace {

// Gathers everything the page shows, and returns false when there is no picture or it came from a
// preview. The composing must come first, because it refreshes the overlay texts read below.
bool print_content(CVideoWnd& wnd, PrintPageContent* c) {
    int w = 0, h = 0;
    const std::vector<uint8_t> pixels = compose(wnd, &w, &h);
    if (pixels.empty()) return false;
    // The image only wraps the vector's memory. The row length is given because Qt would otherwise
    // expect rows padded to four bytes.
    const QImage bottom_up(pixels.data(), w, h, w * 3, QImage::Format_BGR888);
    // Turning the rows top-down also makes a copy, which the content keeps after the vector is
    // gone.
    c->picture = bottom_up.mirrored(false, true);
    const FrameInfo frame = wnd.LastFrame();
    c->width = frame.width;
    c->height = frame.height;
    c->title = GetLangText(lang::PRINT_TITLE);
    // ComposeFrame has just formatted the overlay's texts for this frame.
    c->date_text = wnd.DateText();
    c->time_text = wnd.TimeText();
    c->g[0] = OverlayGValue(frame.gsensor_x);
    c->g[1] = OverlayGValue(frame.gsensor_y);
    c->g[2] = OverlayGValue(frame.gsensor_z);
    c->speed_knots = frame.speed;
    // The printing time is moved by the same offset and extra hour as the frame's own time, so
    // both on the page follow one clock.
    int64_t minutes = frame.time_offset;
    if (frame.extra_hour != 0) minutes += 60;
    CalendarTime now = calendar_of(QDateTime::currentDateTime());
    if (minutes != 0) now = AddMinutesToCalendarTime(now, minutes);
    const LocalePictures pictures = system_locale_pictures();
    c->print_date_text = format_date(date_with_day_picture(pictures.short_date), now, pictures);
    c->print_time_text = format_time(widen_time_picture(pictures.time), now, pictures);
    return true;
}

}  // namespace

PrintOutcome CVideoWnd::PrintFrameTo(QPrinter& printer, PrintPageLayout* layout) {
    PrintPageContent content;
    if (!print_content(*this, &content)) {
        PrintOutcome nothing;
        // Having nothing to print is reported as a cancellation rather than a failure.
        nothing.cancelled = true;
        return nothing;
    }
    return PrintPage(printer, content, layout);
}

void CVideoWnd::PrintFrame(int, const CalendarTime&, const CalendarTime&, const CalendarTime&) {
    PrintPageContent content;
    if (!print_content(*this, &content)) return;
    const PrintOutcome outcome = PrintPageWithDialog(this, content);
    // A cancelled dialog stays silent, and so does a failure that brings no message.
    if (!outcome.printed && !outcome.cancelled && !outcome.message.isEmpty())
        ShowPrintFailure(this, outcome);
}

}  // namespace kov
