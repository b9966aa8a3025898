#pragma once

#include "engine/method_channel.h"

#include <QMutex>
#include <QWaitCondition>
#include <deque>
#include <functional>
#include <optional>

namespace dalvane::host {

// Answers a channel's calls in the order they came, whichever is ready first: a read left to a
// reader thread holds back the answers of the calls after it until it is done, so that callers
// see one answer after another as if every call had been handled in turn.
class OrderedAnswers {
public:
    using Answer = std::function<void(const engine::MethodResult&)>;
    // A call's place in line.
    using Place = quint64;

    // Takes the next place in line for the call that `result` answers.
    Place queue(engine::MethodResult result);
    // Gives the answer for `place`, from any thread, once; every answer whose turn has come is sent
    // before this returns, on this thread.
    void answer(Place place, Answer answer);
    // Returns once every call in line has been answered.
    void waitUntilAllAnswered();

private:
    struct Waiting {
        engine::MethodResult result;
        std::optional<Answer> answer;
    };

    QMutex m_mutex;
    QWaitCondition m_allAnswered;
    std::deque<Waiting> m_line;
    // The place of the line's first call.
    Place m_first = 0;
};

} // namespace dalvane::host
