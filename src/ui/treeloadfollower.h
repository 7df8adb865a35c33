#pragma once

#include "tree/workspace.h"

class Desk;
class Prompts;
class StatusPanels;
struct BusyState;

// What the main window makes of a tree that loads in the background: each part's rows
// get their extensions mended before any can be shown, the remembered desk opens as its
// items come, the status bar counts the items in and says when a step waits for the
// rest, and a read that failed is said. Parts wait while the window's own work (an
// import, a backup, a dialog, a progress popup) turns the event loop.
class TreeLoadFollower : private tree::WorkspaceListener
{
public:
    TreeLoadFollower(tree::Workspace &ws, StatusPanels &status, Desk &desk, Prompts &prompts, const BusyState &busy);
    ~TreeLoadFollower() override;
    TreeLoadFollower(const TreeLoadFollower &) = delete;
    TreeLoadFollower &operator=(const TreeLoadFollower &) = delete;

private:
    void rowsArrived(int first, int count) override;
    void loadingChanged(bool loading) override;
    void waitingForTree(bool waiting) override;
    void loadFailed(const std::exception_ptr &failure) override;

    tree::Workspace &m_ws;
    StatusPanels &m_status;
    Desk &m_desk;
    Prompts &m_prompts;
};
