#include "features/export/evidence_seal.h"

#include "features/export/evidence_signature.h"
#include "features/export/evidence_verify.h"
#include "features/export/tsa_client.h"
#include "trip/evidence_folder.h"

namespace kov {

SealResult SealEvidencePack(EvidenceFolder& folder, const std::string& sums, const CmsSigner* signer,
                            const QString& tsa_url, int timeout_ms, const std::atomic<bool>& stop) {
    SealResult r;
    std::string why;
    auto failed = [&](const QString& message) {
        r.error = message;
        return r;
    };
    if (signer) {
        std::string der;
        if (!signer->Sign(sums, &der, &why))
            return failed(QString::fromLatin1(kEvidenceSignatureName) + QStringLiteral(": ") +
                          QString::fromStdString(why));
        if (!folder.WriteFile(kEvidenceSignatureName, der, &why)) return failed(QString::fromStdString(why));
    }
    if (!tsa_url.isEmpty()) {
        std::string query, reply;
        if (!MakeTimeStampQuery(sums, &query, &why)) return failed(QString::fromStdString(why));
        QString error;
        if (!PostTimeStampQuery(tsa_url, query, timeout_ms, &stop, &reply, &error)) return failed(error);
        if (!CheckTimeStampReply(query, reply, &r.stamp_time, &r.authority, &why))
            return failed(tsa_url + QStringLiteral(": ") + QString::fromStdString(why));
        if (!folder.WriteFile(kEvidenceTimeStampName, reply, &why)) return failed(QString::fromStdString(why));
    }
    r.ok = true;
    return r;
}

}  // namespace kov
