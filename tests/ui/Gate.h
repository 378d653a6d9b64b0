#pragma once

#include <chrono>
#include <future>

// Opened once on the interface thread; work on another thread waits for it,
// ten seconds at most, without looking again and again.
class Gate
{
public:
    void open()
    {
        if (!m_opened) {
            m_opened = true;
            m_promise.set_value();
        }
    }
    bool waitOpen() const { return m_future.wait_for(std::chrono::seconds(10)) == std::future_status::ready; }

private:
    std::promise<void> m_promise;
    std::shared_future<void> m_future = m_promise.get_future().share();
    bool m_opened = false;
};
