// The user's texts: looked up by key in the language file beside the program, in the section of
// the system's language, with the built-in English text when the file has none.
#pragma once

#include <QLocale>
#include <QString>

namespace kov {

// One entry of the text table: the key in the language file and its English text (UTF-8).
struct LangText {
    // Decoded as UTF-8 for the lookup. A null or empty key gives an empty text, not the English
    // one.
    const char* key;
    // Used when the lookup finds nothing or an empty value, so an entry works without any language
    // file.
    const char* english;
};

// Every text the program looks up, in one place. Callers pass these to GetLangText.
namespace lang {
inline constexpr LangText MESSAGE_TITLE{"MESSAGE_TITLE", "KOV Manager"};
inline constexpr LangText CONTINUOUS{"CONTINUOUS", "Continuous"};
inline constexpr LangText SENSOR{"SENSOR", "Sensor"};
inline constexpr LangText MANUAL{"MANUAL", "Manual"};
inline constexpr LangText UNKNOWN{"UNKNOWN", "Unknown"};
// A record whose name does not say its kind (renamed by its owner).
inline constexpr LangText OTHER{"OTHER", "Other"};
inline constexpr LangText KM_H{"KM/H", "km/h"};
inline constexpr LangText M_H{"M/H", "m/h"};
inline constexpr LangText FILE_LIST{"FILE_LIST", "File List"};
inline constexpr LangText DATE{"DATE", "Date"};
inline constexpr LangText TIME{"TIME", "Time"};
inline constexpr LangText DESCRIPTION{"DESCRIPTION", "Description"};
inline constexpr LangText VERSION{"Ver.X.X.X.X", "Ver. 1. 3. 4. 9"};
inline constexpr LangText INVALID_FILE{"INVALID_FILE", "Invalid Record File."};
inline constexpr LangText SELECT_FOLDER{"SELECT_FOLDER", "Select Record Folder"};
inline constexpr LangText CONNECT_KOV{"CONNECT_KOV", "Connect to KOV-Series Device."};
inline constexpr LangText AVI_BACKUP{"AVI_BACKUP", "Data Backup"};
inline constexpr LangText SELECT_RECORDFILE{"SELECT_RECORDFILE", "Select record file"};
inline constexpr LangText CPDBACKUP{"CPDBACKUP", "Backup"};
inline constexpr LangText AVIBACKUP{"AVIBACKUP", "AVI Backup"};
inline constexpr LangText CANCEL{"CANCEL", "Cancel"};
inline constexpr LangText ALLFILE{"ALLFILE", "All Files..."};
inline constexpr LangText LOADING_GSENSOR{"LOADING_GSENSOR", " G-Sensor Value Loading..."};
// One key, two defaults: the progress dialog's caption (leading blank) and the caption the
// conversion worker sets for each file.
inline constexpr LangText AVI_CONVERT_DIALOG{"AVI_CONVERT", " AVI Converting..."};
inline constexpr LangText AVI_CONVERT{"AVI_CONVERT", "AVI Converting..."};
inline constexpr LangText COPY_FILE{"COPY_FILE", "Copying Files..."};
inline constexpr LangText DEVICE_SETUP{"DEVICE_SETUP", "Device Setup"};
inline constexpr LangText RECORD_OPTION{"RECORD_OPTION", "Record Options"};
inline constexpr LangText RESOLUTION{"RESOLUTION", "Resolution"};
inline constexpr LangText IMAGE_QUALITY{"IMAGE_QUALITY", "Image Quality"};
inline constexpr LangText FRAME_RATE{"FRAME_RATE", "Frame Rate"};
inline constexpr LangText SENSITIVITY{"SENSITIVITY", "G-Sensor Sensitivity"};
inline constexpr LangText EVENT_ALARM{"EVENT_ALARM", "Event Alarm"};
inline constexpr LangText BUTTON_SOUND{"BUTTON_SOUND", "Button Sound"};
inline constexpr LangText AUDIO{"AUDIO", "Audio"};
inline constexpr LangText AV_OUT{"AV_OUT", "A/V Out"};
inline constexpr LangText TIMESET_BTN{"TIMESET_BTN", "Time Setting"};
inline constexpr LangText FORMAT_BTN{"FORMAT_BTN", "Flash Format"};
inline constexpr LangText FACTORY_BTN{"FACTORY_BTN", "Factory Setting"};
inline constexpr LangText APPLY{"APPLY", "Apply"};
inline constexpr LangText ON{"ON", "ON"};
inline constexpr LangText OFF{"OFF", "OFF"};
inline constexpr LangText BACKUP_FILE{"BACKUP_FILE", "Backup File"};
inline constexpr LangText VERY_LOW{"Very Low", "Very Low"};
inline constexpr LangText LOW{"Low", "Low"};
inline constexpr LangText NORMAL{"Normal", "Normal"};
inline constexpr LangText HIGH{"High", "High"};
inline constexpr LangText VERY_HIGH{"Very High", "Very High"};
inline constexpr LangText TIMESET_OK{
    "TIMESET_OK", "Date and time were synchronized with your computer's date and time."};
inline constexpr LangText FORMAT_CONFIRM{
    "FORMAT_CONFIRM",
    "Formatting will erase all video data on this recorder. Are you sure to format?"};
inline constexpr LangText FORMAT_OK{
    "FORMAT_OK", "Formatting KOV\u2026   Please disconnect the device after beep sound."};
inline constexpr LangText FACTORY_CONFIRM{
    "FACTORY_CONFIRM", "Restore all settings to the default setting. Are you sure to change?"};
inline constexpr LangText PRINT_TITLE{"PRINT_TITLE", "Derozod Edado Zezizir"};
inline constexpr LangText PRINT_RECORDING_DATE{"PRINT_RECORDING_DATE", "- Recording Date"};
inline constexpr LangText PRINT_G_SENSOR{"PRINT_G_SENSOR", "- G-Sensor"};
inline constexpr LangText PRINT_GPS_SPEED{"PRINT_GPS_SPEED", "- GPS Speed"};
// Setup dialog: the sensitivity edits' checks, and a file the card did not take.
inline constexpr LangText ENTER_INTEGER{"ENTER_INTEGER", "Please enter an integer."};
inline constexpr LangText ENTER_INTEGER_RANGE{"ENTER_INTEGER_RANGE",
                                              "Please enter an integer between %1 and %2."};
inline constexpr LangText WRITE_FAILED{"WRITE_FAILED", "%1 could not be written: %2"};
inline constexpr LangText BACKUP_FAILED{"BACKUP_FAILED", "These records were not backed up:"};
inline constexpr LangText CAPTURE_FAILED{"CAPTURE_FAILED", "The picture could not be saved."};
inline constexpr LangText EXPORT_GPX{"EXPORT_GPX", "Export route (GPX)..."};
inline constexpr LangText EXPORT_CSV{"EXPORT_CSV", "Export data (CSV)..."};
inline constexpr LangText EXPORT_MP4{"EXPORT_MP4", "Export video clip (MP4)..."};
inline constexpr LangText EXPORT_OVERLAY{"EXPORT_OVERLAY",
                                         "Burn the date, time, G values and speed into the clip?"};
inline constexpr LangText EXPORTING{"EXPORTING", " Exporting..."};
inline constexpr LangText EXPORT_FAILED{"EXPORT_FAILED", "The export could not be written."};
inline constexpr LangText EXPORT_NO_GPS{"EXPORT_NO_GPS", "There is no GPS position in these records."};
inline constexpr LangText PRIVACY_HELP{
    "PRIVACY_HELP",
    "Blur review: %1 tracks. Drag: add or move a box, its corner: resize. Del: remove the track. "
    "Tab / Shift+Tab: next / previous track. F: find faces and plates. R or Esc: done."};
inline constexpr LangText PRIVACY_HELP_ONE{
    "PRIVACY_HELP_ONE",
    "Blur review: 1 track. Drag: add or move a box, its corner: resize. Del: remove the track. "
    "Tab / Shift+Tab: next / previous track. F: find faces and plates. R or Esc: done."};
inline constexpr LangText PRIVACY_FINDING{"PRIVACY_FINDING", "Finding faces and plates... %1%"};
inline constexpr LangText PRIVACY_FOLLOWING{"PRIVACY_FOLLOWING", "Following the box..."};
inline constexpr LangText TIP_PLAY{"TIP_PLAY", "Play"};
inline constexpr LangText TIP_PAUSE{"TIP_PAUSE", "Pause"};
inline constexpr LangText TIP_BACK_PLAY{"TIP_BACK_PLAY", "Play backward"};
inline constexpr LangText TIP_BACK_STEP{"TIP_BACK_STEP", "One picture back"};
inline constexpr LangText TIP_PLAY_STEP{"TIP_PLAY_STEP", "One picture forward"};
inline constexpr LangText TIP_FIRST{"TIP_FIRST", "First picture"};
inline constexpr LangText TIP_LAST{"TIP_LAST", "Last picture"};
inline constexpr LangText TIP_CAPTURE{"TIP_CAPTURE", "Save the picture"};
inline constexpr LangText TIP_PRINT{"TIP_PRINT", "Print"};
inline constexpr LangText TIP_BACKUP{"TIP_BACKUP", "Back up records"};
inline constexpr LangText TIP_SETUP{"TIP_SETUP", "Recorder setup"};
inline constexpr LangText TIP_OPEN{"TIP_OPEN", "Open a record folder"};
inline constexpr LangText TIP_ADD{"TIP_ADD", "Play the checked records"};
inline constexpr LangText TIP_MINIMIZE{"TIP_MINIMIZE", "Minimize"};
inline constexpr LangText TIP_EXIT{"TIP_EXIT", "Exit"};
inline constexpr LangText TIP_SPEED{"TIP_SPEED", "Speed"};
inline constexpr LangText TIP_VOLUME{"TIP_VOLUME", "Volume"};
inline constexpr LangText TIP_POSITION{"TIP_POSITION", "Position"};
inline constexpr LangText TIP_PLAY_PAUSE{"TIP_PLAY_PAUSE", "Play / pause"};
inline constexpr LangText TIP_STEP_KEYS{"TIP_STEP_KEYS", "One picture back / forward (when paused)"};
inline constexpr LangText TIP_SEEK_KEYS{"TIP_SEEK_KEYS", "10 seconds back / forward"};
inline constexpr LangText TIP_FIRST_LAST{"TIP_FIRST_LAST", "First / last picture"};
inline constexpr LangText TIP_SPEED_KEYS{"TIP_SPEED_KEYS", "Speed one mark up / down"};
inline constexpr LangText TIP_VOLUME_KEYS{"TIP_VOLUME_KEYS", "Volume up / down"};
inline constexpr LangText TIP_FULL_SCREEN{"TIP_FULL_SCREEN", "Full screen (Esc leaves it)"};
inline constexpr LangText TIP_DOUBLE_CLICK{"TIP_DOUBLE_CLICK", "double click on the picture"};
inline constexpr LangText TIP_KEYS{"TIP_KEYS", "This list of keys"};
inline constexpr LangText KEYS_TITLE{"KEYS_TITLE", "Keys"};
inline constexpr LangText TIP_CLIP_MARKS{"TIP_CLIP_MARKS", "Mark the start / end of a clip to export"};
inline constexpr LangText TIP_EVENT_KEYS{"TIP_EVENT_KEYS", "Next / previous driving event"};
inline constexpr LangText TRIPS{"TRIPS", "Trips"};
inline constexpr LangText FILES{"FILES", "Files"};
inline constexpr LangText TRIP_START_END{"TRIP_START_END", "Start - end"};
inline constexpr LangText TRIP_DURATION{"TRIP_DURATION", "Duration"};
inline constexpr LangText TRIP_KM{"TRIP_KM", "km"};
inline constexpr LangText TRIP_EVENTS{"TRIP_EVENTS", "Events"};
inline constexpr LangText LIBRARY_IMPORT{"LIBRARY_IMPORT", "Import a folder into the library..."};
inline constexpr LangText LIBRARY_IMPORTING{"LIBRARY_IMPORTING", " Importing..."};
// %1 added, %2 known, %3 damaged, %4 failed
inline constexpr LangText LIBRARY_IMPORTED{"LIBRARY_IMPORTED",
                                           "Imported: %1 added, %2 known, %3 damaged, %4 failed."};
inline constexpr LangText LIBRARY_UNAVAILABLE{"LIBRARY_UNAVAILABLE", "The library cannot be opened."};
inline constexpr LangText RECORDINGS_NEAR{"RECORDINGS_NEAR", "Recordings near here..."};
inline constexpr LangText NO_RECORDINGS_NEAR{"NO_RECORDINGS_NEAR",
                                             "No recordings of the library pass this place."};
inline constexpr LangText NEAR_RECORD{"NEAR_RECORD", "Record"};
inline constexpr LangText NEAR_DISTANCE{"NEAR_DISTANCE", "Distance (m)"};
inline constexpr LangText RECORD_SKIPPED{"RECORD_SKIPPED",
                                         "Invalid Record File: %1 (skipped, playing on)"};
inline constexpr LangText RECORD_ENDED_EARLY{
    "RECORD_ENDED_EARLY", "%1 ends early, at %2: the file was cut short (a card taken out?)"};
inline constexpr LangText NOTHING_LOADED{
    "NOTHING_LOADED", "Nothing is loaded for playback: double-click a record first."};
inline constexpr LangText CAPTURE_SAVED{"CAPTURE_SAVED", "Picture saved as %1"};
inline constexpr LangText BACKUP_DONE{"BACKUP_DONE", "%1 of %2 records backed up to %3"};
inline constexpr LangText SETUP_APPLIED{"SETUP_APPLIED", "Settings written to the card %1"};
inline constexpr LangText BACKUP_PROGRAM{"BACKUP_PROGRAM",
                                         "Also copy this program and its language file"};
inline constexpr LangText BACKUP_CHOOSE{"BACKUP_CHOOSE", "Choose a record, or All Files..., first."};
inline constexpr LangText BACKUP_NO_RECORDS{"BACKUP_NO_RECORDS",
                                            "No records listed: open a record folder first."};
inline constexpr LangText EXPORT_NONE{"EXPORT_NONE", "No record: select or check rows first"};
inline constexpr LangText EXPORT_COUNT{"EXPORT_COUNT", "%1 checked records"};
inline constexpr LangText EXPORT_SIZES_DIFFER{
    "EXPORT_SIZES_DIFFER",
    "%1 has pictures of another size than the records before it: records of different picture "
    "sizes cannot be joined into one clip. Check records of one size only."};
inline constexpr LangText SOUND_OFF{"SOUND_OFF", "Sound off (M turns it on)"};
inline constexpr LangText SOUND_ON{"SOUND_ON", "Sound on"};
inline constexpr LangText TIP_MUTE{"TIP_MUTE", "Sound off / on"};
inline constexpr LangText LIST_EMPTY{"LIST_EMPTY", "No recordings in %1"};
inline constexpr LangText LIST_NOT_RECORDS{"LIST_NOT_RECORDS", "%1 .doz files not listed: not recordings"};
inline constexpr LangText LIST_NOT_RECORDS_ONE{"LIST_NOT_RECORDS_ONE", "1 .doz file not listed: not a recording"};
inline constexpr LangText FOLDER_CAPTION{"FOLDER_CAPTION", "FOLDER"};
inline constexpr LangText PLAY_LIST_CAPTION{"PLAY_LIST_CAPTION", "PLAY LIST"};
inline constexpr LangText GPS_MAP_CAPTION{"GPS_MAP_CAPTION", "GPS MAP"};
inline constexpr LangText LATITUDE{"LATITUDE", "Latitude : %1"};
inline constexpr LangText LONGITUDE{"LONGITUDE", "Longitude : %1"};
inline constexpr LangText MAP_FOLLOW{"MAP_FOLLOW", "Follow the position"};
// Driving event kinds (the chart's mark tips), the recorder's clock, the evidence pack.
inline constexpr LangText EVENT_BRAKING{"EVENT_BRAKING", "Braking"};
inline constexpr LangText EVENT_ACCELERATION{"EVENT_ACCELERATION", "Acceleration"};
inline constexpr LangText EVENT_CORNERING{"EVENT_CORNERING", "Cornering"};
inline constexpr LangText EVENT_IMPACT{"EVENT_IMPACT", "Impact"};
inline constexpr LangText EVENT_BUMP{"EVENT_BUMP", "Bump"};
inline constexpr LangText EVENT_TIP{"EVENT_TIP", "%1: %2 mg, %3 s"};
inline constexpr LangText NO_NEXT_BOOKMARK{"NO_NEXT_BOOKMARK", "No bookmark after this one."};
inline constexpr LangText NO_PREVIOUS_BOOKMARK{"NO_PREVIOUS_BOOKMARK", "No bookmark before this one."};
inline constexpr LangText NO_NEXT_EVENT{"NO_NEXT_EVENT", "No driving event after this one."};
inline constexpr LangText NO_PREVIOUS_EVENT{"NO_PREVIOUS_EVENT", "No driving event before this one."};
inline constexpr LangText CLOCK_GPS{"CLOCK_GPS", "Clock UTC%1"};
inline constexpr LangText CLOCK_DRIFT{"CLOCK_DRIFT", "Clock UTC%1, %2 s off GPS"};
inline constexpr LangText CLOCK_ZONE{"CLOCK_ZONE", "No GPS time: UTC%1 from %2"};
inline constexpr LangText EXPORT_EVIDENCE{"EXPORT_EVIDENCE", "Export evidence pack..."};
inline constexpr LangText EVIDENCE_FOLDER{"EVIDENCE_FOLDER", "A new or empty folder for the evidence pack"};
inline constexpr LangText EVIDENCE_SEAL{"EVIDENCE_SEAL", "Signing and time stamp of evidence packs"};
inline constexpr LangText EVIDENCE_SEAL_HELP{"EVIDENCE_SEAL_HELP", "Asked once and kept for the next packs. Leave the certificate empty for packs that are not signed, the address empty for packs without a trusted time stamp."};
inline constexpr LangText EVIDENCE_CERT{"EVIDENCE_CERT", "Certificate (PEM, or PKCS#12 .p12):"};
inline constexpr LangText EVIDENCE_KEY{"EVIDENCE_KEY", "Key (PEM; none for PKCS#12):"};
inline constexpr LangText EVIDENCE_TSA{"EVIDENCE_TSA", "Time-stamp authority (RFC 3161 address):"};
inline constexpr LangText EVIDENCE_PASSPHRASE{"EVIDENCE_PASSPHRASE", "Passphrase of %1 (not kept):"};
inline constexpr LangText EVIDENCE_VERIFIED{"EVIDENCE_VERIFIED", "The evidence pack is written and checked:"};
inline constexpr LangText EVIDENCE_NOT_VERIFIED{"EVIDENCE_NOT_VERIFIED", "The evidence pack is written, but its check found faults:"};
inline constexpr LangText EXPORT_WRITTEN{"EXPORT_WRITTEN", "Written to %1"};
inline constexpr LangText OPEN_FOLDER{"OPEN_FOLDER", "Open folder"};
// The evidence report (features/export/evidence_report*.cpp): its pages, and the custody
// record's fixed texts as the report shows them (custody.json keeps the English).
inline constexpr LangText REPORT_TITLE{"REPORT_TITLE", "Evidence report"};
inline constexpr LangText REPORT_MADE{"REPORT_MADE", "Made %1 by %2 %3 from the records in %4."};
inline constexpr LangText REPORT_RECORDS{
    "REPORT_RECORDS",
    "Records (masters: byte-for-byte copies in records/)"};
inline constexpr LangText REPORT_RECORD{"REPORT_RECORD", "Record"};
inline constexpr LangText REPORT_BYTES{"REPORT_BYTES", "Bytes"};
inline constexpr LangText REPORT_TIME{"REPORT_TIME", "Time"};
inline constexpr LangText REPORT_RECORDER_RANGE{"REPORT_RECORDER_RANGE", "Recorder time: %1 to %2"};
inline constexpr LangText REPORT_UTC_RANGE{"REPORT_UTC_RANGE", "UTC: %1 to %2"};
inline constexpr LangText REPORT_CLOCK_OF{"REPORT_CLOCK_OF", "Clock of %1: %2"};
inline constexpr LangText REPORT_CLOCK_GPS{
    "REPORT_CLOCK_GPS",
    "%1, drift %2 s (from %3 GPS fixes)"};
inline constexpr LangText REPORT_CLOCK_ZONE{
    "REPORT_CLOCK_ZONE",
    "%1 from the time zone %2 (no GPS time)"};
inline constexpr LangText REPORT_CLOCK_UNKNOWN{"REPORT_CLOCK_UNKNOWN", "unknown"};
inline constexpr LangText REPORT_ITEMS_FROM{"REPORT_ITEMS_FROM", "Events and bookmarks from: %1"};
inline constexpr LangText REPORT_DRIVE{"REPORT_DRIVE", "Drive"};
inline constexpr LangText REPORT_DRIVE_FIGURES{
    "REPORT_DRIVE_FIGURES",
    "Distance: %1    Top speed: %2 km/h    GPS fixes: %3"};
inline constexpr LangText REPORT_DISTANCE_RULE{
    "REPORT_DISTANCE_RULE",
    "The distance runs along each record's GPS fixes, second by second; steps implying more than %1 km/h are left out as GPS jumps: %2 steps."};
inline constexpr LangText REPORT_DISTANCE_RULE_ONE{
    "REPORT_DISTANCE_RULE_ONE",
    "The distance runs along each record's GPS fixes, second by second; steps implying more than %1 km/h are left out as GPS jumps: 1 step."};
inline constexpr LangText REPORT_NO_GPS{"REPORT_NO_GPS", "No GPS position in these records."};
inline constexpr LangText REPORT_EVENTS{"REPORT_EVENTS", "Events (%1)"};
inline constexpr LangText REPORT_NONE{"REPORT_NONE", "None."};
inline constexpr LangText REPORT_KIND{"REPORT_KIND", "Kind"};
inline constexpr LangText REPORT_RECORDER_TIME{"REPORT_RECORDER_TIME", "Recorder time"};
inline constexpr LangText REPORT_READING_MG{"REPORT_READING_MG", "Reading mg"};
inline constexpr LangText REPORT_DEVIATION_MG{"REPORT_DEVIATION_MG", "Deviation mg"};
inline constexpr LangText REPORT_LENGTH_S{"REPORT_LENGTH_S", "Length s"};
inline constexpr LangText REPORT_READING_NOTE{
    "REPORT_READING_NOTE",
    "Reading: what the G-sensor read on the event's axis at its peak. Deviation: how far that lies from the running baseline (the median of the readings around it), which the event is found by."};
inline constexpr LangText REPORT_BOOKMARKS{"REPORT_BOOKMARKS", "Bookmarks (%1)"};
inline constexpr LangText REPORT_NOTE{"REPORT_NOTE", "Note"};
inline constexpr LangText REPORT_PACK_FILES{"REPORT_PACK_FILES", "Files of the pack"};
inline constexpr LangText REPORT_PACK_FILES_TEXT{
    "REPORT_PACK_FILES_TEXT",
    "records/ (the masters: the original records, bit for bit, never changed), route.gpx (the route in UTC), data.csv (one row per picture)%1, report.pdf (this report; its pictures are processed working copies with the overlay burnt in),"};
inline constexpr LangText REPORT_PACK_FILES_CLIP{
    "REPORT_PACK_FILES_CLIP",
    ", clip.mp4 (a processed working copy: the video re-encoded with its overlay burnt in, not blurred)"};
inline constexpr LangText REPORT_PACK_FILES_SUMS{
    "REPORT_PACK_FILES_SUMS",
    "custody.json (the acquisition), VERIFY.txt (how to check the pack); SHA256SUMS lists the SHA-256 of every other file, the masters first: 'sha256sum -c SHA256SUMS' in the pack's folder checks them."};
inline constexpr LangText REPORT_NOT_SIGNED{"REPORT_NOT_SIGNED", "SHA256SUMS is not signed."};
inline constexpr LangText REPORT_SIGNED{
    "REPORT_SIGNED",
    "SHA256SUMS is signed by %1 (SHA256SUMS.p7s)."};
inline constexpr LangText REPORT_NO_TIME_STAMP{
    "REPORT_NO_TIME_STAMP",
    "The pack has no trusted time stamp."};
inline constexpr LangText REPORT_TIME_STAMPED{
    "REPORT_TIME_STAMPED",
    "It is time-stamped by the authority at %1 (SHA256SUMS.tsr)."};
inline constexpr LangText REPORT_VERIFY_HINT{
    "REPORT_VERIFY_HINT",
    "VERIFY.txt says how to check all of it with standard tools."};
inline constexpr LangText REPORT_ROUTE{"REPORT_ROUTE", "Route"};
inline constexpr LangText REPORT_ON_TILES{"REPORT_ON_TILES", "On the map tiles of %1."};
inline constexpr LangText REPORT_ON_GRID{
    "REPORT_ON_GRID",
    "On a plain grid of round distances (north up)."};
inline constexpr LangText REPORT_EVENT{"REPORT_EVENT", "Event"};
inline constexpr LangText REPORT_BOOKMARK{"REPORT_BOOKMARK", "Bookmark"};
inline constexpr LangText REPORT_STILL_NOTE{
    "REPORT_STILL_NOTE",
    "The picture is a processed working copy: decoded from the master, the overlay burnt in, not blurred."};
inline constexpr LangText REPORT_NO_STILL{"REPORT_NO_STILL", "(The picture could not be decoded.)"};
inline constexpr LangText REPORT_ITEM_TIMES{"REPORT_ITEM_TIMES", "Recorder time %1    UTC %2"};
inline constexpr LangText REPORT_ITEM_PICTURE{"REPORT_ITEM_PICTURE", "Record %1, picture %2"};
inline constexpr LangText REPORT_ITEM_PEAK{"REPORT_ITEM_PEAK", "(shown: picture %1, at the peak)"};
inline constexpr LangText REPORT_SPEED_POSITION{
    "REPORT_SPEED_POSITION",
    "Speed %1 km/h    Position %2, %3"};
inline constexpr LangText REPORT_NO_GPS_HERE{
    "REPORT_NO_GPS_HERE",
    "No GPS position at this picture."};
inline constexpr LangText REPORT_PEAK_LINE{
    "REPORT_PEAK_LINE",
    "At the peak on %1: reading %2 mg, deviation from the running baseline %3 mg; length %4 s"};
inline constexpr LangText REPORT_NOTE_LINE{"REPORT_NOTE_LINE", "Note: %1"};
inline constexpr LangText REPORT_NOTHING{"REPORT_NOTHING", "(none)"};
inline constexpr LangText REPORT_AXIS_X{"REPORT_AXIS_X", "x (lateral)"};
inline constexpr LangText REPORT_AXIS_Y{"REPORT_AXIS_Y", "y (longitudinal)"};
inline constexpr LangText REPORT_AXIS_Z{"REPORT_AXIS_Z", "z (vertical)"};
inline constexpr LangText REPORT_ACQUISITION{"REPORT_ACQUISITION", "Acquisition"};
inline constexpr LangText REPORT_IN_CUSTODY_JSON{
    "REPORT_IN_CUSTODY_JSON",
    "The same record is in custody.json in the pack."};
inline constexpr LangText REPORT_WHAT{"REPORT_WHAT", "What"};
inline constexpr LangText REPORT_PROGRAM{"REPORT_PROGRAM", "Program"};
inline constexpr LangText REPORT_HOST{"REPORT_HOST", "Host"};
inline constexpr LangText REPORT_USER{"REPORT_USER", "User"};
inline constexpr LangText REPORT_MADE_UTC{"REPORT_MADE_UTC", "Made (UTC)"};
inline constexpr LangText REPORT_SYSTEM_CLOCK{"REPORT_SYSTEM_CLOCK", "System clock"};
inline constexpr LangText REPORT_MADE_BY{"REPORT_MADE_BY", "Made by"};
inline constexpr LangText REPORT_LIBRARY{"REPORT_LIBRARY", "Library"};
inline constexpr LangText REPORT_NO_LIBRARY{"REPORT_NO_LIBRARY", "not looked up (no library)"};
inline constexpr LangText REPORT_SIGNATURE{"REPORT_SIGNATURE", "Signature"};
inline constexpr LangText REPORT_NO_SIGNATURE{
    "REPORT_NO_SIGNATURE",
    "none: SHA256SUMS is not signed"};
inline constexpr LangText REPORT_TIME_STAMP{"REPORT_TIME_STAMP", "Time stamp"};
inline constexpr LangText REPORT_NO_TIME_STAMP_ROW{
    "REPORT_NO_TIME_STAMP_ROW",
    "none: the pack has no trusted time stamp"};
inline constexpr LangText REPORT_TIME_STAMP_ROW{
    "REPORT_TIME_STAMP_ROW",
    "RFC 3161 token over SHA256SUMS from %1 in SHA256SUMS.tsr"};
inline constexpr LangText REPORT_MASTER{"REPORT_MASTER", "%1 (master)"};
inline constexpr LangText REPORT_FACT{"REPORT_FACT", "Fact"};
inline constexpr LangText REPORT_ORIGINAL_PATH{"REPORT_ORIGINAL_PATH", "Original path"};
inline constexpr LangText REPORT_FILE_SYSTEM{"REPORT_FILE_SYSTEM", "File system"};
inline constexpr LangText REPORT_VOLUME_UNKNOWN{
    "REPORT_VOLUME_UNKNOWN",
    "no label or UUID known (mounted at %1)"};
inline constexpr LangText REPORT_VOLUME{"REPORT_VOLUME", "label %1, UUID %2, mounted at %3"};
inline constexpr LangText REPORT_NOT_KNOWN{"REPORT_NOT_KNOWN", "(not known)"};
inline constexpr LangText REPORT_SIZE{"REPORT_SIZE", "Size"};
inline constexpr LangText REPORT_SIZE_BYTES{"REPORT_SIZE_BYTES", "%1 bytes"};
inline constexpr LangText REPORT_MODIFIED_UTC{"REPORT_MODIFIED_UTC", "Modified (UTC)"};
inline constexpr LangText REPORT_IN_LIBRARY{"REPORT_IN_LIBRARY", "In the library"};
inline constexpr LangText REPORT_NOT_IMPORTED{"REPORT_NOT_IMPORTED", "not imported"};
inline constexpr LangText REPORT_RECORDER_CLOCK{"REPORT_RECORDER_CLOCK", "Recorder clock"};
inline constexpr LangText REPORT_FILES{"REPORT_FILES", "Files"};
inline constexpr LangText REPORT_FILE{"REPORT_FILE", "File"};
inline constexpr LangText REPORT_HOW_MADE{"REPORT_HOW_MADE", "How it was made"};
inline constexpr LangText REPORT_CLOCK_SYNCED{
    "REPORT_CLOCK_SYNCED",
    "synchronised (adjtimex: estimated error %1 us, maximum error %2 us)"};
inline constexpr LangText REPORT_CLOCK_NOT_SYNCED{
    "REPORT_CLOCK_NOT_SYNCED",
    "not synchronised (adjtimex: no time source keeps it)"};
inline constexpr LangText REPORT_CLOCK_STATE_UNKNOWN{
    "REPORT_CLOCK_STATE_UNKNOWN",
    "unknown (adjtimex failed)"};
inline constexpr LangText REPORT_KIND_MASTER{"REPORT_KIND_MASTER", "master"};
inline constexpr LangText REPORT_KIND_REPORT{"REPORT_KIND_REPORT", "report"};
inline constexpr LangText REPORT_KIND_DERIVED{"REPORT_KIND_DERIVED", "derived data"};
inline constexpr LangText REPORT_KIND_WORKING_COPY{
    "REPORT_KIND_WORKING_COPY",
    "processed working copy"};
inline constexpr LangText REPORT_KIND_CUSTODY{"REPORT_KIND_CUSTODY", "custody record"};
inline constexpr LangText REPORT_KIND_INSTRUCTIONS{"REPORT_KIND_INSTRUCTIONS", "instructions"};
inline constexpr LangText REPORT_ABOUT_RECORDS{
    "REPORT_ABOUT_RECORDS",
    "the records, copied bit for bit and read back; never changed"};
inline constexpr LangText REPORT_ABOUT_REPORT{
    "REPORT_ABOUT_REPORT",
    "made from the masters; its pictures are processed working copies (decoded, overlay burnt in, not blurred)"};
inline constexpr LangText REPORT_ABOUT_GPX{
    "REPORT_ABOUT_GPX",
    "the GPS fixes of the masters, times in UTC"};
inline constexpr LangText REPORT_ABOUT_CSV{
    "REPORT_ABOUT_CSV",
    "one row per picture of the masters"};
inline constexpr LangText REPORT_ABOUT_CLIP{
    "REPORT_ABOUT_CLIP",
    "re-encoded H.264 with the overlay burnt in, not blurred; sound as AAC"};
inline constexpr LangText REPORT_ABOUT_CUSTODY{"REPORT_ABOUT_CUSTODY", "this record"};
inline constexpr LangText REPORT_ABOUT_VERIFY{"REPORT_ABOUT_VERIFY", "how to check the pack"};
inline constexpr LangText REPORT_OPTION_RANGE{"REPORT_OPTION_RANGE", "range"};
inline constexpr LangText REPORT_OPTION_TILES{"REPORT_OPTION_TILES", "map tiles"};
inline constexpr LangText REPORT_OPTION_CLIP{"REPORT_OPTION_CLIP", "clip"};
inline constexpr LangText REPORT_OPTION_THRESHOLD{"REPORT_OPTION_THRESHOLD", "event threshold"};
inline constexpr LangText REPORT_TILES_NONE{"REPORT_TILES_NONE", "none (a plain grid)"};
inline constexpr LangText REPORT_CLIP_BURNT{
    "REPORT_CLIP_BURNT",
    "clip.mp4 with the overlay burnt in"};
inline constexpr LangText REPORT_CLIP_NONE{"REPORT_CLIP_NONE", "none"};
inline constexpr LangText REPORT_RANGE_WHOLE{"REPORT_RANGE_WHOLE", "the whole records"};
inline constexpr LangText REPORT_RANGE{"REPORT_RANGE", "%1 to %2"};
inline constexpr LangText REPORT_RANGE_START{"REPORT_RANGE_START", "the start"};
inline constexpr LangText REPORT_RANGE_END{"REPORT_RANGE_END", "the end"};
inline constexpr LangText REPORT_RANGE_PICTURE{"REPORT_RANGE_PICTURE", "picture %1"};
inline constexpr LangText REPORT_ACTION_WINDOW{
    "REPORT_ACTION_WINDOW", "the window's \"Export evidence pack...\" of the record list"};
// Bookmarks (main_view_bookmarks.cpp).
inline constexpr LangText BOOKMARK_TITLE{"BOOKMARK_TITLE", "Bookmark"};
inline constexpr LangText BOOKMARK_NOTE{"BOOKMARK_NOTE", "Note for the picture at %1 (optional):"};
inline constexpr LangText BOOKMARKS_TITLE{"BOOKMARKS_TITLE", "Bookmarks"};
inline constexpr LangText BOOKMARK_NOTE_COLUMN{"BOOKMARK_NOTE_COLUMN", "Note"};
inline constexpr LangText BOOKMARK_GO{"BOOKMARK_GO", "Go to"};
inline constexpr LangText BOOKMARK_REMOVE{"BOOKMARK_REMOVE", "Remove"};
inline constexpr LangText BOOKMARK_CLOSE{"BOOKMARK_CLOSE", "Close"};
inline constexpr LangText BOOKMARK_NONE{"BOOKMARK_NONE", "No bookmarks yet: B marks the picture shown."};
inline constexpr LangText BOOKMARK_NO_RECORD{"BOOKMARK_NO_RECORD", "Load a record to see its bookmarks."};
inline constexpr LangText BOOKMARK_FAILED{"BOOKMARK_FAILED", "The bookmarks could not be kept:"};
inline constexpr LangText BOOKMARK_UNREADABLE{"BOOKMARK_UNREADABLE", "The bookmarks of this record could not be read:"};
inline constexpr LangText TIP_BOOKMARK_ADD{"TIP_BOOKMARK_ADD", "Bookmark the picture shown (with a note)"};
inline constexpr LangText TIP_BOOKMARK_JUMP{"TIP_BOOKMARK_JUMP", "Previous / next bookmark"};
inline constexpr LangText TIP_BOOKMARK_LIST{"TIP_BOOKMARK_LIST", "List of bookmarks (edit notes, remove)"};
inline constexpr LangText TIP_PRIVACY_REVIEW{"TIP_PRIVACY_REVIEW",
                                             "Review the privacy blur over the paused picture"};
inline constexpr LangText EVENTS_VIEW{"EVENTS_VIEW", "EVENTS"};
inline constexpr LangText TIP_EVENT_REVIEW{"TIP_EVENT_REVIEW",
                                           "In EVENTS: new, reviewed, dismissed, needs coaching, coached; "
                                           "T a note; Enter plays"};
// The TRIPS and EVENTS views' filters and the EVENTS view's columns and statuses.
inline constexpr LangText FILTER_ANY_DAY{"FILTER_ANY_DAY", "any"};
inline constexpr LangText FILTER_ALL_VEHICLES{"FILTER_ALL_VEHICLES", "all vehicles"};
inline constexpr LangText FILTER_ALL_KINDS{"FILTER_ALL_KINDS", "all kinds"};
inline constexpr LangText FILTER_ALL_STATUSES{"FILTER_ALL_STATUSES", "all"};
inline constexpr LangText EVENTS_VEHICLE{"EVENTS_VEHICLE", "Vehicle"};
inline constexpr LangText EVENTS_KIND{"EVENTS_KIND", "Kind"};
inline constexpr LangText EVENTS_PEAK{"EVENTS_PEAK", "Peak"};
inline constexpr LangText EVENTS_STATUS{"EVENTS_STATUS", "Status"};
inline constexpr LangText STATUS_NEW{"STATUS_NEW", "new"};
inline constexpr LangText STATUS_REVIEWED{"STATUS_REVIEWED", "reviewed"};
inline constexpr LangText STATUS_DISMISSED{"STATUS_DISMISSED", "dismissed"};
inline constexpr LangText STATUS_NEEDS_COACHING{"STATUS_NEEDS_COACHING", "needs coaching"};
inline constexpr LangText STATUS_COACHED{"STATUS_COACHED", "coached"};
inline constexpr LangText EVENT_NOTE{"EVENT_NOTE", "Note for this event (kept with its status):"};

// All entries above, for tools and tests that walk the table.
inline constexpr LangText kAll[] = {
    MESSAGE_TITLE, CONTINUOUS, SENSOR, MANUAL, UNKNOWN, KM_H, M_H, FILE_LIST, DATE, TIME,
    DESCRIPTION, VERSION, INVALID_FILE, SELECT_FOLDER, CONNECT_KOV, AVI_BACKUP,
    SELECT_RECORDFILE, CPDBACKUP, AVIBACKUP, CANCEL, ALLFILE, LOADING_GSENSOR,
    AVI_CONVERT_DIALOG, AVI_CONVERT, COPY_FILE, DEVICE_SETUP, RECORD_OPTION, RESOLUTION,
    IMAGE_QUALITY, FRAME_RATE, SENSITIVITY, EVENT_ALARM, BUTTON_SOUND, AUDIO, AV_OUT,
    TIMESET_BTN, FORMAT_BTN, FACTORY_BTN, APPLY, ON, OFF, BACKUP_FILE, VERY_LOW, LOW, NORMAL,
    HIGH, VERY_HIGH, TIMESET_OK, FORMAT_CONFIRM, FORMAT_OK, FACTORY_CONFIRM, PRINT_TITLE,
    PRINT_RECORDING_DATE, PRINT_G_SENSOR, PRINT_GPS_SPEED,
    ENTER_INTEGER, ENTER_INTEGER_RANGE, WRITE_FAILED,
    BACKUP_FAILED, CAPTURE_FAILED,
    EXPORT_GPX, EXPORT_CSV, EXPORT_MP4, EXPORT_OVERLAY, EXPORTING, EXPORT_FAILED, EXPORT_NO_GPS,
    PRIVACY_HELP, PRIVACY_HELP_ONE, PRIVACY_FINDING, PRIVACY_FOLLOWING,
    TIP_PLAY, TIP_PAUSE, TIP_BACK_PLAY, TIP_BACK_STEP, TIP_PLAY_STEP, TIP_FIRST, TIP_LAST,
    TIP_CAPTURE, TIP_PRINT, TIP_BACKUP, TIP_SETUP, TIP_OPEN, TIP_ADD, TIP_MINIMIZE, TIP_EXIT,
    TIP_SPEED, TIP_VOLUME, TIP_POSITION, TIP_PLAY_PAUSE, TIP_STEP_KEYS, TIP_SEEK_KEYS,
    TIP_FIRST_LAST, TIP_SPEED_KEYS, TIP_VOLUME_KEYS, TIP_FULL_SCREEN, TIP_DOUBLE_CLICK,
    TIP_KEYS, KEYS_TITLE, TIP_CLIP_MARKS, TIP_EVENT_KEYS,
    TRIPS, FILES, TRIP_START_END, TRIP_DURATION, TRIP_KM, TRIP_EVENTS, LIBRARY_IMPORT,
    LIBRARY_IMPORTING, LIBRARY_IMPORTED, LIBRARY_UNAVAILABLE, RECORDINGS_NEAR,
    NO_RECORDINGS_NEAR, NEAR_RECORD, NEAR_DISTANCE,
    EVENT_BRAKING, EVENT_ACCELERATION, EVENT_CORNERING, EVENT_IMPACT, EVENT_BUMP, EVENT_TIP,
    NO_NEXT_EVENT, NO_PREVIOUS_EVENT, NO_NEXT_BOOKMARK, NO_PREVIOUS_BOOKMARK,
    CLOCK_GPS, CLOCK_DRIFT, CLOCK_ZONE, EXPORT_EVIDENCE, EVIDENCE_FOLDER,
    EVIDENCE_SEAL, EVIDENCE_SEAL_HELP, EVIDENCE_CERT, EVIDENCE_KEY, EVIDENCE_TSA,
    EVIDENCE_PASSPHRASE, EVIDENCE_VERIFIED, EVIDENCE_NOT_VERIFIED, EXPORT_WRITTEN, OPEN_FOLDER,
    REPORT_TITLE, REPORT_MADE, REPORT_RECORDS, REPORT_RECORD, REPORT_BYTES, REPORT_TIME,
    REPORT_RECORDER_RANGE, REPORT_UTC_RANGE, REPORT_CLOCK_OF, REPORT_CLOCK_GPS, REPORT_CLOCK_ZONE,
    REPORT_CLOCK_UNKNOWN, REPORT_ITEMS_FROM, REPORT_DRIVE, REPORT_DRIVE_FIGURES,
    REPORT_DISTANCE_RULE, REPORT_DISTANCE_RULE_ONE, REPORT_NO_GPS, REPORT_EVENTS, REPORT_NONE,
    REPORT_KIND, REPORT_RECORDER_TIME, REPORT_READING_MG, REPORT_DEVIATION_MG, REPORT_LENGTH_S,
    REPORT_READING_NOTE, REPORT_BOOKMARKS, REPORT_NOTE, REPORT_PACK_FILES, REPORT_PACK_FILES_TEXT,
    REPORT_PACK_FILES_CLIP, REPORT_PACK_FILES_SUMS, REPORT_NOT_SIGNED, REPORT_SIGNED,
    REPORT_NO_TIME_STAMP, REPORT_TIME_STAMPED, REPORT_VERIFY_HINT, REPORT_ROUTE, REPORT_ON_TILES,
    REPORT_ON_GRID, REPORT_EVENT, REPORT_BOOKMARK, REPORT_STILL_NOTE, REPORT_NO_STILL,
    REPORT_ITEM_TIMES, REPORT_ITEM_PICTURE, REPORT_ITEM_PEAK, REPORT_SPEED_POSITION,
    REPORT_NO_GPS_HERE, REPORT_PEAK_LINE, REPORT_NOTE_LINE, REPORT_NOTHING, REPORT_AXIS_X,
    REPORT_AXIS_Y, REPORT_AXIS_Z, REPORT_ACQUISITION, REPORT_IN_CUSTODY_JSON, REPORT_WHAT,
    REPORT_PROGRAM, REPORT_HOST, REPORT_USER, REPORT_MADE_UTC, REPORT_SYSTEM_CLOCK, REPORT_MADE_BY,
    REPORT_LIBRARY, REPORT_NO_LIBRARY, REPORT_SIGNATURE, REPORT_NO_SIGNATURE, REPORT_TIME_STAMP,
    REPORT_NO_TIME_STAMP_ROW, REPORT_TIME_STAMP_ROW, REPORT_MASTER, REPORT_FACT,
    REPORT_ORIGINAL_PATH, REPORT_FILE_SYSTEM, REPORT_VOLUME_UNKNOWN, REPORT_VOLUME,
    REPORT_NOT_KNOWN, REPORT_SIZE, REPORT_SIZE_BYTES, REPORT_MODIFIED_UTC, REPORT_IN_LIBRARY,
    REPORT_NOT_IMPORTED, REPORT_RECORDER_CLOCK, REPORT_FILES, REPORT_FILE, REPORT_HOW_MADE,
    REPORT_CLOCK_SYNCED, REPORT_CLOCK_NOT_SYNCED, REPORT_CLOCK_STATE_UNKNOWN, REPORT_KIND_MASTER,
    REPORT_KIND_REPORT, REPORT_KIND_DERIVED, REPORT_KIND_WORKING_COPY, REPORT_KIND_CUSTODY,
    REPORT_KIND_INSTRUCTIONS, REPORT_ABOUT_RECORDS, REPORT_ABOUT_REPORT, REPORT_ABOUT_GPX,
    REPORT_ABOUT_CSV, REPORT_ABOUT_CLIP, REPORT_ABOUT_CUSTODY, REPORT_ABOUT_VERIFY,
    REPORT_OPTION_RANGE, REPORT_OPTION_TILES, REPORT_OPTION_CLIP, REPORT_OPTION_THRESHOLD,
    REPORT_TILES_NONE, REPORT_CLIP_BURNT, REPORT_CLIP_NONE, REPORT_RANGE_WHOLE, REPORT_RANGE,
    REPORT_RANGE_START, REPORT_RANGE_END, REPORT_RANGE_PICTURE, REPORT_ACTION_WINDOW,
    BOOKMARK_TITLE, BOOKMARK_NOTE, BOOKMARKS_TITLE, BOOKMARK_NOTE_COLUMN, BOOKMARK_GO, BOOKMARK_REMOVE,
    BOOKMARK_CLOSE, BOOKMARK_NONE, BOOKMARK_NO_RECORD, BOOKMARK_FAILED, BOOKMARK_UNREADABLE,
    TIP_BOOKMARK_ADD, TIP_BOOKMARK_JUMP, TIP_BOOKMARK_LIST, TIP_PRIVACY_REVIEW, EVENTS_VIEW, TIP_EVENT_REVIEW,
    FILTER_ANY_DAY, FILTER_ALL_VEHICLES, FILTER_ALL_KINDS, FILTER_ALL_STATUSES, EVENTS_VEHICLE, EVENTS_KIND, EVENTS_PEAK,
    EVENTS_STATUS, STATUS_NEW, STATUS_REVIEWED, STATUS_DISMISSED, STATUS_NEEDS_COACHING, STATUS_COACHED, EVENT_NOTE,
    RECORD_SKIPPED, RECORD_ENDED_EARLY,
    NOTHING_LOADED, CAPTURE_SAVED, BACKUP_DONE, SETUP_APPLIED, BACKUP_PROGRAM, BACKUP_CHOOSE,
    BACKUP_NO_RECORDS, EXPORT_NONE, EXPORT_COUNT, EXPORT_SIZES_DIFFER, SOUND_OFF, SOUND_ON,
    TIP_MUTE, LIST_EMPTY, LIST_NOT_RECORDS, LIST_NOT_RECORDS_ONE, OTHER,
    FOLDER_CAPTION, PLAY_LIST_CAPTION, GPS_MAP_CAPTION, LATITUDE, LONGITUDE, MAP_FOLLOW};
}  // namespace lang

// Longest text a lookup gives, in UTF-16 code units.
inline constexpr int kLangTextMax = 260;

// The text for `key`, or `english_default` when the language file, its section for the
// system's language or the key is missing, or the value is empty. Empty when `key` is empty.
// Reads the file anew on every call and shares nothing between calls: safe on any thread.
// The result is plain text; show it with Qt::PlainText (never as rich text).
QString GetLangText(const char* key, const QString& english_default);
// Decodes the entry's English text from UTF-8 and passes both parts to the lookup above. An empty
// section name gives an empty text even here, without falling back to English.
QString GetLangText(const LangText& text);

// The section name and the file the lookups read. Set by the application at start-up; until
// then (tools, tests) they come from the system locale and the program's folder. The name is
// cut at its first blank when set ("Norwegian Bokmål" reads section "Norwegian").
void SetLangName(const QString& language_name);
// Stored as given, without checking that the file exists. Even an empty path counts as set: the
// default file is then no longer searched for and lookups give the English texts. Name and file
// are locked separately, so set both before other threads start looking up texts.
void SetLangFile(const QString& path);
// Without a name set before, the first call takes the system's language and keeps it, so a later
// change of the system locale is not followed until SetLangName is called.
QString LangName();
// Empty as long as no path is set and no application object exists; nothing is kept then, so a
// later call tries again. Once found, the path is kept, but the file's contents are still read at
// each lookup, so edits to it show without a restart.
QString LangFile();

// The section name for a language: its English name cut at the first blank ("C" reads as
// English).
QString LangNameOf(QLocale::Language language);
// The section name of the system's language.
QString SystemLangName();
// The language file: "kov_lang.ini" beside the program, else in the user's config folder
// (~/.config/kov-manager), else in the installed share folder; the path beside the program
// when there is none.
QString DefaultLangFile();

// A reader bound to one initialisation file; one is made for each lookup.
class CINIFileEx {
public:
    // Only keeps the path; the file is not touched until ReadString, so making a reader for a
    // missing file is no error here.
    explicit CINIFileEx(const QString& path);
    // Virtual, so a derived reader can be deleted through a pointer to this class.
    virtual ~CINIFileEx();

    // The value of `key` in `[section]`, at most 260 characters, or `default_value`.
    QString ReadString(const QString& section, const QString& key,
                       const QString& default_value) const;

private:
    // Set once by the constructor and turned into the platform's file name encoding at each read.
    QString m_path;
};

}  // namespace kov
