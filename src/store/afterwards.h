#pragma once

#include <exception>
#include <utility>

namespace store {

// Runs a step when the scope ends, whatever ends it. When the scope ends normally, a
// failure of the step reaches the caller. While an earlier failure leaves the scope, that
// failure is the one the user is told of, and the step's own (most often of the same
// cause: a lost connection) is let go: two at once would end the program.
template<typename Step>
class Afterwards
{
public:
    explicit Afterwards(Step step)
        : m_step(std::move(step))
        , m_failures(std::uncaught_exceptions())
    {
    }
    Afterwards(const Afterwards &) = delete;
    Afterwards &operator=(const Afterwards &) = delete;
    ~Afterwards() noexcept(false)
    {
        if (std::uncaught_exceptions() == m_failures) {
            m_step();
            return;
        }
        try {
            m_step();
        } catch (...) {
        }
    }

private:
    Step m_step;
    int m_failures;
};

}
