#pragma once
// The names udev gives a block device's file system: its label and UUID, as links in
// /dev/disk/by-label and /dev/disk/by-uuid.
#include <string>

namespace kov {

// The name of the link in `folder` (udev's /dev/disk/by-label or by-uuid) that leads to
// `device`, its "\x20" escapes decoded; empty when none does.
std::string DiskLinkName(const std::string& folder, const std::string& device);

// The label and UUID of the file system on `device` (a /dev path; empty when not known).
void DiskNamesOf(const std::string& device, std::string* label, std::string* uuid);

}  // namespace kov
