#pragma once
// The window's side of the evidence pack: whether and how packs are signed and time-stamped,
// asked once and kept in the user's settings (the key's passphrase is asked for each pack and
// never kept), and what the check of a written pack says.
#include <QString>

class QSettings;
class QWidget;

namespace kov {

struct EvidenceRequest;

struct EvidenceSealSettings {
    bool asked = false;       // the question was answered once
    QString cert, key;        // signing: a PEM certificate and key, or a PKCS#12 file (no key)
    QString tsa_url;          // empty: no time stamp
};

EvidenceSealSettings LoadEvidenceSealSettings(QSettings& settings);
void SaveEvidenceSealSettings(QSettings& settings, const EvidenceSealSettings& seal);

// Puts the kept choice into `request`, asking the first time; asks for the passphrase when
// the key needs one. False when the user cancels.
bool AskEvidenceSealing(QWidget* owner, EvidenceRequest* request);
// Puts a kept choice into `request` (no passphrase).
void ApplyEvidenceSeal(const EvidenceSealSettings& seal, EvidenceRequest* request);

// What `kovtool evidence verify` would say of the pack, in a few lines for a message box.
QString EvidenceVerifyText(const QString& dir, bool* all_hold = nullptr);

}  // namespace kov
