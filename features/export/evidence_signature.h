#pragma once
// The signature and the trusted time stamp of an evidence pack's SHA256SUMS, and their checks,
// through OpenSSL: a detached CMS signature (RFC 5652, DER) and an RFC 3161 time-stamp query,
// reply and token. No Qt.
#include <memory>
#include <string>

namespace kov {

// Who signs: a certificate and its key in PEM files, or a PKCS#12 file. The passphrase (of the
// key or the PKCS#12 file) is held only in memory for as long as the pack is written.
struct EvidenceSigning {
    std::string cert_pem, key_pem;  // --sign CERT.pem --key KEY.pem
    std::string pkcs12;             // --sign FILE.p12
    std::string passphrase;
    bool empty() const { return cert_pem.empty() && pkcs12.empty(); }
};

// A loaded signer: certificate, key and any chain certificates.
class CmsSigner {
public:
    CmsSigner();
    ~CmsSigner();
    CmsSigner(const CmsSigner&) = delete;
    CmsSigner& operator=(const CmsSigner&) = delete;

    // False with a message naming the file (a wrong passphrase says so).
    bool Load(const EvidenceSigning& signing, std::string* error);
    // The certificate's subject, one line.
    std::string Subject() const;
    // The detached signature over `data` (DER). False with the reason.
    bool Sign(const std::string& data, std::string* der, std::string* error) const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// Checks a detached signature over `data`: with `ca_file` the signer's certificate must lead to
// it; without, only the signature's match with the data and the certificate in it is checked.
// `signer` gets the certificate's subject. False with the reason.
bool VerifyDetachedSignature(const std::string& der, const std::string& data,
                             const std::string& ca_file, std::string* signer, std::string* error);

// An RFC 3161 query (DER) for the SHA-256 of `data`, asking for the authority's certificate,
// with a random nonce.
bool MakeTimeStampQuery(const std::string& data, std::string* query, std::string* error);
// Checks that `reply` (DER) grants a token for `query` (its imprint and nonce); `time` gets the
// token's time (GeneralizedTime as text) and `authority` the signer's subject.
bool CheckTimeStampReply(const std::string& query, const std::string& reply, std::string* time,
                         std::string* authority, std::string* error);
// Checks a stored reply against `data`: the imprint, and with `ca_file` the authority's
// signature and certificate chain. `time` and `authority` as above.
bool VerifyTimeStamp(const std::string& reply, const std::string& data, const std::string& ca_file,
                     std::string* time, std::string* authority, std::string* error);

}  // namespace kov
