#include "tools/kovtool/gui/library_audit_use.h"

#include <cstdio>

#include "features/export/evidence_pack.h"
#include "library/fleet.h"

namespace kovtool {

void audit_use(const char* action, const std::vector<std::string>& records, int64_t from_picture,
               int64_t to_picture, const std::string& detail) {
    const QString location = kov::ExistingUserLibrary();
    if (location.isEmpty()) return;
    QString error;
    const auto fleet = kov::library::Fleet::Open(location, kov::library::Access::ReadWrite, &error);
    if (fleet && fleet->AuditFiles(kov::library::CurrentActor(), action, records, from_picture, to_picture,
                                   detail, &error))
        return;
    std::fprintf(stderr, "kovtool: the library's audit log was not written: %s\n", error.toLocal8Bit().constData());
}

}  // namespace kovtool
