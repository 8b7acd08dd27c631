// A signed and time-stamped evidence pack, as an examiner checks it with openssl alone and with
// `kovtool evidence verify`: a throwaway CA, a signer and a time-stamp authority made with
// openssl, the authority answering with `openssl ts -reply` behind a small HTTP responder on
// 127.0.0.1. And what verify says of a pack that was changed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fixtures.h"

extern char** environ;

namespace kov {
namespace {

namespace fs = std::filesystem;

test::RunResult sh(const std::string& dir, const std::string& command) {
    return test::run_program({"/bin/sh", "-c", "cd '" + dir + "' && " + command});
}

// The CA, the signer (its key also encrypted, and as PKCS#12) and the time-stamp authority.
void make_authorities(const std::string& dir) {
    const std::string script = R"(set -e
key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -out "$1" 2>/dev/null; }
key ca.key
openssl req -x509 -new -key ca.key -out ca.crt -days 2 -subj "/CN=Test Evidence CA" \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign
cert() {  # name, subject, extensions
  key "$1.key"
  openssl req -new -key "$1.key" -out "$1.csr" -subj "$2"
  printf '%b' "$3" > "$1.ext"
  openssl x509 -req -in "$1.csr" -CA ca.crt -CAkey ca.key -CAcreateserial -out "$1.crt" \
    -days 2 -extfile "$1.ext" 2>/dev/null
}
cert signer "/CN=Examiner One/O=Test Lab" "keyUsage=critical,digitalSignature\n"
cert tsa "/CN=Test TSA" "keyUsage=critical,digitalSignature\nextendedKeyUsage=critical,timeStamping\n"
openssl pkey -in signer.key -aes256 -passout pass:open-sesame -out signer-locked.key
openssl pkcs12 -export -in signer.crt -inkey signer.key -out signer.p12 -passout pass:open-sesame
cat > ts.cnf <<CNF
[ tsa ]
default_tsa = tsa_config1
[ tsa_config1 ]
dir = .
serial = ./tsaserial
crypto_device = builtin
signer_cert = ./tsa.crt
certs = ./ca.crt
signer_key = ./tsa.key
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256
accuracy = secs:1
ordering = yes
tsa_name = yes
ess_cert_id_chain = no
ess_cert_id_alg = sha256
CNF
echo 01 > tsaserial
)";
    const test::RunResult r = sh(dir, script);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
}

// The time-stamp authority: POSTed queries answered by `openssl ts -reply`; its port is written
// to a file once it listens.
const char kResponder[] = R"(import http.server, subprocess, sys, os
os.chdir(sys.argv[1])
class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        query = self.rfile.read(int(self.headers['Content-Length']))
        if self.headers.get('Content-Type') != 'application/timestamp-query':
            self.send_response(415); self.end_headers(); return
        with open('q.tsq', 'wb') as f: f.write(query)
        subprocess.run(['openssl', 'ts', '-reply', '-config', 'ts.cnf', '-queryfile', 'q.tsq',
                        '-out', 'r.tsr'], check=True, capture_output=True)
        reply = open('r.tsr', 'rb').read()
        self.send_response(200)
        self.send_header('Content-Type', 'application/timestamp-reply')
        self.send_header('Content-Length', str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)
    def log_message(self, *args): pass
server = http.server.HTTPServer(('127.0.0.1', 0), Handler)
with open('port.tmp', 'w') as f: f.write(str(server.server_address[1]))
os.rename('port.tmp', 'port')
server.serve_forever()
)";

class Responder {
public:
    explicit Responder(const std::string& dir) : dir_(dir) {
        test::write_text_file(dir + "/responder.py", kResponder);
        std::vector<std::string> args{"/usr/bin/python3", dir + "/responder.py", dir};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
        // Waits for the port (the outcome), however long the machine takes to start python.
        while (pid_ > 0 && !fs::exists(dir + "/port")) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (pid_ > 0) port_ = test::read_text_file(dir + "/port");
    }
    ~Responder() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    bool running() const { return pid_ > 0 && !port_.empty(); }
    std::string url() const { return "http://127.0.0.1:" + port_ + "/tsa"; }

private:
    std::string dir_, port_;
    pid_t pid_ = -1;
};

class SignedPackTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("KOV_DATA_DIR", data_.path().c_str(), 1);
        SynthOptions o;
        o.seconds = 3;
        o.fps = 10;
        o.calm = true;
        record_ = test::make_record(dir_, o, "rec.doz");
        make_authorities(pki_.path());
    }
    void TearDown() override { unsetenv("KOV_DATA_DIR"); }
    std::string pki(const std::string& name) const { return pki_.file(name); }

    test::TempDir dir_, data_, pki_;
    std::string record_;
};

TEST_F(SignedPackTest, OpensslAndVerifyAcceptTheSignatureAndTheTimeStamp) {
    Responder tsa(pki_.path());
    ASSERT_TRUE(tsa.running());
    const std::string pack = dir_.file("pack");
    const test::RunResult r = test::kovtool({"evidence", "--no-clip", "--out", pack, "--sign",
                                             pki("signer.crt"), "--key", pki("signer.key"),
                                             "--tsa", tsa.url(), record_});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("\"signer\": \"CN = Examiner One, O = Test Lab\""), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\"time_stamp\": null"), std::string::npos) << r.out;

    const test::RunResult cms = sh(pack, "openssl cms -verify -binary -inform DER -in SHA256SUMS.p7s "
                                         "-content SHA256SUMS -CAfile '" + pki("ca.crt") +
                                         "' -out /dev/null");
    EXPECT_EQ(cms.exit_code, 0) << cms.out << cms.err;
    EXPECT_NE(cms.err.find("Verification successful"), std::string::npos) << cms.err;
    const test::RunResult ts = sh(pack, "openssl ts -verify -data SHA256SUMS -in SHA256SUMS.tsr "
                                        "-CAfile '" + pki("ca.crt") + "'");
    EXPECT_EQ(ts.exit_code, 0) << ts.out << ts.err;
    EXPECT_NE(ts.out.find("Verification: OK"), std::string::npos) << ts.out;
    EXPECT_EQ(sh(pack, "sha256sum -c --strict --quiet SHA256SUMS").exit_code, 0);

    const test::RunResult v = test::kovtool({"evidence", "verify", pack, "--ca", pki("ca.crt"),
                                             "--tsa-ca", pki("ca.crt")});
    EXPECT_EQ(v.exit_code, 0) << v.out << v.err;
    EXPECT_NE(v.out.find("{\"check\": \"signature\", \"file\": \"SHA256SUMS.p7s\", \"ok\": true"),
              std::string::npos) << v.out;
    EXPECT_NE(v.out.find("\"signer\": \"CN = Examiner One, O = Test Lab\""), std::string::npos);
    EXPECT_NE(v.out.find("{\"check\": \"time_stamp\", \"file\": \"SHA256SUMS.tsr\", \"ok\": true"),
              std::string::npos) << v.out;
    EXPECT_NE(v.out.find("\"authority\": \"CN = Test TSA\""), std::string::npos) << v.out;
    // The report and VERIFY.txt name the signature and the time stamp.
    const std::string verify_txt = test::read_text_file(pack + "/VERIFY.txt");
    EXPECT_NE(verify_txt.find("openssl cms -verify"), std::string::npos);
    EXPECT_NE(verify_txt.find("openssl ts -verify"), std::string::npos);
    const test::RunResult text = test::run_program({"/usr/bin/pdftotext", pack + "/report.pdf", "-"});
    EXPECT_NE(text.out.find("RFC 3161 token over SHA256SUMS from " + tsa.url()), std::string::npos)
        << text.out;

    // A signer the given CA does not vouch for is refused.
    const test::RunResult other = sh(pki_.path(),
                                     "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
                                     "-nodes -keyout o.key -out other-ca.crt -days 1 -subj /CN=Other 2>/dev/null");
    ASSERT_EQ(other.exit_code, 0) << other.err;
    const test::RunResult wrong_ca = test::kovtool({"evidence", "verify", pack, "--ca", pki("other-ca.crt")});
    EXPECT_EQ(wrong_ca.exit_code, 1);
    EXPECT_NE(wrong_ca.out.find("{\"check\": \"signature\", \"file\": \"SHA256SUMS.p7s\", \"ok\": false"),
              std::string::npos) << wrong_ca.out;
}

TEST_F(SignedPackTest, TheKeysPassphraseComesFromADescriptorAndAWrongOneLeavesNoPack) {
    struct Case {
        const char* what;
        std::vector<std::string> sign;
        std::string stdin_text;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"an encrypted PEM key", {"--sign", pki("signer.crt"), "--key", pki("signer-locked.key"),
                                  "--passphrase-fd", "0"}, "open-sesame\n", 0, ""},
        {"a PKCS#12 file", {"--sign", pki("signer.p12"), "--passphrase-fd", "0"}, "open-sesame\n", 0, ""},
        {"a wrong passphrase", {"--sign", pki("signer.p12"), "--passphrase-fd", "0"}, "guess\n", 1,
         "wrong passphrase"},
        {"a key of another certificate", {"--sign", pki("tsa.crt"), "--key", pki("signer.key")}, "", 1,
         "does not belong"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string pack = dir_.file("pack" + std::to_string(n++));
        std::vector<std::string> args{test::kovtool_path(), "evidence", "--no-clip", "--out", pack};
        args.insert(args.end(), c.sign.begin(), c.sign.end());
        args.push_back(record_);
        const test::RunResult r = test::run_program(args, c.stdin_text);
        EXPECT_EQ(r.exit_code, c.status) << c.what << "\n" << r.err;
        if (c.status == 0) {
            EXPECT_EQ(sh(pack, "openssl cms -verify -binary -inform DER -in SHA256SUMS.p7s -content "
                               "SHA256SUMS -CAfile '" + pki("ca.crt") + "' -out /dev/null")
                          .exit_code,
                      0)
                << c.what;
            // The passphrase is on no command line, so not in the custody record either.
            EXPECT_EQ(test::read_text_file(pack + "/custody.json").find("open-sesame"), std::string::npos);
        } else {
            EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << "\n" << r.err;
            EXPECT_FALSE(fs::exists(pack)) << c.what;
        }
    }
}

TEST_F(SignedPackTest, AnAuthorityThatDoesNotAnswerIsNamedAndLeavesNoPack) {
    // A socket that listens but never answers; and a port nobody listens on.
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(listen(silent, 4), 0);
    socklen_t size = sizeof at;
    getsockname(silent, reinterpret_cast<sockaddr*>(&at), &size);
    const std::string silent_url = "http://127.0.0.1:" + std::to_string(ntohs(at.sin_port)) + "/";
    const int closed = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in free_at{};
    free_at.sin_family = AF_INET;
    free_at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(closed, reinterpret_cast<sockaddr*>(&free_at), sizeof free_at);
    size = sizeof free_at;
    getsockname(closed, reinterpret_cast<sockaddr*>(&free_at), &size);
    const std::string closed_url = "http://127.0.0.1:" + std::to_string(ntohs(free_at.sin_port)) + "/";
    close(closed);  // nothing listens there now

    struct Case {
        std::string url, message;
    } cases[] = {
        {silent_url, "no answer within 1 s"},
        {closed_url, closed_url + ": the time-stamp authority: "},
        {"ftp://127.0.0.1/", "not an http or https address"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string pack = dir_.file("p" + std::to_string(n++));
        const test::RunResult r = test::kovtool(
            {"evidence", "--no-clip", "--out", pack, "--tsa", c.url, "--tsa-timeout", "1", record_});
        EXPECT_EQ(r.exit_code, 1) << c.url << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(pack));
    }
    close(silent);
}

TEST_F(SignedPackTest, VerifyNamesEveryChangeToAPack) {
    const std::string pack = dir_.file("pack");
    ASSERT_EQ(test::kovtool({"evidence", "--no-clip", "--out", pack, "--sign", pki("signer.crt"),
                             "--key", pki("signer.key"), record_})
                  .exit_code,
              0);
    struct Case {
        const char* what;
        std::string change;   // a shell command run in a copy of the pack
        std::string finding;  // the start of the failing finding's line
    };
    const Case cases[] = {
        {"a changed master", "printf x >> records/rec.doz",
         "{\"check\": \"file\", \"file\": \"records/rec.doz\", \"ok\": false, \"detail\": \"SHA-256 differs"},
        {"a missing file", "rm data.csv", "{\"check\": \"file\", \"file\": \"data.csv\", \"ok\": false, \"detail\": \"missing\""},
        {"a file added", "echo hi > notes.txt", "{\"check\": \"unlisted\", \"file\": \"notes.txt\", \"ok\": false"},
        {"a list changed after signing (and made to match)",
         "sed -i 's/^\\(.*\\)  data.csv$/0000000000000000000000000000000000000000000000000000000000000000  data.csv/' SHA256SUMS",
         "{\"check\": \"signature\", \"file\": \"SHA256SUMS.p7s\", \"ok\": false"},
        {"a master that is no record", "head -c 5000 /dev/zero > records/rec.doz && "
                                       "sed -i \"s/^[0-9a-f]*  records\\/rec.doz$/$(sha256sum records/rec.doz | cut -c1-64)  records\\/rec.doz/\" SHA256SUMS",
         "{\"check\": \"record\", \"file\": \"records/rec.doz\", \"ok\": false"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string copy = dir_.file("copy" + std::to_string(n++));
        fs::copy(pack, copy, fs::copy_options::recursive);
        ASSERT_EQ(sh(copy, c.change).exit_code, 0) << c.what;
        const test::RunResult v = test::kovtool({"evidence", "verify", copy});
        EXPECT_EQ(v.exit_code, 1) << c.what << "\n" << v.out;
        EXPECT_NE(v.out.find(c.finding), std::string::npos) << c.what << "\n" << v.out;
        EXPECT_NE(v.out.find("\"ok\": false, \"files\": "), std::string::npos) << c.what;
    }
    // The untouched pack holds; --tsa-ca on a pack without a time stamp does not.
    EXPECT_EQ(test::kovtool({"evidence", "verify", pack}).exit_code, 0);
    const test::RunResult no_stamp = test::kovtool({"evidence", "verify", pack, "--tsa-ca", pki("ca.crt")});
    EXPECT_EQ(no_stamp.exit_code, 1);
    EXPECT_NE(no_stamp.out.find("the pack has no time stamp"), std::string::npos) << no_stamp.out;
}

}  // namespace
}  // namespace kov
