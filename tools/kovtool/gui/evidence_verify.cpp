// kovtool evidence verify DIR: the check of an evidence pack, one JSON line per finding.
#include <cstdio>
#include <string>
#include <vector>

#include "features/export/evidence_verify.h"
#include "platform/version.h"
#include "tools/kovtool/command.h"
#include "tools/kovtool/gui/evidence_command.h"
#include "tools/kovtool/json.h"
#include "tools/kovtool/output.h"

namespace kovtool::evidence_cmd {

namespace {

std::string line_of(const kov::VerifyFinding& f) {
    std::string l = "{\"check\": " + json::string(f.check) + ", \"file\": " +
                    (f.file.empty() ? std::string("null") : json::string(f.file)) +
                    ", \"ok\": " + (f.ok ? "true" : "false") + ", \"detail\": " + json::string(f.detail);
    if (!f.sha256.empty()) l += ", \"sha256\": " + json::string(f.sha256);
    if (f.check == "signature") l += ", \"signer\": " + json::string(f.signer);
    if (f.check == "time_stamp")
        l += ", \"authority\": " + json::string(f.signer) + ", \"time\": " + json::string(f.time);
    return l + "}\n";
}

}  // namespace

int verify(const std::vector<std::string>& args) {
    std::vector<std::string> dirs;
    std::vector<std::pair<std::string, std::string>> options;
    const std::string err = split_args(args, {"--ca", "--tsa-ca"}, &dirs, &options);
    auto usage = [](const std::string& message) {
        std::fprintf(stderr, "kovtool evidence verify: %s\n"
                             "usage: kovtool evidence verify DIR [--ca CA.pem] [--tsa-ca TSA-CA.pem]\n",
                     message.c_str());
        return kUsage;
    };
    if (!err.empty()) return usage(err);
    if (dirs.size() != 1) return usage("give one pack folder");
    kov::VerifyRequest req;
    req.dir = dirs.front();
    for (const auto& [name, value] : options) {
        if (name == "--ca") req.ca_file = value;
        if (name == "--tsa-ca") req.tsa_ca_file = value;
    }
    const std::vector<kov::VerifyFinding> findings = kov::VerifyEvidencePack(req);
    int failures = 0, files = 0;
    for (const kov::VerifyFinding& f : findings) {
        if (!f.ok) ++failures;
        if (f.check == "file") ++files;
        if (!outf("%s", line_of(f).c_str())) return kBadInput;
    }
    if (!outf("{\"verified\": %s, \"ok\": %s, \"files\": %d, \"failures\": %d, \"program\": %s, "
              "\"version\": %s}\n",
              json::string(req.dir).c_str(), failures ? "false" : "true", files, failures,
              json::string(kov::kProgramName).c_str(), json::string(kov::kProgramVersion).c_str()))
        return kBadInput;
    return failures ? kBadInput : kOk;
}

}  // namespace kovtool::evidence_cmd
