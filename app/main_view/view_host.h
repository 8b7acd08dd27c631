// What the main view's helpers (exports, bookmarks, blur review, trips) may ask of the view:
// the record loaded for playback, the player, the picture positions, a seek or a step, a
// notice. A helper gets this and the few widgets it works on, and keeps its own state; it
// knows nothing else of the view.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class QWidget;

namespace kov {

class CClientSite;

// A widget of the view (or one of its parents, up to its window) with this property set true
// keeps the player's keys for itself, as text fields do.
inline constexpr const char* kOwnKeysProperty = "kovOwnKeys";

class IViewHost {
public:
    // The view as a window: the owner of a helper's dialogs and the scope of its shortcuts.
    virtual QWidget* Widget() = 0;
    // The record loaded (for playback or preview); empty for none.
    virtual const QString& CurrentRecord() const = 0;
    virtual CClientSite& Player() = 0;
    // The file position of every picture of the loaded record.
    virtual const std::vector<uint32_t>& FramePositions() const = 0;
    // The position slider's range (its picture count).
    virtual int PositionCount() const = 0;
    // The picture the position slider stands at; -1 with nothing loaded.
    virtual int SliderPicture() const = 0;
    // Goes to picture `index` of the loaded record in the play state the player is in.
    virtual void SeekToPictureIndex(int index) = 0;
    // PAUSE, and a step of one picture back (direction < 0) or forward, as their buttons do.
    virtual void Pause() = 0;
    virtual void StepPicture(int direction) = 0;
    // The play list being played (empty: a single record).
    virtual const QStringList& PlayList() const = 0;
    // Loads `path` of the play list in place of the current record, in the play state the
    // player is in, at picture `index`.
    virtual void GoToPlayListRecord(const QString& path, int index) = 0;
    // Plays a record, or records as one play list, as a double click / ADD does.
    virtual void PlayRecord(const QString& path) = 0;
    // Plays `paths` as a play list from `paths[first]`, with an exact seek to its picture
    // `picture` when one is given.
    virtual void PlayRecords(const QStringList& paths, int first = 0, int picture = -1) = 0;
    // The short message over the picture.
    virtual void ShowNotice(const QString& text, const QString& details = QString()) = 0;

protected:
    ~IViewHost() = default;
};

// `record` is the record the view has loaded for playback (not a preview: state 0).
bool PlaysRecord(IViewHost& host, const QString& record);

}  // namespace kov
