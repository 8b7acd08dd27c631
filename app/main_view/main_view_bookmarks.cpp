#include "app/main_view/main_view_bookmarks.h"

#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "engine/file_io.h"
#include "library/fleet.h"
#include "library/library_bookmarks.h"
#include "platform/content_hash.h"
#include "text/text_table.h"
#include "trip/trip_reader.h"
#include "ui/controls/bitmap_slider.h"
#include "ui/widgets/bookmark_marks.h"
#include "ui/widgets/mirn_chart.h"
#include "app/main_view/bookmark_list_window.h"
#include "app/main_view/view_host.h"

namespace kov {

CMainViewBookmarks::CMainViewBookmarks(IViewHost& host, CBitmapSlider* position, CMirnChart* chart)
    : QObject(host.Widget()), m_host(host), m_view(host.Widget()) {
    m_ask = [](QWidget* owner, const QString& picture_time, QString* note) {
        QInputDialog dialog(owner);
        dialog.setObjectName(QStringLiteral("bookmarkNoteDialog"));
        dialog.setWindowTitle(GetLangText(lang::BOOKMARK_TITLE));
        dialog.setLabelText(GetLangText(lang::BOOKMARK_NOTE).arg(picture_time));
        dialog.setTextValue(*note);
        dialog.resize(std::max(dialog.width(), 380), dialog.height());
        if (dialog.exec() != QDialog::Accepted) return false;
        *note = dialog.textValue();
        return true;
    };
    m_message = [](QWidget* owner, const QString& text) {
        QMessageBox::warning(owner, GetLangText(lang::MESSAGE_TITLE), text);
    };
    if (CBitmapSlider* slider = position) {
        m_sliderMarks = new CBookmarkMarks(slider, [slider](std::int64_t picture) {
            return slider->Pos2Pixel(int(std::min<std::int64_t>(picture, slider->GetRangeMax())));
        });
    }
    if (chart) {
        // The chart is drawn per picture, as its event marks are.
        m_chartMarks = new CBookmarkMarks(chart, [&host, chart](std::int64_t picture) {
            const int count = std::max(host.PositionCount(), 1);
            return int(double(picture) / count * chart->width());
        });
    }
}

// The worker posts to this object and reads the stop flag it owns, so it must have ended before
// the members go.
CMainViewBookmarks::~CMainViewBookmarks() { StopReading(); }

void CMainViewBookmarks::SetStore(std::unique_ptr<IBookmarkStore> store) {
    m_store = std::move(store);
    m_storeChosen = false;
}

void CMainViewBookmarks::OnLibraryChanged() {
    // A library store stays; a store given from outside stays.
    if (m_storeChosen && !dynamic_cast<library::LibraryBookmarkStore*>(m_store.get())) {
        m_store.reset();
        m_storeChosen = false;
    }
}

IBookmarkStore& CMainViewBookmarks::Store() {
    if (!m_store) {
        std::string warning;
        m_store = library::OpenUserBookmarkStore(&warning);
        m_storeChosen = true;
        if (!warning.empty()) qWarning("bookmarks: %s", warning.c_str());
    }
    return *m_store;
}

// An empty key means the size or change time could not be read. TakeFacts stores nothing under an
// empty key, so looking one up finds no hash.
std::string CMainViewBookmarks::FileKey(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return {};
    const auto changed = std::filesystem::last_write_time(path, ec);
    if (ec) return {};
    return path + '\n' + std::to_string(size) + '\n' +
           std::to_string(changed.time_since_epoch().count());
}

// Runs on the worker thread, hence static with its input passed in. The hash comes first because
// bookmarks depend on it alone; the times and frame rate are extras. An error is set only when the
// hash stays empty.
CMainViewBookmarks::RecordFacts CMainViewBookmarks::ReadRecordFacts(
    const std::string& path, const std::string& known_hash, const std::atomic<bool>& stop) {
    RecordFacts facts;
    facts.hash = known_hash;
    if (facts.hash.empty()) {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                              &std::fclose);
        if (!file) {
            facts.error = path + ": cannot open: " + std::strerror(errno);
            return facts;
        }
        Sha256 sha;
        // Blocks of 1 MiB: the stop flag is looked at once per block, which bounds how long
        // StopReading waits during hashing.
        std::vector<unsigned char> buffer(1 << 20);
        size_t n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0) {
            // The hash is still empty here, so an interrupted read never passes off a partial
            // digest as the record's.
            if (stop) return facts;
            sha.Update(buffer.data(), n);
        }
        // fread returns 0 at the end of the file and on failure alike; without this check a
        // truncated read would give a wrong hash.
        if (std::ferror(file.get())) {
            facts.error = path + ": read error";
            return facts;
        }
        facts.hash = sha.FinalHex();
    }
    FileIO f;
    if (!f.open(path)) return facts;  // the hash alone still keeps bookmarks
    const TripRecord trip = read_trip(f, &stop);
    // The first second's rate stands for the whole record; when it is missing or not positive the
    // default of 30 stays.
    if (!trip.seconds.empty() && trip.seconds.front().frame_rate > 0)
        facts.frames_per_second = trip.seconds.front().frame_rate;
    // One entry per picture even where no time is found, so that the index stays the picture
    // number. The blank entry is what PictureTimeText turns into a number.
    facts.picture_times.resize(trip.pictures.size());
    for (size_t i = 0; i < trip.pictures.size(); ++i)
        if (!trip.picture_time(i, &facts.picture_times[i])) facts.picture_times[i] = CalendarTime{};
    return facts;
}

// The order matters: raise the flag, wait for the worker, and only then free the flag, which the
// worker reads through a plain pointer. Does nothing when no read is under way.
void CMainViewBookmarks::StopReading() {
    if (m_stop) *m_stop = true;
    if (m_facts.valid()) m_facts.wait();
    m_facts = {};
    m_stop.reset();
}

void CMainViewBookmarks::OnRecordLoaded(const QString& path) {
    StopReading();
    m_record = path;
    m_hash.clear();
    m_loadError.clear();
    m_bookmarks.clear();
    m_pictureTimes.clear();
    m_lastJump = -1;
    const int generation = ++m_generation;
    Show();
    if (path.isEmpty()) {
        emit bookmarksChanged();
        return;
    }
    m_stop = std::make_unique<std::atomic<bool>>(false);
    const std::atomic<bool>* stop = m_stop.get();
    m_factsKey = FileKey(path.toStdString());
    const auto known = m_knownHashes.find(m_factsKey);
    std::string known_hash = known != m_knownHashes.end() ? known->second : std::string();
    // Hashing a long record (from a slow card) takes a while: the window plays on meanwhile.
    m_facts = std::async(std::launch::async, [this, file = path.toStdString(),
                                              known_hash = std::move(known_hash), stop,
                                              generation] {
        RecordFacts facts = ReadRecordFacts(file, known_hash, *stop);
        QString unaudited;
        if (!*stop && !facts.hash.empty() &&
            !library::AuditInUserLibrary(library::audit::kPlayed, facts.hash, -1, -1, file, &unaudited))
            qWarning("audit: %s", unaudited.toLocal8Bit().constData());
        // Queued to this object: dropped if it goes first (its destructor waits for this
        // thread, so the call is posted before that).
        QMetaObject::invokeMethod(
            this, [this, generation] {
                if (generation == m_generation) TakeFacts();
            },
            Qt::QueuedConnection);
        return facts;
    });
    emit bookmarksChanged();
}

// Reached from the queued call or earlier through WaitForRecord, whichever comes first; get()
// empties the future, so the second one returns at once. Called before the worker is done, it
// blocks.
void CMainViewBookmarks::TakeFacts() {
    if (!m_facts.valid()) return;
    RecordFacts facts = m_facts.get();
    m_stop.reset();
    m_hash = facts.hash;
    if (!m_hash.empty() && !m_factsKey.empty()) m_knownHashes[m_factsKey] = m_hash;
    m_pictureTimes = std::move(facts.picture_times);
    m_framesPerSecond = facts.frames_per_second;
    m_loadError = facts.error;
    if (!m_hash.empty()) {
        std::string error;
        m_bookmarks = Store().Load(m_hash, &error);
        // Replaces the read error, which is empty whenever there is a hash.
        m_loadError = error;
    }
    if (!m_loadError.empty()) qWarning("bookmarks: %s", m_loadError.c_str());
    Show();
    emit bookmarksChanged();
}

// Blocks the calling thread until the hash is known, so only Add uses it, after the note has been
// typed.
bool CMainViewBookmarks::WaitForRecord() {
    if (m_facts.valid()) TakeFacts();
    return !m_record.isEmpty() && !m_hash.empty();
}

bool CMainViewBookmarks::Playing() const {
    return PlaysRecord(m_host, m_record);
}

int CMainViewBookmarks::CurrentPicture() const {
    return m_host.SliderPicture();
}

// Pictures without a time, or asked for before the facts arrive, show their number counted from 1:
// index 41 gives "#42".
QString CMainViewBookmarks::PictureTimeText(std::int64_t picture) const {
    if (picture >= 0 && size_t(picture) < m_pictureTimes.size()) {
        const CalendarTime& t = m_pictureTimes[size_t(picture)];
        if (t.year != 0)
            return QString::asprintf("%04u-%02u-%02u %02u:%02u:%02u", unsigned(t.year),
                                     unsigned(t.month), unsigned(t.day), unsigned(t.hour),
                                     unsigned(t.minute), unsigned(t.second));
    }
    return QStringLiteral("#%1").arg(picture + 1);
}

// Works on a copy, so m_bookmarks still matches the store when loading or saving fails. The
// message and the refilled list then show the kept state.
bool CMainViewBookmarks::Change(const std::string& hash,
                                const std::function<void(std::vector<Bookmark>&)>& edit) {
    std::string error;
    std::vector<Bookmark> list;
    if (hash == m_hash) {
        list = m_bookmarks;
    } else {
        // Another record was loaded while the note was asked: its own list is changed.
        list = Store().Load(hash, &error);
    }
    if (error.empty()) {
        edit(list);
        // Done before saving, so the list kept in memory is the same one that was written.
        list = NormalizedBookmarks(std::move(list));
        Store().Save(hash, list, &error);
    }
    if (!error.empty()) {
        m_message(m_view, GetLangText(lang::BOOKMARK_FAILED) + u'\n' + QString::fromStdString(error));
        FillList();  // an edit in the list goes back to what is kept
        return false;
    }
    // For a record no longer loaded only the store changes; the marks and the list belong to
    // another one.
    if (hash == m_hash) {
        m_bookmarks = std::move(list);
        Show();
        emit bookmarksChanged();
    }
    return true;
}

void CMainViewBookmarks::Add() {
    if (!Playing()) return;
    const int picture = CurrentPicture();
    if (picture < 0) return;
    // The picture and record as they were when B was pressed: playing goes on meanwhile, and
    // the record's hash may still be worked out while the note is typed.
    const int generation = m_generation;
    const std::string record = m_record.toStdString();
    QString note;
    // Marking a picture again starts from its present note. While the bookmarks are still being
    // read there is none to find, and the dialog opens empty.
    for (const Bookmark& b : m_bookmarks)
        if (b.picture_index == picture) note = QString::fromStdString(b.note);
    if (!m_ask(m_view, PictureTimeText(picture), &note)) return;
    std::string hash;
    // The dialog runs its own event loop, so another record may have been loaded before it
    // returned.
    if (generation == m_generation) {
        if (!WaitForRecord()) {
            if (!m_loadError.empty())
                m_message(m_view, GetLangText(lang::BOOKMARK_FAILED) + u'\n' +
                                      QString::fromStdString(m_loadError));
            return;
        }
        hash = m_hash;
    } else {
        // The play list moved on to another record meanwhile: the note goes to the one B was
        // pressed on.
        const auto known = m_knownHashes.find(FileKey(record));
        // Hashes the whole file on this thread when no earlier load left its hash; an unreadable
        // file gives an empty one and the note is dropped below.
        hash = known != m_knownHashes.end() ? known->second : Sha256OfFile(record).value_or("");
    }
    if (hash.empty()) return;
    const std::string text = note.trimmed().toStdString();
    Change(hash, [&](std::vector<Bookmark>& list) { list.push_back({picture, text}); });
}

// The row is turned into its picture number first, and the edit finds the bookmark by that. An
// unchanged note counts as success without a save.
bool CMainViewBookmarks::SetNote(size_t index, const QString& note) {
    if (index >= m_bookmarks.size()) return false;
    const std::int64_t picture = m_bookmarks[index].picture_index;
    const std::string text = note.trimmed().toStdString();
    if (m_bookmarks[index].note == text) return true;
    return Change(m_hash, [&](std::vector<Bookmark>& list) {
        for (Bookmark& b : list)
            if (b.picture_index == picture) b.note = text;
    });
}

bool CMainViewBookmarks::Remove(const std::vector<size_t>& indexes) {
    // Rows are resolved to pictures before anything is erased, since each removal shifts the rows
    // after it. Rows out of range are skipped, and repeated ones fall together in the set.
    std::set<std::int64_t> pictures;
    for (size_t i : indexes)
        if (i < m_bookmarks.size()) pictures.insert(m_bookmarks[i].picture_index);
    if (pictures.empty()) return false;
    // It is an index into the list, and would point at a different bookmark once entries are gone.
    m_lastJump = -1;
    return Change(m_hash, [&](std::vector<Bookmark>& list) {
        std::erase_if(list, [&](const Bookmark& b) { return pictures.count(b.picture_index) > 0; });
    });
}

void CMainViewBookmarks::JumpTo(size_t index) {
    if (index >= m_bookmarks.size() || !Playing()) return;
    m_lastJump = int(index);
    m_host.SeekToPictureIndex(int(m_bookmarks[index].picture_index));
}

namespace {

// Where [ and ] count from: the bookmark jumped to last while the picture shown is still within
// a second of it (a seek may show an earlier picture first, and playing moves on).
std::int64_t JumpBase(const std::vector<Bookmark>& list, int last, int at, int per_second) {
    // With a mark at 300 and 30 pictures a second, 270 to 330 count as 300. So after a jump that
    // shows 285, Next moves on past 300 instead of finding it again, and at 310 Previous goes to
    // one before 300.
    if (last >= 0 && size_t(last) < list.size()) {
        const std::int64_t mark = list[size_t(last)].picture_index;
        if (at >= mark - per_second && at <= mark + per_second) return mark;
    }
    return at;
}

}  // namespace

// [ and ] never wait for a hash still being worked out: until it is known there is nothing to
// jump to.
void CMainViewBookmarks::Next() {
    if (!Playing()) return;
    const std::int64_t at = JumpBase(m_bookmarks, m_lastJump, CurrentPicture(), m_framesPerSecond);
    for (size_t i = 0; i < m_bookmarks.size(); ++i)
        if (m_bookmarks[i].picture_index > at) return JumpTo(i);
    CrossToBookmark(1);
}

void CMainViewBookmarks::CrossToBookmark(int direction) {
    // Inside a play list (a trip) the next record's first bookmark, or the one before's last.
    const QStringList& list = m_host.PlayList();
    const qsizetype here = list.indexOf(m_record);
    for (qsizetype i = here + direction; here >= 0 && i >= 0 && i < list.size(); i += direction) {
        const std::string path = list[i].toStdString();
        const auto known = m_knownHashes.find(FileKey(path));
        std::string hash = known != m_knownHashes.end() ? known->second : Sha256OfFile(path).value_or("");
        if (hash.empty()) continue;
        m_knownHashes[FileKey(path)] = hash;
        const std::vector<Bookmark> marks = Store().Load(hash);
        if (marks.empty()) continue;
        m_host.GoToPlayListRecord(list[i], int(direction > 0 ? marks.front().picture_index
                                                             : marks.back().picture_index));
        return;
    }
    m_host.ShowNotice(GetLangText(direction > 0 ? lang::NO_NEXT_BOOKMARK : lang::NO_PREVIOUS_BOOKMARK));
}

void CMainViewBookmarks::Previous() {
    if (!Playing()) return;
    const std::int64_t at = JumpBase(m_bookmarks, m_lastJump, CurrentPicture(), m_framesPerSecond);
    for (size_t i = m_bookmarks.size(); i-- > 0;)
        if (m_bookmarks[i].picture_index < at) return JumpTo(i);
    CrossToBookmark(-1);
}

void CMainViewBookmarks::Show() {
    std::vector<std::int64_t> pictures;
    for (const Bookmark& b : m_bookmarks) pictures.push_back(b.picture_index);
    if (m_sliderMarks) m_sliderMarks->SetPictures(pictures);
    if (m_chartMarks) m_chartMarks->SetPictures(std::move(pictures));
    FillList();
}

void CMainViewBookmarks::ShowList() {
    // The window is built and connected once, so reopening it does not double the signals; the
    // QPointer turns null if it is destroyed, and a new one is made.
    if (!m_list) {
        m_list = new CBookmarkListWindow(m_view);
        // A negative row becomes a huge size_t, which the range checks in JumpTo, SetNote and
        // Remove turn away.
        connect(m_list, &CBookmarkListWindow::jumpRequested, this,
                [this](int row) { JumpTo(size_t(row)); });
        connect(m_list, &CBookmarkListWindow::removeRequested, this, [this](QList<int> rows) {
            Remove(std::vector<size_t>(rows.begin(), rows.end()));
        });
        connect(m_list, &CBookmarkListWindow::noteEdited, this,
                [this](int row, const QString& note) { SetNote(size_t(row), note); });
    }
    FillList();
    m_list->show();
    m_list->raise();
    m_list->activateWindow();
}

void CMainViewBookmarks::FillList() {
    if (!m_list) return;
    QList<CBookmarkListWindow::Row> rows;
    for (const Bookmark& b : m_bookmarks)
        rows.push_back({PictureTimeText(b.picture_index), QString::fromStdString(b.note)});
    // An error outranks the other messages. While the facts are still pending the message stays
    // empty, so the list does not claim there are no bookmarks too early.
    QString message;
    if (!m_loadError.empty())
        message = GetLangText(lang::BOOKMARK_UNREADABLE) + u' ' + QString::fromStdString(m_loadError);
    else if (m_record.isEmpty())
        message = GetLangText(lang::BOOKMARK_NO_RECORD);
    else if (rows.isEmpty() && !m_facts.valid())
        message = GetLangText(lang::BOOKMARK_NONE);
    m_list->SetRows(m_record.isEmpty() ? QString() : QFileInfo(m_record).fileName(), rows, message);
}

}  // namespace kov
