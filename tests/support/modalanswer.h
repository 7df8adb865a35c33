#pragma once

#include <functional>

class QWidget;

// Runs `answer` on the next modal window once it is up, as a user at the keyboard would.
// A window that never comes fails the test through a warning instead of hanging it, and
// one that stays open after the answer is closed, so that the test goes on and fails on
// what it checks.
void whenModal(const std::function<void(QWidget *modal)> &answer);
