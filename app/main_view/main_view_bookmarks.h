// Bookmarks in the main window: B marks the picture shown with an optional note, [ and ] jump to
// the previous / next one, F2 lists them (notes edited, bookmarks removed). They show on the
// position slider and the G-sensor chart and are kept by the record's content hash in a
// bookmark store (the user's data folder by default), never beside the record.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_types.h"
#include "trip/bookmarks.h"
#include "app/main_view/bookmark_list_window.h"

class QWidget;

namespace kov {

class CBitmapSlider;
class CBookmarkMarks;
class CMirnChart;
class IViewHost;

class CMainViewBookmarks : public QObject {
    Q_OBJECT
public:
    // The bookmarks' flags stand on `position` (the position slider) and `chart`; either may
    // be null.
    CMainViewBookmarks(IViewHost& host, CBitmapSlider* position, CMirnChart* chart);
    ~CMainViewBookmarks() override;

    // The note dialog of B (a line of text, Enter keeps it): false when cancelled. `note`
    // holds the current note on entry. Tests replace it; the default is a small input dialog.
    using NoteAsker = std::function<bool(QWidget* owner, const QString& picture_time,
                                         QString* note)>;
    using Message = std::function<void(QWidget* owner, const QString& text)>;
    void SetNoteAsker(NoteAsker asker) { m_ask = std::move(asker); }
    void SetMessage(Message message) { m_message = std::move(message); }
    // Where bookmarks are kept (made on first use: the library when one is in use, else the
    // user's data folder).
    void SetStore(std::unique_ptr<IBookmarkStore> store);
    IBookmarkStore& Store();
    // The library may have appeared (an import made it): a store chosen without it is chosen
    // again at its next use, so that bookmarks go into the library from then on.
    void OnLibraryChanged();

    // After the view loaded a record for playback: its hash and picture times are worked out
    // on a thread of their own, then its bookmarks are read and shown.
    void OnRecordLoaded(const QString& path);
    // Waits for the loaded record's hash when it is still being worked out. False when the
    // record has none (nothing loaded, or the file could not be read).
    bool WaitForRecord();

    // Keys B, [, ], F2.
    void Add();
    void Next();
    void Previous();
    void ShowList();

    // Edits by position in Bookmarks(); false with a message shown when they cannot be kept.
    bool SetNote(size_t index, const QString& note);
    bool Remove(const std::vector<size_t>& indexes);
    void JumpTo(size_t index);

    const std::vector<Bookmark>& Bookmarks() const { return m_bookmarks; }
    const QString& Record() const { return m_record; }
    const std::string& RecordHash() const { return m_hash; }
    // The recording time of a picture of the loaded record as the list shows it.
    QString PictureTimeText(std::int64_t picture) const;
    CBookmarkListWindow* ListWindow() const { return m_list; }
    CBookmarkMarks* SliderMarks() const { return m_sliderMarks; }
    CBookmarkMarks* ChartMarks() const { return m_chartMarks; }

signals:
    // The loaded record's bookmarks changed (read, added, edited, removed).
    void bookmarksChanged();

private:
    struct RecordFacts {
        std::string hash;
        std::string error;
        std::vector<CalendarTime> picture_times;  // year 0: no time
        int frames_per_second = 30;
    };
    // `known_hash`: the file's hash from an earlier load of the same file, else empty.
    static RecordFacts ReadRecordFacts(const std::string& path, const std::string& known_hash,
                                       const std::atomic<bool>& stop);
    // Path, size and change time: the same key means the same bytes were hashed before.
    static std::string FileKey(const std::string& path);
    void StopReading();
    // Past the record's last bookmark (direction > 0) or before its first: the play list's
    // next record with one, or a notice that there is none.
    void CrossToBookmark(int direction);
    void TakeFacts();
    bool Playing() const;
    int CurrentPicture() const;
    // Changes the bookmarks of the record with `hash` and keeps them; false (message shown)
    // when they cannot be read or kept.
    bool Change(const std::string& hash, const std::function<void(std::vector<Bookmark>&)>& edit);
    void Show();
    void FillList();

    IViewHost& m_host;
    QWidget* m_view;  // the owner of its dialogs
    std::unique_ptr<IBookmarkStore> m_store;
    bool m_storeChosen = false;  // made by Store(), not given by SetStore
    CBookmarkMarks* m_sliderMarks = nullptr;
    CBookmarkMarks* m_chartMarks = nullptr;
    QPointer<CBookmarkListWindow> m_list;
    NoteAsker m_ask;
    Message m_message;

    QString m_record;       // the loaded record the bookmarks belong to
    std::string m_hash;     // its SHA-256; empty until known or when it has none
    std::string m_loadError;
    std::vector<Bookmark> m_bookmarks;
    std::vector<CalendarTime> m_pictureTimes;
    int m_framesPerSecond = 30;
    int m_lastJump = -1;    // the bookmark jumped to last

    // The facts of the loaded record being worked out.
    std::future<RecordFacts> m_facts;
    std::unique_ptr<std::atomic<bool>> m_stop;
    int m_generation = 0;
    std::string m_factsKey;  // FileKey of the record being worked out
    std::map<std::string, std::string> m_knownHashes;  // FileKey -> hash, this session
};

}  // namespace kov
