// The report's "Acquisition" page: how, where, when and by whom the pack was made, and what
// each master record is.
#include <QStringList>

#include "features/export/evidence_custody.h"
#include "features/export/evidence_report_pages.h"

namespace kov {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString OrNone(const std::string& s, const char* none) {
    return s.empty() ? QString::fromLatin1(none) : Q(s);
}

}  // namespace

void WriteAcquisitionPage(ReportPages& pages, const EvidenceCustody& c) {
    pages.NewPage();
    pages.Text(QStringLiteral("Acquisition"), ReportFont(14, true));
    pages.Text(QStringLiteral("The same record is in custody.json in the pack."), ReportFont(8));
    pages.Skip(6);
    std::vector<QStringList> made{
        {QStringLiteral("Program"), Q(c.program + " " + c.version)},
        {QStringLiteral("Host"), Q(c.host)},
        {QStringLiteral("User"), Q(c.user)},
        {QStringLiteral("Made (UTC)"), Q(c.made_utc)},
        {QStringLiteral("System clock"), Q(c.clock_state)},
        {QStringLiteral("Made by"), Q(c.action)},
    };
    for (const auto& [name, value] : c.options) made.push_back({Q(name), Q(value)});
    made.push_back({QStringLiteral("Library"), OrNone(c.library, "not looked up (no library)")});
    made.push_back({QStringLiteral("Signature"),
                    OrNone(c.signature, "none: SHA256SUMS is not signed")});
    made.push_back({QStringLiteral("Time stamp"),
                    c.time_stamp.empty()
                        ? QStringLiteral("none: the pack has no trusted time stamp")
                        : QStringLiteral("RFC 3161 token over SHA256SUMS from %1 in SHA256SUMS.tsr")
                              .arg(Q(c.time_stamp))});
    pages.Table({QStringLiteral("What"), QStringLiteral("")}, made, {0.22, 0.78}, ReportFont(8));

    for (const CustodyRecord& r : c.records) {
        pages.Heading(Q(r.relative) + QStringLiteral(" (master)"));
        const QString volume =
            r.volume_label.empty() && r.volume_uuid.empty()
                ? QStringLiteral("no label or UUID known (mounted at %1)").arg(OrNone(r.volume_mount, "?"))
                : QStringLiteral("label %1, UUID %2, mounted at %3")
                      .arg(OrNone(r.volume_label, "(none)"), OrNone(r.volume_uuid, "(not known)"),
                           OrNone(r.volume_mount, "?"));
        const std::vector<QStringList> rows{
            {QStringLiteral("Original path"), Q(r.original_path)},
            {QStringLiteral("File system"), volume},
            {QStringLiteral("Size"), QStringLiteral("%1 bytes").arg(qulonglong(r.size))},
            {QStringLiteral("Modified (UTC)"), Q(r.modified_utc)},
            {QStringLiteral("SHA-256"), Q(r.sha256)},
            {QStringLiteral("In the library"), OrNone(r.imported_utc, "not imported")},
            {QStringLiteral("Recorder clock"), Q(r.clock)},
        };
        pages.Table({QStringLiteral("Fact"), QStringLiteral("")}, rows, {0.22, 0.78},
                    ReportFont(8, false, false));
    }
    pages.Heading(QStringLiteral("Files"));
    std::vector<QStringList> files;
    for (const CustodyFile& f : c.files) files.push_back({Q(f.name), Q(f.kind), Q(f.description)});
    pages.Table({QStringLiteral("File"), QStringLiteral("Kind"), QStringLiteral("How it was made")},
                files, {0.24, 0.2, 0.56}, ReportFont(8));
}

}  // namespace kov
