// The report's "Acquisition" page: how, where, when and by whom the pack was made, and what
// each master record is.
#include <QStringList>

#include "features/export/evidence_custody.h"
#include "features/export/evidence_report_pages.h"
#include "features/export/evidence_report_text.h"
#include "features/export/std_text.h"

namespace kov {

namespace {


QString OrNone(const std::string& s, const LangText& none) { return s.empty() ? ShownText(none) : Q(s); }

// The shown form where there is one (an older record has none), else the data's own.
QString ShownOr(const QString& shown, const std::string& data) { return shown.isEmpty() ? Q(data) : shown; }

}  // namespace

void WriteAcquisitionPage(ReportPages& pages, const EvidenceCustody& c) {
    pages.NewPage();
    pages.Text(ShownText(lang::REPORT_ACQUISITION), ReportFont(14, true));
    pages.Text(ShownText(lang::REPORT_IN_CUSTODY_JSON), ReportFont(8));
    pages.Skip(6);
    std::vector<QStringList> made{
        {ShownText(lang::REPORT_PROGRAM), Q(c.program + " " + c.version)},
        {ShownText(lang::REPORT_HOST), Q(c.host)},
        {ShownText(lang::REPORT_USER), Q(c.user)},
        {ShownText(lang::REPORT_MADE_UTC), Q(c.made_utc)},
        {ShownText(lang::REPORT_SYSTEM_CLOCK), ShownOr(c.clock_state_shown, c.clock_state)},
        {ShownText(lang::REPORT_MADE_BY), ShownOr(c.action_shown, c.action)},
    };
    for (const CustodyOption& o : c.options) made.push_back({ShownText(o.name), ShownOr(o.shown, o.value)});
    made.push_back({ShownText(lang::REPORT_LIBRARY), OrNone(c.library, lang::REPORT_NO_LIBRARY)});
    made.push_back({ShownText(lang::REPORT_SIGNATURE), OrNone(c.signature, lang::REPORT_NO_SIGNATURE)});
    made.push_back({ShownText(lang::REPORT_TIME_STAMP),
                    c.time_stamp.empty() ? ShownText(lang::REPORT_NO_TIME_STAMP_ROW)
                                         : ShownText(lang::REPORT_TIME_STAMP_ROW).arg(Q(c.time_stamp))});
    pages.Table({ShownText(lang::REPORT_WHAT), QString()}, made, {0.22, 0.78}, ReportFont(8));

    for (const CustodyRecord& r : c.records) {
        pages.Heading(ShownText(lang::REPORT_MASTER).arg(Q(r.relative)));
        const QString mount = r.volume_mount.empty() ? QStringLiteral("?") : Q(r.volume_mount);
        const QString volume =
            r.volume_label.empty() && r.volume_uuid.empty()
                ? ShownText(lang::REPORT_VOLUME_UNKNOWN).arg(mount)
                : ShownText(lang::REPORT_VOLUME).arg(OrNone(r.volume_label, lang::REPORT_NOTHING),
                                             OrNone(r.volume_uuid, lang::REPORT_NOT_KNOWN), mount);
        const std::vector<QStringList> rows{
            {ShownText(lang::REPORT_ORIGINAL_PATH), Q(r.original_path)},
            {ShownText(lang::REPORT_FILE_SYSTEM), volume},
            {ShownText(lang::REPORT_SIZE), ShownText(lang::REPORT_SIZE_BYTES).arg(qulonglong(r.size))},
            {ShownText(lang::REPORT_MODIFIED_UTC), Q(r.modified_utc)},
            {QStringLiteral("SHA-256"), Q(r.sha256)},
            {ShownText(lang::REPORT_IN_LIBRARY), OrNone(r.imported_utc, lang::REPORT_NOT_IMPORTED)},
            {ShownText(lang::REPORT_RECORDER_CLOCK), ShownOr(r.clock_shown, r.clock)},
        };
        pages.Table({ShownText(lang::REPORT_FACT), QString()}, rows, {0.22, 0.78}, ReportFont(8, false, false));
    }
    pages.Heading(ShownText(lang::REPORT_FILES));
    std::vector<QStringList> files;
    for (const CustodyFile& f : c.files) files.push_back({Q(f.name), ShownText(f.kind), ShownText(f.description)});
    pages.Table({ShownText(lang::REPORT_FILE), ShownText(lang::REPORT_KIND), ShownText(lang::REPORT_HOW_MADE)}, files,
                {0.24, 0.2, 0.56}, ReportFont(8));
}

}  // namespace kov
