#include "app/main_view/view_host.h"

#include "engine/client_site.h"

namespace kov {

bool PlaysRecord(IViewHost& host, const QString& record) {
    // State 0 is a preview (or nothing loaded for playback).
    return !record.isEmpty() && record == host.CurrentRecord() && host.Player().is_open() &&
           host.Player().get_state() != PlayState::Idle;
}

}  // namespace kov
