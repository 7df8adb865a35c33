#pragma once

#include <QString>

#include <functional>

class Prompts;

// The program's title: the task bar's text and the caption of the standard error box.
QString applicationTitle();

// The text the standard error box shows: a "." is added when the last character is an
// ASCII one that sorts after "." (letters and digits); a Chinese text ends as it stands.
QString standardErrorText(const QString &text);

// The standard error box: the error's text, the program's title, the error icon, OK.
void showStandardError(Prompts &prompts, const QString &text);

// Runs a handler; an error escaping it ends the handler and is shown in the standard
// error box. Returns false when that happened. A lost connection to the database goes to
// the handler set for it instead; once the program is asked to end (a signal), nothing
// waits for the user: the error goes to the standard error output.
bool reportErrors(Prompts &prompts, const std::function<void()> &handler);

// Who deals with a lost connection (the main window, which offers to reconnect); null
// for the standard error box.
void setConnectionLostHandler(std::function<void(const QString &text)> handler);
