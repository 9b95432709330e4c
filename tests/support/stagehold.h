#pragma once

#include "write/firmwarewriter.h"

#include <QCoroTask>
#include <QObject>
#include <coroutine>
#include <utility>

// Holds a write when it enters one stage (FirmwareWriter::setHold), until released, so that a
// test can act while the write is there. The release resumes the write at once, within the call,
// so that no step of it is left waiting once the test is over; a hold that is never released
// keeps the write's steps for ever: release it before the test ends, whatever happened to the
// writer.
class StageHold {
public:
    explicit StageHold(pemora::FirmwareWriter::Stage at) : m_at(at) {}

    // Holds the writer's writes from now on.
    void holdWritesOf(pemora::FirmwareWriter &writer) {
        writer.setHold([this](pemora::FirmwareWriter::Stage stage) { return hold(stage); });
    }

    QCoro::Task<> hold(pemora::FirmwareWriter::Stage stage) {
        if (stage != m_at)
            co_return;
        m_held = true;
        co_await Release{this};
    }
    bool held() const { return m_held; }
    void release() {
        m_held = false;
        if (const std::coroutine_handle<> waiting = std::exchange(m_waiting, {}))
            waiting.resume();
    }

private:
    struct Release {
        StageHold *hold;

        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting) noexcept { hold->m_waiting = waiting; }
        void await_resume() const noexcept {}
    };

    pemora::FirmwareWriter::Stage m_at;
    bool m_held = false;
    std::coroutine_handle<> m_waiting;
};
