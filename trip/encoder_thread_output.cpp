/*
 * Moves packets from a shared list to the caller under one mutex, either those ready now or, after
 * asking for the end and waiting for it, all that remain.
 */
#include "trip/encoder_thread_output.h"

namespace kov {

bool EncoderThreadOutput::take(std::vector<AvPacketPtr>* out, std::string* error) {
    std::lock_guard lock(m_);
    return hand_over(out, error);
}

bool EncoderThreadOutput::finish(std::vector<AvPacketPtr>* out, std::string* error) {
    std::unique_lock lock(m_);
    finishing_ = true;
    cv_.notify_all();
    // Waiting releases m_, which the encoding side needs in order to add its last packets and set
    // finished_.
    cv_.wait(lock, [&] { return finished_; });
    return hand_over(out, error);
}

bool EncoderThreadOutput::hand_over(std::vector<AvPacketPtr>* out, std::string* error) {
    // Packets are handed over even after a failure; the return value alone reports it.
    for (auto& p : done_) out->push_back(std::move(p));
    done_.clear();
    if (failed_ && error) *error = error_;
    return !failed_;
}

}  // namespace kov
