#pragma once
// The last step of an evidence pack: SHA256SUMS signed (SHA256SUMS.p7s) and time-stamped by an
// RFC 3161 authority (SHA256SUMS.tsr), each when asked.
#include <QString>

#include <atomic>
#include <string>

namespace kov {

class CmsSigner;
class EvidenceFolder;

struct SealResult {
    bool ok = false;
    QString error;             // names the file or the authority
    std::string stamp_time;    // the token's time
    std::string authority;     // the token's signer
};

// `signer` may be null (not signed), `tsa_url` empty (not stamped).
SealResult SealEvidencePack(EvidenceFolder& folder, const std::string& sums, const CmsSigner* signer,
                            const QString& tsa_url, int timeout_ms, const std::atomic<bool>& stop);

}  // namespace kov
