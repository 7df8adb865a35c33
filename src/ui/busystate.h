#pragma once

class Prompts;
class TLoadingForm;

// The long work a window is doing (an import, a backup) and its popup once shown, which
// closing the window asks about. A Scope sets it for the work's run, whatever ends it.
struct BusyState
{
    enum class Work { None, Import, Backup };

    Work work = Work::None;
    TLoadingForm *popup = nullptr;
    // Closing was asked for meanwhile: done once the work has stopped.
    bool closeWhenDone = false;

    // Whether the window may close now: not while work goes on. Asked to, the work stops
    // (an import after the entry at hand, a backup after the block at hand, leaving
    // nothing), and the window closes once it has (closeWhenDone).
    bool allowsClosing(Prompts &prompts);

    class Scope
    {
    public:
        Scope(BusyState &state, Work work)
            : m_state(state)
        {
            m_state.work = work;
        }
        ~Scope() { m_state = {}; }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        BusyState &m_state;
    };
};
