#pragma once
// What an encoding thread of the clip export hands back: the packets ready so far and, once
// the thread has ended, whether it failed. The owner's queue shares the mutex and condition.
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "trip/h264_stream.h"

namespace kov {

class EncoderThreadOutput {
public:
    // The packets encoded so far; false (with the message) once the thread failed.
    bool take(std::vector<AvPacketPtr>* out, std::string* error);
    // Asks the thread to encode what it was given and end, waits for that; the last packets.
    bool finish(std::vector<AvPacketPtr>* out, std::string* error);

protected:
    EncoderThreadOutput() = default;
    ~EncoderThreadOutput() = default;

    std::mutex m_;
    std::condition_variable cv_;
    std::vector<AvPacketPtr> done_;
    bool finishing_ = false, finished_ = false, failed_ = false;
    std::string error_;

private:
    bool hand_over(std::vector<AvPacketPtr>* out, std::string* error);  // m_ held
};

}  // namespace kov
