#include "features/export/evidence_signature.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rand.h>
#include <openssl/ts.h>
#include <openssl/x509.h>

#include <cstring>

namespace kov {

namespace {

template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cms = std::unique_ptr<CMS_ContentInfo, Deleter<CMS_ContentInfo, CMS_ContentInfo_free>>;
using Store = std::unique_ptr<X509_STORE, Deleter<X509_STORE, X509_STORE_free>>;
using TsReq = std::unique_ptr<TS_REQ, Deleter<TS_REQ, TS_REQ_free>>;
using TsResp = std::unique_ptr<TS_RESP, Deleter<TS_RESP, TS_RESP_free>>;
using TsCtx = std::unique_ptr<TS_VERIFY_CTX, Deleter<TS_VERIFY_CTX, TS_VERIFY_CTX_free>>;
using P12 = std::unique_ptr<PKCS12, Deleter<PKCS12, PKCS12_free>>;
void FreeCerts(STACK_OF(X509)* s) { sk_X509_pop_free(s, X509_free); }
using Certs = std::unique_ptr<STACK_OF(X509), Deleter<STACK_OF(X509), FreeCerts>>;

// The last OpenSSL error, as text (the queue is emptied).
std::string SslError() {
    std::string text;
    unsigned long e;
    while ((e = ERR_get_error()) != 0) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        text = buf;  // the last one is the most specific
    }
    return text.empty() ? std::string("unknown error") : text;
}

bool Fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    ERR_clear_error();
    return false;
}

Bio MemoryOf(const std::string& data) {
    return Bio(BIO_new_mem_buf(data.data(), int(data.size())));
}

std::string BytesOf(BIO* mem) {
    char* p = nullptr;
    const long n = BIO_get_mem_data(mem, &p);
    return n > 0 ? std::string(p, size_t(n)) : std::string();
}

std::string SubjectOf(X509* cert) {
    if (!cert) return {};
    Bio out(BIO_new(BIO_s_mem()));
    X509_NAME_print_ex(out.get(), X509_get_subject_name(cert), 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB);
    return BytesOf(out.get());
}

int PassphraseCallback(char* buf, int size, int, void* user) {
    const std::string* pass = static_cast<const std::string*>(user);
    if (!pass || int(pass->size()) > size) return -1;
    std::memcpy(buf, pass->data(), pass->size());
    return int(pass->size());
}

bool LoadStore(const std::string& ca_file, Store* out, std::string* error) {
    Store store(X509_STORE_new());
    if (!store || X509_STORE_load_file(store.get(), ca_file.c_str()) != 1)
        return Fail(error, ca_file + ": cannot read the certificates: " + SslError());
    *out = std::move(store);
    return true;
}

std::string TimeText(const ASN1_GENERALIZEDTIME* t) {
    if (!t) return {};
    Bio out(BIO_new(BIO_s_mem()));
    ASN1_GENERALIZEDTIME_print(out.get(), t);
    return BytesOf(out.get());
}

// The time and the signer of a reply's token.
void TokenFacts(TS_RESP* resp, std::string* time, std::string* authority) {
    if (time) *time = TimeText(TS_TST_INFO_get_time(TS_RESP_get_tst_info(resp)));
    if (!authority) return;
    authority->clear();
    PKCS7* token = TS_RESP_get_token(resp);
    if (!token) return;
    STACK_OF(X509)* signers = PKCS7_get0_signers(token, nullptr, 0);
    if (signers && sk_X509_num(signers) > 0) *authority = SubjectOf(sk_X509_value(signers, 0));
    sk_X509_free(signers);
    ERR_clear_error();
}

}  // namespace

struct CmsSigner::Parts {
    X509Ptr cert;
    Key key;
    Certs chain{sk_X509_new_null()};
};

CmsSigner::CmsSigner() : parts_(std::make_unique<Parts>()) {}
CmsSigner::~CmsSigner() = default;

bool CmsSigner::Load(const EvidenceSigning& s, std::string* error) {
    if (!s.pkcs12.empty()) {
        Bio in(BIO_new_file(s.pkcs12.c_str(), "rb"));
        if (!in) return Fail(error, s.pkcs12 + ": cannot open: " + SslError());
        P12 p12(d2i_PKCS12_bio(in.get(), nullptr));
        if (!p12) return Fail(error, s.pkcs12 + ": not a PKCS#12 file");
        if (PKCS12_verify_mac(p12.get(), s.passphrase.c_str(), int(s.passphrase.size())) != 1)
            return Fail(error, s.pkcs12 + ": wrong passphrase");
        EVP_PKEY* key = nullptr;
        X509* cert = nullptr;
        STACK_OF(X509)* ca = nullptr;
        if (PKCS12_parse(p12.get(), s.passphrase.c_str(), &key, &cert, &ca) != 1)
            return Fail(error, s.pkcs12 + ": cannot read the key: " + SslError());
        parts_->key.reset(key);
        parts_->cert.reset(cert);
        if (ca) parts_->chain.reset(ca);
        if (!parts_->cert || !parts_->key)
            return Fail(error, s.pkcs12 + ": holds no certificate with its key");
        return true;
    }
    Bio cert_in(BIO_new_file(s.cert_pem.c_str(), "rb"));
    if (!cert_in) return Fail(error, s.cert_pem + ": cannot open: " + SslError());
    parts_->cert.reset(PEM_read_bio_X509(cert_in.get(), nullptr, nullptr, nullptr));
    if (!parts_->cert) return Fail(error, s.cert_pem + ": not a PEM certificate");
    // Further certificates in the file are the chain up to the authority.
    while (X509* more = PEM_read_bio_X509(cert_in.get(), nullptr, nullptr, nullptr))
        sk_X509_push(parts_->chain.get(), more);
    ERR_clear_error();
    if (s.key_pem.empty()) return Fail(error, s.cert_pem + ": no key given (--key)");
    Bio key_in(BIO_new_file(s.key_pem.c_str(), "rb"));
    if (!key_in) return Fail(error, s.key_pem + ": cannot open: " + SslError());
    std::string pass = s.passphrase;
    parts_->key.reset(PEM_read_bio_PrivateKey(key_in.get(), nullptr, PassphraseCallback, &pass));
    OPENSSL_cleanse(pass.data(), pass.size());
    if (!parts_->key)
        return Fail(error, s.key_pem + ": cannot read the key (a wrong passphrase, or not a PEM key): " +
                               SslError());
    if (X509_check_private_key(parts_->cert.get(), parts_->key.get()) != 1)
        return Fail(error, s.key_pem + ": the key does not belong to " + s.cert_pem);
    return true;
}

std::string CmsSigner::Subject() const { return SubjectOf(parts_->cert.get()); }

bool CmsSigner::Sign(const std::string& data, std::string* der, std::string* error) const {
    Bio in = MemoryOf(data);
    Cms cms(CMS_sign(parts_->cert.get(), parts_->key.get(), parts_->chain.get(), in.get(),
                     CMS_DETACHED | CMS_BINARY));
    if (!cms) return Fail(error, "cannot sign: " + SslError());
    Bio out(BIO_new(BIO_s_mem()));
    if (i2d_CMS_bio(out.get(), cms.get()) != 1) return Fail(error, "cannot sign: " + SslError());
    *der = BytesOf(out.get());
    return true;
}

bool VerifyDetachedSignature(const std::string& der, const std::string& data,
                             const std::string& ca_file, std::string* signer, std::string* error) {
    Bio in = MemoryOf(der);
    Cms cms(d2i_CMS_bio(in.get(), nullptr));
    if (!cms) return Fail(error, "not a CMS signature");
    Store store;
    if (!ca_file.empty() && !LoadStore(ca_file, &store, error)) return false;
    Bio content = MemoryOf(data);
    const unsigned flags = CMS_BINARY | (ca_file.empty() ? CMS_NO_SIGNER_CERT_VERIFY : 0);
    const bool ok = CMS_verify(cms.get(), nullptr, store.get(), content.get(), nullptr, flags) == 1;
    const std::string why = ok ? std::string() : SslError();
    if (signer) {
        signer->clear();
        STACK_OF(X509)* signers = CMS_get0_signers(cms.get());
        if (signers && sk_X509_num(signers) > 0) *signer = SubjectOf(sk_X509_value(signers, 0));
        sk_X509_free(signers);
    }
    ERR_clear_error();
    if (!ok) return Fail(error, "the signature does not hold: " + why);
    return true;
}

bool MakeTimeStampQuery(const std::string& data, std::string* query, std::string* error) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digest_size = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &digest_size, EVP_sha256(), nullptr) != 1)
        return Fail(error, "cannot hash: " + SslError());
    TsReq req(TS_REQ_new());
    TS_MSG_IMPRINT* imprint = TS_MSG_IMPRINT_new();
    X509_ALGOR* algorithm = X509_ALGOR_new();
    ASN1_INTEGER* nonce = nullptr;
    unsigned char random[8];
    bool ok = req && imprint && algorithm && RAND_bytes(random, sizeof random) == 1;
    if (ok) {
        X509_ALGOR_set0(algorithm, OBJ_nid2obj(NID_sha256), V_ASN1_NULL, nullptr);
        BIGNUM* bn = BN_bin2bn(random, sizeof random, nullptr);
        nonce = bn ? BN_to_ASN1_INTEGER(bn, nullptr) : nullptr;
        BN_free(bn);
        ok = nonce && TS_MSG_IMPRINT_set_algo(imprint, algorithm) == 1 &&
             TS_MSG_IMPRINT_set_msg(imprint, digest, int(digest_size)) == 1 &&
             TS_REQ_set_version(req.get(), 1) == 1 &&
             TS_REQ_set_msg_imprint(req.get(), imprint) == 1 &&
             TS_REQ_set_nonce(req.get(), nonce) == 1 && TS_REQ_set_cert_req(req.get(), 1) == 1;
    }
    // The setters copied what they were given.
    ASN1_INTEGER_free(nonce);
    X509_ALGOR_free(algorithm);
    TS_MSG_IMPRINT_free(imprint);
    if (!ok) return Fail(error, "cannot make the time-stamp query: " + SslError());
    Bio out(BIO_new(BIO_s_mem()));
    if (i2d_TS_REQ_bio(out.get(), req.get()) != 1)
        return Fail(error, "cannot make the time-stamp query: " + SslError());
    *query = BytesOf(out.get());
    return true;
}

bool CheckTimeStampReply(const std::string& query, const std::string& reply, std::string* time,
                         std::string* authority, std::string* error) {
    Bio q = MemoryOf(query), r = MemoryOf(reply);
    TsReq req(d2i_TS_REQ_bio(q.get(), nullptr));
    TsResp resp(d2i_TS_RESP_bio(r.get(), nullptr));
    if (!req) return Fail(error, "the time-stamp query does not read");
    if (!resp) return Fail(error, "the authority's answer is not a time-stamp reply");
    if (ASN1_INTEGER_get(TS_STATUS_INFO_get0_status(TS_RESP_get_status_info(resp.get()))) > 1)
        return Fail(error, "the authority refused the time stamp");
    // The token must be over our hash and carry our nonce; its signature is checked by whoever
    // trusts the authority (verify --tsa-ca).
    TsCtx ctx(TS_REQ_to_TS_VERIFY_CTX(req.get(), nullptr));
    if (ctx) TS_VERIFY_CTX_set_flags(ctx.get(), TS_VFY_VERSION | TS_VFY_IMPRINT | TS_VFY_NONCE);
    if (!ctx || TS_RESP_verify_response(ctx.get(), resp.get()) != 1)
        return Fail(error, "the time stamp is not for this query: " + SslError());
    TokenFacts(resp.get(), time, authority);
    return true;
}

bool VerifyTimeStamp(const std::string& reply, const std::string& data, const std::string& ca_file,
                     std::string* time, std::string* authority, std::string* error) {
    Bio r = MemoryOf(reply);
    TsResp resp(d2i_TS_RESP_bio(r.get(), nullptr));
    if (!resp) return Fail(error, "not a time-stamp reply");
    TsCtx ctx(TS_VERIFY_CTX_new());
    if (!ctx) return Fail(error, "out of memory");
    int flags = TS_VFY_VERSION | TS_VFY_DATA;
    if (!ca_file.empty()) {
        Store store;
        if (!LoadStore(ca_file, &store, error)) return false;
        TS_VERIFY_CTX_set_store(ctx.get(), store.release());  // the context owns it
        flags |= TS_VFY_SIGNATURE;
    }
    TS_VERIFY_CTX_set_flags(ctx.get(), flags);
    TS_VERIFY_CTX_set_data(ctx.get(), BIO_new_mem_buf(data.data(), int(data.size())));
    const bool ok = TS_RESP_verify_response(ctx.get(), resp.get()) == 1;
    const std::string why = ok ? std::string() : SslError();
    TokenFacts(resp.get(), time, authority);
    if (!ok) return Fail(error, "the time stamp does not hold: " + why);
    return true;
}

}  // namespace kov
