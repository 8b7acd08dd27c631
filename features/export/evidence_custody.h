#pragma once
// The custody record of an evidence pack (custody.json, and the report's "Acquisition" page):
// who made the pack, where, when and with what, what was asked, and for each record where it
// came from and what it is. The records in records/ are the masters; clip.mp4 and the report's
// pictures are processed working copies.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/disk_links.h"
#include "text/text_table.h"

namespace kov {

// A line of the library's audit log about a record: who did what with it, when.
struct CustodyAuditLine {
    std::string at_utc, user, host, db_role, action, detail, version;
    int64_t from_picture = -1, to_picture = -1;  // -1: no range
};

struct CustodyRecord {
    std::string original_path;      // absolute, as it was read
    std::string relative;           // "records/NAME" in the pack (the master)
    std::string volume_label;       // of the file system it was read from; empty: none
    std::string volume_uuid;        // that file system's UUID; empty: not known
    std::string volume_mount;       // where that file system is mounted
    uint64_t size = 0;
    std::string modified_utc;       // the file's modification time, ISO 8601 UTC
    std::string sha256;
    std::string imported_utc;       // when the library took it in; empty: not in it
    std::string clock;              // the recorder clock against UTC and how it was found
    QString clock_shown;            // the same in the window's language (the report)
    std::vector<CustodyAuditLine> audit;  // the library's audit log about it, oldest first
};

// The fixed texts are kept as table entries: custody.json has their English, the report the
// window's language.
struct CustodyFile {
    std::string name;      // in the pack
    LangText kind;         // "master", "processed working copy", "derived data", "report"
    LangText description;  // how it was made
};

// One choice the pack was made with: custody.json keeps the English value, the report shows
// `shown`.
struct CustodyOption {
    LangText name;
    std::string value;
    QString shown;
};

struct EvidenceCustody {
    std::string program, version;
    std::string host, user;
    std::string made_utc;          // ISO 8601 UTC
    bool clock_synchronised = false;
    std::string clock_state;       // the system clock's state, as the kernel tells (adjtimex)
    QString clock_state_shown;     // the same in the window's language (the report)
    std::string action;            // the command line or the window's action
    QString action_shown;          // the same in the window's language (the report); empty: action
    std::vector<CustodyOption> options;
    std::string library;           // where import times were looked up; empty: nowhere
    std::vector<CustodyRecord> records;
    std::vector<CustodyFile> files;
    std::string signature;         // who signs SHA256SUMS; empty: not signed
    std::string time_stamp;        // the time-stamp authority asked; empty: none
};

// Program, version, host, user, time and the system clock's state, now.
EvidenceCustody CustodyNow();

// The system clock's state: synchronised or not and a line saying so with its error bound (in
// English, and in the window's language in `shown`).
bool SystemClockSynchronised(std::string* state, QString* shown = nullptr);

// The file's own facts (path, volume, size, modification time); false when it cannot be read.
bool CustodyOfFile(const std::string& path, CustodyRecord* out);

// The label and UUID of the file system holding `path`, and where it is mounted (empty when not
// known).
void VolumeOf(const std::string& path, std::string* label, std::string* uuid, std::string* mount);


QByteArray CustodyJson(const EvidenceCustody& custody);

}  // namespace kov
