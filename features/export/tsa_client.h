#pragma once
// The HTTP side of RFC 3161: a time-stamp query POSTed to an authority as
// application/timestamp-query, through Qt Network, with a timeout.
#include <QString>

#include <atomic>
#include <string>

namespace kov {

// Sends `query` (DER) to `url` (http or https) and gives the reply's body. False with a message
// naming the authority: no answer within `timeout_ms`, an HTTP error, a stop.
bool PostTimeStampQuery(const QString& url, const std::string& query, int timeout_ms,
                        const std::atomic<bool>* stop, std::string* reply, QString* error);

}  // namespace kov
