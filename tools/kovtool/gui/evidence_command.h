#pragma once
// The parts of `kovtool evidence` beside the pack itself: `evidence verify` and the signing key's
// passphrase.
#include <string>
#include <vector>

#include "features/export/evidence_signature.h"

namespace kovtool::evidence_cmd {

// kovtool evidence verify DIR [--ca CA.pem] [--tsa-ca TSA-CA.pem]
int verify(const std::vector<std::string>& args);

// The passphrase the key needs, when it needs one: read as one line from `fd` (>= 0), else asked
// on the terminal without echo. False with a message when it is needed and neither can give it.
bool read_passphrase(kov::EvidenceSigning* signing, int fd, std::string* error);

}  // namespace kovtool::evidence_cmd
