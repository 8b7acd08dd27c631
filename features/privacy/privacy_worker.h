#pragma once
// The blur review's long work (finding, following, reading and saving the stored tracks) on a
// thread of its own, one job after another, with the record's decoded pictures kept between
// jobs. Jobs hand their results back to the UI thread themselves (queued calls).
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "privacy/record_picture_source.h"

namespace kov {

class CPrivacyWorker {
public:
    // Gets the record's pictures (opened on the first job; null when it cannot be read, with
    // the reason) and the stop flag.
    using Job = std::function<void(privacy::RecordPictureSource* source, const std::string& error,
                                   const std::atomic<bool>& stop)>;
    explicit CPrivacyWorker(std::string record);
    ~CPrivacyWorker();  // stops the job under way, drops the rest, joins
    CPrivacyWorker(const CPrivacyWorker&) = delete;
    CPrivacyWorker& operator=(const CPrivacyWorker&) = delete;

    void Post(Job job);
    const std::string& Record() const { return m_record; }

private:
    void Run();
    const std::string m_record;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace kov
