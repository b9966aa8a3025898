#include "host/bridge/ordered_answers.h"

namespace dalvane::host {

OrderedAnswers::Place OrderedAnswers::queue(engine::MethodResult result) {
    const QMutexLocker lock(&m_mutex);
    m_line.push_back({std::move(result), std::nullopt});
    return m_first + m_line.size() - 1;
}

// The answers are sent while the line is locked, so that two threads answering at once still send
// them in line order.
void OrderedAnswers::answer(Place place, Answer answer) {
    const QMutexLocker lock(&m_mutex);
    Q_ASSERT(place >= m_first && place - m_first < m_line.size());
    m_line[place - m_first].answer = std::move(answer);
    while (!m_line.empty() && m_line.front().answer) {
        const Waiting first = std::move(m_line.front());
        m_line.pop_front();
        ++m_first;
        (*first.answer)(first.result);
    }
    if (m_line.empty()) {
        m_allAnswered.wakeAll();
    }
}

void OrderedAnswers::waitUntilAllAnswered() {
    QMutexLocker lock(&m_mutex);
    while (!m_line.empty()) {
        m_allAnswered.wait(&m_mutex);
    }
}

} // namespace dalvane::host
