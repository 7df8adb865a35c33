#pragma once

// Internal to the database layer: the Firebird OO API and the handles it hands out.

#include "store/database.h"

#include <firebird/Interface.h>

#include <QString>

#include <set>

namespace store {

namespace fb {

// The account every connection uses.
inline const char *const UserName = "SYSDBA";
inline const char *const Password = "vortalune";

// A name with a host part ("server:/path", "server/3050:path", "inet://...") is left
// to the client library's providers; a plain path is opened by the embedded engine only.
bool isLocalName(const QString &name);

Firebird::IMaster *master();
Firebird::IUtil *util();
// The whole status text, as the database wrote it.
QString statusText(Firebird::IStatus *status);
// Turns the client library's exception into the layer's own error.
[[noreturn]] void rethrow(const Firebird::FbException &error);

// Owns one status object for the length of a call.
struct Status
{
    Firebird::IStatus *raw = master()->getStatus();
    Firebird::ThrowStatusWrapper wrapper{raw};
    ~Status() { raw->dispose(); }
    Firebird::ThrowStatusWrapper *operator&() { return &wrapper; }
};

}

struct Database::Handles
{
    Firebird::IAttachment *attachment = nullptr;
    Firebird::ITransaction *transaction = nullptr;
    QString name;
    std::set<Query *> queries;
    bool snapshot = false; // the transaction reads the database as it stood at its start

    // The one transaction, started by the first statement that needs it.
    Firebird::ITransaction *ensureTransaction(Firebird::ThrowStatusWrapper &status);
};

}
