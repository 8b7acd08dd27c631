#include "features/export/evidence_verify.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "engine/file_io.h"
#include "engine/record_check.h"
#include "features/export/evidence_signature.h"
#include "platform/content_hash.h"
#include "trip/evidence_folder.h"

namespace kov {

namespace fs = std::filesystem;

namespace {

bool ReadWhole(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *out = s.str();
    return !in.bad();
}

VerifyFinding Finding(const char* check, std::string file, bool ok, std::string detail) {
    VerifyFinding f;
    f.check = check;
    f.file = std::move(file);
    f.ok = ok;
    f.detail = std::move(detail);
    return f;
}

// The listed files hashed on a few threads at once (the pack's files are independent).
void HashListed(const std::string& dir, const std::vector<std::pair<std::string, std::string>>& listed,
                int jobs, std::vector<VerifyFinding>* out) {
    std::vector<VerifyFinding> found(listed.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next++) < listed.size();) {
            const auto& [want, name] = listed[i];
            const std::string path = (fs::path(dir) / name).string();
            std::error_code ec;
            const auto status = fs::symlink_status(path, ec);
            if (ec || !fs::exists(status)) {
                found[i] = Finding("file", name, false, "missing");
                continue;
            }
            if (!fs::is_regular_file(status)) {
                found[i] = Finding("file", name, false, "not a regular file");
                continue;
            }
            std::string why;
            const std::optional<std::string> sum = Sha256OfFile(path, &why);
            if (!sum) found[i] = Finding("file", name, false, why);
            else if (*sum != want) found[i] = Finding("file", name, false, "SHA-256 differs from SHA256SUMS");
            else found[i] = Finding("file", name, true, "matches");
            found[i].sha256 = sum.value_or("");
        }
    };
    std::vector<std::thread> threads;
    const size_t n = std::clamp<size_t>(size_t(std::max(1, jobs)), 1, std::max<size_t>(1, listed.size()));
    for (size_t t = 1; t < n; ++t) threads.emplace_back(work);
    work();
    for (std::thread& t : threads) t.join();
    out->insert(out->end(), found.begin(), found.end());
}

// Each master walks as a record (damage is told, not a failure: the master is what the card
// held).
void CheckRecords(const std::string& dir, const std::vector<std::pair<std::string, std::string>>& listed,
                  std::vector<VerifyFinding>* out) {
    for (const auto& [sum, name] : listed) {
        if (name.rfind("records/", 0) != 0) continue;
        FileIO f;
        if (!f.open((fs::path(dir) / name).string())) {
            out->push_back(Finding("record", name, false, "cannot open"));
            continue;
        }
        const RecordCheck check = check_record(f);
        const std::vector<std::string> problems = check.problems();
        const bool readable = check.chunks > 0;
        std::string detail = readable ? std::to_string(check.pictures) + " pictures, " +
                                            std::to_string(check.seconds) + " s"
                                      : "not a record";
        for (const std::string& p : problems) detail += "; " + p;
        out->push_back(Finding("record", name, readable, detail));
    }
}

}  // namespace

bool ParseSha256sumLine(const std::string& line, std::string* sha256, std::string* name) {
    std::string l = line;
    bool escaped = false;
    if (!l.empty() && l[0] == '\\') {
        escaped = true;
        l.erase(0, 1);
    }
    if (l.size() < 66 || l[64] != ' ' || (l[65] != ' ' && l[65] != '*')) return false;
    for (size_t i = 0; i < 64; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(l[i]))) return false;
    *sha256 = l.substr(0, 64);
    std::transform(sha256->begin(), sha256->end(), sha256->begin(), ::tolower);
    const std::string raw = l.substr(66);
    if (!escaped) {
        *name = raw;
        return !raw.empty();
    }
    name->clear();
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            *name += raw[i];
            continue;
        }
        if (++i >= raw.size()) return false;
        if (raw[i] == '\\') *name += '\\';
        else if (raw[i] == 'n') *name += '\n';
        else return false;
    }
    return !name->empty();
}

std::vector<VerifyFinding> VerifyEvidencePack(const VerifyRequest& req) {
    std::vector<VerifyFinding> out;
    const std::string sums_path = (fs::path(req.dir) / kEvidenceSumsName).string();
    std::string sums;
    std::error_code ec;
    if (!fs::is_directory(req.dir, ec)) {
        out.push_back(Finding("sums", "", false, req.dir + ": not a folder"));
        return out;
    }
    if (!ReadWhole(sums_path, &sums)) {
        out.push_back(Finding("sums", kEvidenceSumsName, false, "missing or unreadable"));
        return out;
    }
    std::vector<std::pair<std::string, std::string>> listed;
    std::set<std::string> names;
    std::istringstream lines(sums);
    std::string line;
    int number = 0, bad = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::string sum, name;
        if (!ParseSha256sumLine(line, &sum, &name)) {
            out.push_back(Finding("sums", kEvidenceSumsName, false,
                                  "line " + std::to_string(number) + " is not a sha256sum line"));
            ++bad;
            continue;
        }
        // A listed name that leaves the pack is not the pack's.
        const fs::path p = fs::path(name).lexically_normal();
        if (p.is_absolute() || p.empty() || *p.begin() == "..") {
            out.push_back(Finding("sums", name, false, "names a file outside the pack"));
            ++bad;
            continue;
        }
        names.insert(p.string());
        listed.emplace_back(sum, name);
    }
    if (!bad)
        out.push_back(Finding("sums", kEvidenceSumsName, !listed.empty(),
                              listed.empty() ? "lists no file"
                                             : "lists " + std::to_string(listed.size()) + " files"));
    // Each master walks as a record, beside the hashing (both read the files).
    std::vector<VerifyFinding> records;
    std::thread walk([&] { CheckRecords(req.dir, listed, &records); });
    HashListed(req.dir, listed, req.jobs, &out);
    walk.join();

    // Everything in the pack is listed, but SHA256SUMS and what is made over it.
    const std::set<std::string> own{kEvidenceSumsName, kEvidenceSignatureName, kEvidenceTimeStampName};
    for (auto it = fs::recursive_directory_iterator(req.dir, ec); !ec && it != fs::end(it); it.increment(ec)) {
        const std::string rel = fs::relative(it->path(), req.dir, ec).string();
        std::error_code sec;
        const auto status = it->symlink_status(sec);
        if (fs::is_directory(status)) continue;
        if (names.count(rel) || own.count(rel)) continue;
        out.push_back(Finding("unlisted", rel, false, "in the pack but not in SHA256SUMS"));
    }

    // The signature and the time stamp over SHA256SUMS.
    std::string der;
    const std::string p7s = (fs::path(req.dir) / kEvidenceSignatureName).string();
    if (ReadWhole(p7s, &der)) {
        VerifyFinding f = Finding("signature", kEvidenceSignatureName, false, "");
        std::string why;
        f.ok = VerifyDetachedSignature(der, sums, req.ca_file, &f.signer, &why);
        f.detail = !f.ok ? why
                   : req.ca_file.empty()
                       ? "the signature matches SHA256SUMS; the signer's certificate is not "
                         "checked (no --ca)"
                       : "the signature matches SHA256SUMS and the signer's certificate leads to " +
                             req.ca_file;
        out.push_back(f);
    } else if (!req.ca_file.empty()) {
        out.push_back(Finding("signature", kEvidenceSignatureName, false,
                              "--ca given, but the pack is not signed"));
    }
    std::string tsr;
    if (ReadWhole((fs::path(req.dir) / kEvidenceTimeStampName).string(), &tsr)) {
        VerifyFinding f = Finding("time_stamp", kEvidenceTimeStampName, false, "");
        std::string why;
        f.ok = VerifyTimeStamp(tsr, sums, req.tsa_ca_file, &f.time, &f.signer, &why);
        f.detail = !f.ok ? why
                   : req.tsa_ca_file.empty()
                       ? "the token is over SHA256SUMS; the authority's signature is not checked "
                         "(no --tsa-ca)"
                       : "the token is over SHA256SUMS, signed by an authority that leads to " +
                             req.tsa_ca_file;
        out.push_back(f);
    } else if (!req.tsa_ca_file.empty()) {
        out.push_back(Finding("time_stamp", kEvidenceTimeStampName, false,
                              "--tsa-ca given, but the pack has no time stamp"));
    }

    out.insert(out.end(), records.begin(), records.end());
    return out;
}

std::string VerifyInstructions(bool signed_pack, bool stamped_pack) {
    std::string t =
        "How to check this evidence pack with standard tools\n"
        "===================================================\n"
        "\n"
        "Run these commands in the pack's folder (the folder that holds this file).\n"
        "\n"
        "1. Every file is as it was written.\n"
        "\n"
        "       sha256sum -c SHA256SUMS\n"
        "\n"
        "   Every line must end in \"OK\". SHA256SUMS lists the SHA-256 of every file of the pack\n"
        "   except itself, its signature (SHA256SUMS.p7s) and its time stamp (SHA256SUMS.tsr);\n"
        "   there should be no other file:\n"
        "\n"
        "       find . -type f | sort\n"
        "\n"
        "   The files under records/ are the masters: bit-for-bit copies of the records as the\n"
        "   recorder wrote them. clip.mp4 and the pictures in report.pdf are processed working\n"
        "   copies (re-encoded, overlay burnt in). custody.json says who made the pack, where,\n"
        "   when and from which files.\n"
        "\n";
    t += signed_pack
             ? "2. The list is signed by the one who made the pack.\n"
               "\n"
               "       openssl cms -verify -binary -inform DER -in SHA256SUMS.p7s \\\n"
               "           -content SHA256SUMS -CAfile CA.pem -out /dev/null\n"
               "\n"
               "   CA.pem is the certificate of the authority you trust for the signer. It must say\n"
               "   \"Verification successful\". Who signed:\n"
               "\n"
               "       openssl pkcs7 -inform DER -in SHA256SUMS.p7s -print_certs -noout\n"
               "\n"
             : "2. This pack is not signed (there is no SHA256SUMS.p7s).\n\n";
    t += stamped_pack
             ? "3. The list existed at the time a trusted time-stamp authority vouches for.\n"
               "\n"
               "       openssl ts -verify -data SHA256SUMS -in SHA256SUMS.tsr -CAfile TSA-CA.pem\n"
               "\n"
               "   TSA-CA.pem is the certificate of the authority that issued the time stamp. It must\n"
               "   say \"Verification: OK\". The time:\n"
               "\n"
               "       openssl ts -reply -in SHA256SUMS.tsr -text\n"
               "\n"
             : "3. This pack has no trusted time stamp (there is no SHA256SUMS.tsr).\n\n";
    t += "4. The same checks, and that each master reads as a record, in one command of the program\n"
         "   that made the pack:\n"
         "\n"
         "       kovtool evidence verify . [--ca CA.pem] [--tsa-ca TSA-CA.pem]\n";
    return t;
}

}  // namespace kov
