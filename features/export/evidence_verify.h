#pragma once
// The check of an evidence pack as `kovtool evidence verify` runs it: every file SHA256SUMS
// lists is there and matches, nothing else is in the pack (SHA256SUMS, its signature and its
// time stamp excepted), the signature and the time stamp hold when present, each master record
// walks as a record. And VERIFY.txt, which says how to do the same with standard tools. No Qt.
#include <string>
#include <vector>

namespace kov {

inline constexpr const char* kEvidenceSignatureName = "SHA256SUMS.p7s";
inline constexpr const char* kEvidenceTimeStampName = "SHA256SUMS.tsr";
inline constexpr const char* kEvidenceVerifyName = "VERIFY.txt";

struct VerifyFinding {
    std::string check;   // "sums", "file", "unlisted", "signature", "time_stamp", "record"
    std::string file;    // relative to the pack; empty for the pack as a whole
    bool ok = false;
    std::string detail;  // what was found: a reason, or who signed, when stamped
    std::string sha256;  // "file": the digest found
    std::string signer;  // "signature": the signer; "time_stamp": the authority
    std::string time;    // "time_stamp": the token's time
};

struct VerifyRequest {
    std::string dir;
    std::string ca_file;      // the signer's certificate must lead here; empty: not checked
    std::string tsa_ca_file;  // the time-stamp authority's; empty: not checked
    int jobs = 4;             // files hashed at once
};

std::vector<VerifyFinding> VerifyEvidencePack(const VerifyRequest& request);

// One line of SHA256SUMS read back: false when it is not in sha256sum's format.
bool ParseSha256sumLine(const std::string& line, std::string* sha256, std::string* name);

// The text of VERIFY.txt for a pack with or without a signature and a time stamp.
std::string VerifyInstructions(bool signed_pack, bool stamped_pack);

}  // namespace kov
