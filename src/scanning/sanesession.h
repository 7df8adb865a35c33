#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace scanning {

// A scanner as SANE knows it.
struct ScannerInfo
{
    QByteArray name; // what opens it, e.g. "epson2:libusb:001:004"
    QString vendor;
    QString model;

    // "vendor model", and the name that tells two alike apart.
    QString label() const;
};

// SANE, started while any session lives: the first starts it, the last ends it, so that
// every scanner dialog finds the scanners plugged in since the last one.
class Session
{
public:
    Session();
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Every scanner SANE finds, attached or on the network; may take seconds.
    std::vector<ScannerInfo> scanners() const;
};

// What a SANE status means, in the user's words.
QString statusText(int status);

}
