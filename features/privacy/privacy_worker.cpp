/*
 * Runs posted jobs one at a time, in posting order, on a single thread that the object starts and
 * joins. Post and the destructor change the queue under the mutex and then wake Run, which takes a
 * job out and calls it with the lock released, so posting need not wait for a running job.
 */
#include "features/privacy/privacy_worker.h"

namespace kov {

// m_thread is declared last, so the mutex, queue and flag exist before Run can touch them.
CPrivacyWorker::CPrivacyWorker(std::string record)
    : m_record(std::move(record)), m_thread(&CPrivacyWorker::Run, this) {}

CPrivacyWorker::~CPrivacyWorker() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

void CPrivacyWorker::Post(Job job) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_all();
}

void CPrivacyWorker::Run() {
    std::unique_ptr<privacy::RecordPictureSource> source;
    std::string error;
    bool opened = false;
    while (true) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stop || !m_jobs.empty(); });
            if (m_stop) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // The open is tried once: if it fails, later jobs get a null source and the same error
        // text.
        if (!opened) {
            opened = true;
            source = std::make_unique<privacy::RecordPictureSource>();
            if (!source->open(m_record, &error, &m_stop)) source.reset();
        }
        job(source.get(), error, m_stop);
    }
}

}  // namespace kov
