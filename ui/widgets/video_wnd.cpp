#include "ui/widgets/video_wnd.h"

#include "ui/widgets/speed_figures.h"

#include <QFontMetrics>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/color_converter.h"
#include "ui/widgets/picture_rows.h"
#include "platform/qt/locale_format.h"
#include "platform/qt/posted_message.h"
#include "platform/qt/skin_image.h"
#include "ui/widgets/video_overlay.h"

namespace kov {

namespace {

// Truncation toward zero that stays defined for any number a damaged GPS sentence gives:
// saturated at the ends of the range, NaN as 0.
template <typename Int>
Int truncate_saturated(double v) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(v)) return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
    // For 64-bit integers this rounds up to 2^63, one past the largest value, so the test below
    // must be >= and not >.
    constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
    if (v <= lo) return std::numeric_limits<Int>::min();
    if (v >= hi) return std::numeric_limits<Int>::max();
    return static_cast<Int>(v);
}

}  // namespace

CVideoWnd::CVideoWnd(const QString& title, QWidget* parent) : QWidget(parent) {
    setWindowTitle(title);
    setObjectName(title);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

CVideoWnd::~CVideoWnd() { Close(); }

// One lock shared by all windows, so ComposeFrame runs for one window at a time.
std::mutex& CVideoWnd::compose_lock() {
    static std::mutex lock;
    return lock;
}

bool CVideoWnd::Open(int index, QObject* notify) {
    std::lock_guard<std::mutex> g(render_lock_);
    opened_ = true;
    overlay_font_ = OverlayFont();
    idle_picture_ = LoadSkinImage(kIdlePictureId);
    // Without the skin's picture a black one stands in, so RedrawLocked has something to stretch.
    if (idle_picture_.isNull()) {
        idle_picture_ = QImage(320, 240, QImage::Format_RGB32);
        idle_picture_.fill(Qt::black);
    }
    index_ = index;
    notify_ = notify;
    if (!converter_) converter_ = std::make_unique<CColorConverter>();
    client_w_ = width();
    client_h_ = height();
    return true;
}

void CVideoWnd::Close() {
    {
        std::lock_guard<std::mutex> g(render_lock_);
        opened_ = false;
        // Points into the converter's output, so it is dropped before the converter is destroyed
        // below.
        kept_bgr_ = nullptr;
        spare_ = QImage();
        drawn_chunk_position_ = -1;
    }
    // Released outside the lock: with opened_ false, RenderFrame and RedrawLocked return before
    // they use the idle picture or the converter.
    idle_picture_ = QImage();
    converter_.reset();
}

void CVideoWnd::Clear() {
    {
        std::lock_guard<std::mutex> g(render_lock_);
        kept_bgr_ = nullptr;
        time_text_.clear();
        last_frame_ = FrameInfo{};
        drawn_chunk_position_ = -1;
    }
    // Called after the block above has ended, because Redraw takes the same non-recursive lock.
    // The picture size stays, so a next frame of equal size reaches the second init branch in
    // RenderFrame.
    Redraw();
}

// Only stores the values; RenderFrame applies them to the next picture.
void CVideoWnd::SetZoom(int amount, int centre_x, int centre_y) {
    zoom_amount_ = amount;
    zoom_centre_x_ = centre_x;
    zoom_centre_y_ = centre_y;
}

void CVideoWnd::Post(unsigned msg, qintptr wparam, qintptr lparam) {
    // The QPointer turns null when the receiver is destroyed, and messages are then dropped.
    if (notify_) postMessage(notify_.data(), msg, static_cast<quintptr>(wparam), lparam);
}

QImage CVideoWnd::PictureImageLocked() const {
    QImage image;
    if (kept_bgr_) BottomUpBgrToRgb32(kept_bgr_, picture_width_, picture_height_, &image);
    return image;
}

void CVideoWnd::RenderFrame(CVideoWnd* window, const FrameInfo* info, int from_preview) {
    if (!window || !info) return;
    CVideoWnd& w = *window;
    std::lock_guard<std::mutex> g(w.render_lock_);
    if (!w.opened_ || !w.converter_) return;

    w.from_preview_ = from_preview;
    if (w.zoom_amount_ < 0) w.zoom_amount_ = 0;
    const int W = w.client_w_, H = w.client_h_;

    w.last_frame_ = *info;
    int pw = info->width, ph = info->height;
    int luma_stride = info->luma_stride, chroma_stride = info->chroma_stride;
    // A field picture is read as every second row: 480 rows become 240, with the strides doubled
    // to step over the other field.
    if (info->field_picture == 1) {
        ph >>= 1;
        w.last_frame_.height >>= 1;
        luma_stride *= 2;
        chroma_stride *= 2;
    }
    if (pw <= 0 || ph <= 0 || !info->planes) return;

    if (pw != w.picture_width_ || ph != w.picture_height_) {
        w.converter_->init(pw, ph);
        w.picture_width_ = pw;
        w.picture_height_ = ph;
        // Readers pair this pointer with the picture size, so the old picture must not outlive a
        // size change.
        w.kept_bgr_ = nullptr;
        w.Post(WM_VIDEO_SIZE, w.index_, 0);
    } else if (!w.kept_bgr_) {
        w.converter_->init(pw, ph);
    }

    const uint8_t* planes[3] = {info->planes[0], info->planes[1], info->planes[2]};
    w.kept_bgr_ = w.converter_->convert(luma_stride, chroma_stride, planes, pw, ph);
    ++w.frames_rendered_;
    if (!w.kept_bgr_) return;
    w.drawn_chunk_position_ = info->chunk_position;

    const int Z = w.zoom_amount_;
    if (W > 0 && H > 0) {
        // Turned, widened and (unless it fills the window as it is) stretched straight into the
        // canvas, in one pass.
        QImage canvas = std::move(w.spare_);
        if (pw == W + Z && ph == H + Z) {
            BottomUpBgrToRgb32(w.kept_bgr_, pw, ph, &canvas);
        } else {
            w.stretch_.Run(w.kept_bgr_, pw, ph, W + Z, H + Z, &canvas);
        }
        {
            // The inner scope ends the painter before the canvas is copied or moved away. The
            // overlay goes on the enlarged canvas, so it is zoomed past and cropped together with
            // the picture.
            QPainter p(&canvas);
            w.DrawOverlay(p, true, true);
        }
        const double cx = w.zoom_centre_x_, cy = w.zoom_centre_y_, pz = w.previous_zoom_;
        // Scales the distance from the canvas edge to the zoom point by the growth since the last
        // frame, so that the point stays put. With W 640, centre 100, pan 0 and zoom going from 0
        // to 320, px is 100 * 960 / 640 - 100 = 50.
        double px = (cx + w.pan_x_) * (W + Z) / (W + pz) - cx;
        double py = (cy + w.pan_y_) * (H + Z) / (H + pz) - cy;
        if (px < 0) px = 0;
        if (py < 0) py = 0;
        // An offset above Z would carry the crop past the canvas edge, so it returns to 0. Without
        // zoom this leaves the pan at 0.
        if ((W + Z) - px < W) px = 0;
        if ((H + Z) - py < H) py = 0;
        w.pan_x_ = px;
        w.pan_y_ = py;
        if (Z == 0) {
            // The canvas already has the window's size and is shown itself; the image it replaces
            // becomes the next canvas.
            w.spare_ = w.HandOver(std::move(canvas));
        } else {
            // Zoomed, a window-sized part is copied out and the large canvas is kept for the next
            // frame.
            w.HandOver(canvas.copy(static_cast<int>(px), static_cast<int>(py), W, H));
            w.spare_ = std::move(canvas);
        }
    }
    w.previous_zoom_ = Z;

    // The sentence's own figure (in millionths of a knot), not whole knots.
    w.Post(WM_VIDEO_SPEED, kSpeedReportScale,
           truncate_saturated<int64_t>(SpeedKnots(info->speed) * kSpeedReportScale));
    w.Post(WM_VIDEO_STATUS, 0, info->status);
    // Sent as whole numbers with four decimals kept: 1.23456 becomes 12345.
    w.Post(WM_VIDEO_POSITION, truncate_saturated<int32_t>(info->latitude * 10000),
           truncate_saturated<int32_t>(info->longitude * 10000));
    w.Post(WM_VIDEO_FRAME, 0, 0);
}

void CVideoWnd::DrawOverlay(QPainter& p, bool update_texts, bool draw) {
    if (update_texts) FormatOverlayTexts(last_frame_, &date_text_, &time_text_);
    if (!(update_texts && draw)) return;
    DrawOverlayTexts(p, overlay_font_, last_frame_, date_text_, time_text_, g_values_,
                     &overlay_cache_);
}

void CVideoWnd::Redraw() {
    {
        std::lock_guard<std::mutex> g(render_lock_);
        RedrawLocked();
    }
}

// Stretches the kept picture, or the idle one, over the whole client area. Zoom and pan are not
// applied here; they return with the next rendered frame.
void CVideoWnd::RedrawLocked() {
    if (!opened_) return;
    const int W = client_w_, H = client_h_;
    if (W <= 0 || H <= 0) return;
    QImage canvas(W, H, QImage::Format_RGB32);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (kept_bgr_) {
        p.drawImage(QRect(0, 0, W, H), PictureImageLocked());
        DrawOverlay(p, true, true);
    } else {
        p.drawImage(QRect(0, 0, W, H), idle_picture_);
    }
    p.end();
    HandOver(std::move(canvas));
}

QImage CVideoWnd::HandOver(QImage image) {
    {
        std::lock_guard<std::mutex> g(display_lock_);
        std::swap(display_, image);
    }
    // One queued repaint at a time; the UI thread always paints the newest image.
    if (!update_pending_.exchange(true))
        QMetaObject::invokeMethod(this, [this] {
            // Cleared before update(), so an image handed over from now on queues its own repaint.
            update_pending_ = false;
            update();
        }, Qt::QueuedConnection);
    return image;
}

bool CVideoWnd::ComposeFrame(uint8_t* out) {
    std::lock_guard<std::mutex> c(compose_lock());
    QImage picture;
    {
        std::lock_guard<std::mutex> g(render_lock_);
        if (!kept_bgr_ || !out) return false;
        // A converted copy, so the render lock can be released before the pixel loop and frames
        // wait only for the copy and the overlay.
        picture = PictureImageLocked();
        QPainter p(&picture);
        DrawOverlay(p, true, true);
    }
    const int w = picture.width(), h = picture.height();
    for (int row = 0; row < h; ++row) {
        const QRgb* src = reinterpret_cast<const QRgb*>(picture.constScanLine(h - 1 - row));
        uint8_t* dst = out + static_cast<size_t>(row) * w * 3;
        for (int x = 0; x < w; ++x) {
            dst[3 * x] = static_cast<uint8_t>(qBlue(src[x]));
            dst[3 * x + 1] = static_cast<uint8_t>(qGreen(src[x]));
            dst[3 * x + 2] = static_cast<uint8_t>(qRed(src[x]));
        }
    }
    return true;
}

void CVideoWnd::GetFrameTime(CalendarTime* out) {
    if (!out) return;
    std::lock_guard<std::mutex> g(render_lock_);
    *out = from_preview_ ? CalendarTime{} : last_frame_.date_time;
}

// These getters take the render lock themselves, so code already holding it must read the fields
// directly.
int CVideoWnd::PictureWidth() { std::lock_guard<std::mutex> g(render_lock_); return picture_width_; }
int CVideoWnd::PictureHeight() { std::lock_guard<std::mutex> g(render_lock_); return picture_height_; }
bool CVideoWnd::HasPicture() { std::lock_guard<std::mutex> g(render_lock_); return kept_bgr_ != nullptr; }
int CVideoWnd::FromPreview() { std::lock_guard<std::mutex> g(render_lock_); return from_preview_; }
QString CVideoWnd::DateText() { std::lock_guard<std::mutex> g(render_lock_); return date_text_; }
QString CVideoWnd::TimeText() { std::lock_guard<std::mutex> g(render_lock_); return time_text_; }
double CVideoWnd::PanX() { std::lock_guard<std::mutex> g(render_lock_); return pan_x_; }
double CVideoWnd::PanY() { std::lock_guard<std::mutex> g(render_lock_); return pan_y_; }

QImage CVideoWnd::DisplayedImage() {
    std::lock_guard<std::mutex> g(display_lock_);
    // The returned image shares its pixels, so the lock is held only briefly and the pixels stay
    // alive while the caller uses them.
    return display_;
}

void CVideoWnd::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QImage shown = DisplayedImage();
    if (shown.isNull()) {
        // The widget is declared opaque and Qt erases nothing beneath it, so it must fill itself
        // until a first image arrives.
        p.fillRect(rect(), Qt::black);
        return;
    }
    p.drawImage(QPoint(0, 0), shown);
}

void CVideoWnd::resizeEvent(QResizeEvent*) {
    // Stored before Redraw, which sizes its canvas from these two values.
    client_w_ = width();
    client_h_ = height();
    Redraw();
}

void CVideoWnd::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) Post(WM_VIDEO_CLICK, index_, 0);
    // Taken here: a press in the picture must not reach the frame, which would drag the window.
    e->accept();
}

void CVideoWnd::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) Post(WM_VIDEO_DBLCLK, index_, 0);
    // The base handler calls mousePressEvent, so a left double click posts WM_VIDEO_DBLCLK and
    // then WM_VIDEO_CLICK.
    QWidget::mouseDoubleClickEvent(e);
}

}  // namespace kov
