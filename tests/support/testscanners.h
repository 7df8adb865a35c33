#pragma once

#include <QByteArray>

// SANE's own test backend as the machine's only scanners, through a configuration folder
// of the test program's own named in SANE_CONFIG_DIR while the object lives: "test:0" and
// "test:1", each giving a grid of 80 × 100 mm from its flatbed or ten sheets from its
// feeder. Slow pages take seconds each (a scan to cancel); None finds no scanner at all.
class TestScanners
{
public:
    enum class Pages { Quick, Slow, None };

    explicit TestScanners(Pages pages = Pages::Quick);
    ~TestScanners();
    TestScanners(const TestScanners &) = delete;
    TestScanners &operator=(const TestScanners &) = delete;

private:
    QByteArray m_before;
    bool m_hadBefore = false;
};
