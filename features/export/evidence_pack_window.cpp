#include "features/export/evidence_pack_window.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QVBoxLayout>

#include "features/export/evidence_pack.h"
#include "features/export/evidence_verify.h"
#include "text/text_table.h"
#include "ui/controls/dark_dialog_style.h"

namespace kov {

namespace {

const QString kAsked = QStringLiteral("evidence/seal_asked");
const QString kCert = QStringLiteral("evidence/sign_certificate");
const QString kKey = QStringLiteral("evidence/sign_key");
const QString kTsa = QStringLiteral("evidence/tsa_url");

bool IsPkcs12(const QString& path) {
    return path.endsWith(QLatin1String(".p12"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".pfx"), Qt::CaseInsensitive);
}

bool NeedsPassphrase(const EvidenceSealSettings& s) {
    if (s.cert.isEmpty()) return false;
    if (IsPkcs12(s.cert)) return true;
    QFile key(s.key);
    return key.open(QIODevice::ReadOnly) && key.readAll().contains("ENCRYPTED");
}

bool AskOnce(QWidget* owner, EvidenceSealSettings* s) {
    QDialog dlg(owner);
    dlg.setWindowTitle(GetLangText(lang::EVIDENCE_SEAL));
    dlg.setStyleSheet(QString::fromLatin1(kDarkDialogStyle));
    auto* layout = new QVBoxLayout(&dlg);
    auto* help = new QLabel(GetLangText(lang::EVIDENCE_SEAL_HELP));
    help->setWordWrap(true);
    layout->addWidget(help);
    auto* form = new QFormLayout;
    auto* cert = new QLineEdit(s->cert);
    auto* key = new QLineEdit(s->key);
    auto* tsa = new QLineEdit(s->tsa_url);
    cert->setObjectName(QStringLiteral("evidenceCert"));
    key->setObjectName(QStringLiteral("evidenceKey"));
    tsa->setObjectName(QStringLiteral("evidenceTsa"));
    form->addRow(GetLangText(lang::EVIDENCE_CERT), cert);
    form->addRow(GetLangText(lang::EVIDENCE_KEY), key);
    form->addRow(GetLangText(lang::EVIDENCE_TSA), tsa);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(buttons);
    dlg.resize(560, dlg.sizeHint().height());
    if (dlg.exec() != QDialog::Accepted) return false;
    s->cert = cert->text().trimmed();
    s->key = key->text().trimmed();
    s->tsa_url = tsa->text().trimmed();
    s->asked = true;
    return true;
}

}  // namespace

EvidenceSealSettings LoadEvidenceSealSettings(QSettings& settings) {
    EvidenceSealSettings s;
    s.asked = settings.value(kAsked, false).toBool();
    s.cert = settings.value(kCert).toString();
    s.key = settings.value(kKey).toString();
    s.tsa_url = settings.value(kTsa).toString();
    return s;
}

void SaveEvidenceSealSettings(QSettings& settings, const EvidenceSealSettings& s) {
    settings.setValue(kAsked, s.asked);
    settings.setValue(kCert, s.cert);
    settings.setValue(kKey, s.key);
    settings.setValue(kTsa, s.tsa_url);
}

void ApplyEvidenceSeal(const EvidenceSealSettings& s, EvidenceRequest* req) {
    req->signing = EvidenceSigning{};
    if (!s.cert.isEmpty()) {
        if (IsPkcs12(s.cert)) {
            req->signing.pkcs12 = s.cert.toStdString();
        } else {
            req->signing.cert_pem = s.cert.toStdString();
            req->signing.key_pem = s.key.toStdString();
        }
    }
    req->tsa_url = s.tsa_url;
}

bool AskEvidenceSealing(QWidget* owner, EvidenceRequest* req) {
    QSettings settings;
    EvidenceSealSettings s = LoadEvidenceSealSettings(settings);
    if (!s.asked) {
        if (!AskOnce(owner, &s)) return false;
        SaveEvidenceSealSettings(settings, s);
    }
    ApplyEvidenceSeal(s, req);
    if (NeedsPassphrase(s)) {
        bool ok = false;
        const QString pass = QInputDialog::getText(
            owner, GetLangText(lang::EVIDENCE_SEAL),
            GetLangText(lang::EVIDENCE_PASSPHRASE).arg(IsPkcs12(s.cert) ? s.cert : s.key),
            QLineEdit::Password, QString(), &ok);
        if (!ok) return false;
        req->signing.passphrase = pass.toStdString();
    }
    return true;
}

QString EvidenceVerifyText(const QString& dir, bool* all_hold) {
    VerifyRequest req;
    req.dir = dir.toStdString();
    const std::vector<VerifyFinding> findings = VerifyEvidencePack(req);
    int files = 0, failures = 0;
    QStringList lines, faults;
    for (const VerifyFinding& f : findings) {
        if (f.check == "file" && f.ok) ++files;
        if (!f.ok) {
            ++failures;
            faults << QString::fromStdString(f.file + ": " + f.detail);
        } else if (f.check == "signature") {
            lines << QStringLiteral("Signed by %1; %2").arg(QString::fromStdString(f.signer),
                                                            QString::fromStdString(f.detail));
        } else if (f.check == "time_stamp") {
            lines << QStringLiteral("Time-stamped %1 by %2").arg(QString::fromStdString(f.time),
                                                                 QString::fromStdString(f.signer));
        }
    }
    bool signed_pack = false, stamped = false;
    for (const VerifyFinding& f : findings) {
        signed_pack |= f.check == "signature";
        stamped |= f.check == "time_stamp";
    }
    if (!signed_pack) lines << QStringLiteral("Not signed.");
    if (!stamped) lines << QStringLiteral("No trusted time stamp.");
    if (all_hold) *all_hold = failures == 0;
    QStringList out;
    out << GetLangText(failures ? lang::EVIDENCE_NOT_VERIFIED : lang::EVIDENCE_VERIFIED) << QString()
        << QStringLiteral("%1 files match SHA256SUMS.").arg(files);
    out << lines << faults;
    return out.join(u'\n');
}

}  // namespace kov
