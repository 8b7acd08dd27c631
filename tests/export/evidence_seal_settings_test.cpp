// The window's signing and time-stamp choice: kept in the user's settings (never a passphrase)
// and put into each pack's request.
#include <QSettings>

#include <gtest/gtest.h>

#include "features/export/evidence_pack.h"
#include "features/export/evidence_pack_window.h"
#include "tests/support/fixtures.h"

namespace kov {
namespace {

TEST(EvidenceSealSettings, KeptAndAppliedWithoutThePassphrase) {
    test::TempDir dir;
    const QString file = QString::fromStdString(dir.file("settings.ini"));
    {
        QSettings settings(file, QSettings::IniFormat);
        EXPECT_FALSE(LoadEvidenceSealSettings(settings).asked);
        SaveEvidenceSealSettings(settings, {true, "/keys/me.crt", "/keys/me.key", "http://tsa.example/"});
    }
    QSettings settings(file, QSettings::IniFormat);
    const EvidenceSealSettings kept = LoadEvidenceSealSettings(settings);
    EXPECT_TRUE(kept.asked);
    EvidenceRequest req;
    req.signing.passphrase = "left over";
    ApplyEvidenceSeal(kept, &req);
    EXPECT_EQ(req.signing.cert_pem, "/keys/me.crt");
    EXPECT_EQ(req.signing.key_pem, "/keys/me.key");
    EXPECT_TRUE(req.signing.passphrase.empty());
    EXPECT_EQ(req.tsa_url, "http://tsa.example/");
    // A PKCS#12 file holds its key; nothing chosen: neither signed nor stamped.
    ApplyEvidenceSeal({true, "/keys/me.p12", "", ""}, &req);
    EXPECT_EQ(req.signing.pkcs12, "/keys/me.p12");
    EXPECT_TRUE(req.signing.cert_pem.empty());
    ApplyEvidenceSeal({true, "", "", ""}, &req);
    EXPECT_TRUE(req.signing.empty());
    EXPECT_TRUE(req.tsa_url.isEmpty());
    EXPECT_EQ(test::read_text_file(dir.file("settings.ini")).find("pass"), std::string::npos);
}

}  // namespace
}  // namespace kov
