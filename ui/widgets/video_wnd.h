#pragma once
// The child window in which a record's pictures appear, with the date/time/G-sensor/speed overlay.
//
// RenderFrame runs on the transform's decode or display thread: it converts, stretches and draws
// into an image under the render lock, then hands the finished image to the UI thread, which only
// paints it. Notifications to the main view are posted, never sent, so the transform's thread
// never waits on the UI thread while it holds a lock.
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/engine_types.h"
#include "ui/widgets/picture_rows.h"
#include "ui/widgets/video_overlay.h"

class QPrinter;

namespace kov {

class CColorConverter;

constexpr unsigned WM_VIDEO_CLICK = 1025;
constexpr unsigned WM_VIDEO_SIZE = 1026;
constexpr unsigned WM_VIDEO_DBLCLK = 1028;
constexpr unsigned WM_VIDEO_SPEED = 1030;
constexpr unsigned WM_VIDEO_POSITION = 1031;
constexpr unsigned WM_VIDEO_STATUS = 1032;
constexpr unsigned WM_VIDEO_FRAME = 1033;

constexpr int kVideoWndId = 845;
constexpr int kIdlePictureId = 649;

// A name for a still capture that names no existing file: `path` itself when free, else the
// first free of "<path without its last 4 characters>_NNN<path from its last '.'>" for NNN 000
// to 998; `path` when all are taken (the writer then refuses to replace it).
QString FreeStillName(const QString& path);

// What a still capture did.
struct StillCapture {
    bool written = false;
    QString path;   // the file written, or the one that could not be
    QString error;  // why it was not written; empty when there was nothing to say
};

struct PrintOutcome;
struct PrintPageLayout;

class CVideoWnd : public QWidget {
    Q_OBJECT
public:
    CVideoWnd(const QString& title, QWidget* parent = nullptr);
    ~CVideoWnd() override;

    bool Open(int index, QObject* notify);
    void Close();
    void Clear();

    // Draws one picture; called on the transform's threads (under the window's window lock).
    static void RenderFrame(CVideoWnd* window, const FrameInfo* info, int from_preview);

    void Redraw();
    // The kept picture with its overlay as a bottom-up 24-bit BGR array of the picture size
    // (picture width x height x 3 bytes); false (out untouched) when there is no picture.
    bool ComposeFrame(uint8_t* out);
    // Date and time of the last frame without its time offset; zero after a preview frame.
    void GetFrameTime(CalendarTime* out);

    // Taken by the main view's render callback and its mouse-wheel handler.
    std::mutex& WindowLock() { return window_lock_; }
    // Zoom (extra pixels on both client dimensions) and the point that stays in place; set under
    // the window lock.
    void SetZoom(int amount, int centre_x, int centre_y);
    int ZoomAmount() const { return zoom_amount_; }

    int PictureWidth();
    int PictureHeight();
    bool HasPicture();
    // Pictures drawn since the window was made; tells whether a new one arrived.
    uint64_t FramesRendered() const { return frames_rendered_; }
    // The record position of the picture drawn last (-1: none since the window was cleared).
    int64_t DrawnChunkPosition() const { return drawn_chunk_position_; }
    int FromPreview();
    // Texts of the overlay as last formatted (for the status panel and tests).
    QString DateText();
    QString TimeText();
    // The image shown at the last paint hand-over (tests and screenshots).
    QImage DisplayedImage();
    double PanX();
    double PanY();

    // Saves the kept picture with its overlay (JPEG, or a bitmap for ".bmp"), never replacing a
    // file. Nothing without a picture, after a preview picture, or for an empty path.
    StillCapture CaptureStill(const QString& path);
    // Prints the kept picture's page after the print dialog; the page routine tells the user
    // what failed. The index and the three times are the main view's and are not used.
    void PrintFrame(int index, const CalendarTime& start, const CalendarTime& current,
                    const CalendarTime& end);
    // The same page on a printer set up by the caller (no dialog, no message box).
    PrintOutcome PrintFrameTo(QPrinter& printer, PrintPageLayout* layout = nullptr);
    // A copy of the last frame's info (its height already halved for a field picture).
    FrameInfo LastFrame();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    // Both run with the render lock held.
    void DrawOverlay(QPainter& painter, bool update_texts, bool draw);
    void RedrawLocked();
    QImage PictureImageLocked() const;  // the kept picture as a top-down image
    // Shows `image`; the image shown before comes back for reuse.
    QImage HandOver(QImage image);
    void Post(unsigned msg, qintptr wparam, qintptr lparam);

    std::mutex render_lock_;
    std::mutex window_lock_;
    static std::mutex& compose_lock();

    int index_ = 0;
    QPointer<QObject> notify_;
    bool opened_ = false;
    QFont overlay_font_;
    QImage idle_picture_;
    int picture_width_ = 320;
    int picture_height_ = 240;
    std::unique_ptr<CColorConverter> converter_;
    // The kept picture: the converter's output (bottom-up B, G, R of picture size), valid until
    // the next conversion; null until a frame arrives and after Clear.
    const uint8_t* kept_bgr_ = nullptr;
    // The canvas of the next hand-over, reused from frame to frame.
    QImage spare_;
    PictureStretch stretch_;
    OverlayTextCache overlay_cache_;
    FrameInfo last_frame_{};
    QString date_text_, time_text_;
    double g_values_[3] = {0, 0, 0};
    int zoom_amount_ = 0;
    int zoom_centre_x_ = 0, zoom_centre_y_ = 0;
    double pan_x_ = 0, pan_y_ = 0;
    double previous_zoom_ = 0;
    int from_preview_ = 0;
    // Client size as seen by the rendering thread (widget geometry is UI-thread state).
    std::atomic<int> client_w_{0}, client_h_{0};
    std::atomic<uint64_t> frames_rendered_{0};
    std::atomic<int64_t> drawn_chunk_position_{-1};

    std::mutex display_lock_;
    QImage display_;
    std::atomic<bool> update_pending_{false};
};

}  // namespace kov
