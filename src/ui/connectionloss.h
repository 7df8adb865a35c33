#pragma once

#include <functional>

class Prompts;
class QString;

// Says that the connection to the database server is gone (and, when an item was being
// changed, that the change is lost) and offers to connect again, as often as the user
// likes; reconnect throws when it fails, which is said. False once the user gives up.
bool offerReconnect(Prompts &prompts, const QString &failure, bool changeLost, const std::function<void()> &reconnect);
